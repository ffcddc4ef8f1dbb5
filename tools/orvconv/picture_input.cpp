/*
 * Opens a picture source through the graphics reader and hands out its frames one at a time. Open
 * parses the reader's switches into locals, lets the long options overwrite them and passes the
 * result to GFileOpen; brightness and gamma are held back for Next to apply to each frame.
 * KeepMessages goes to the reader as its callback and files messages in function-local statics, so
 * the text behind a failed call is picked up from LastError afterwards.
 */
#include "orvconv/picture_input.h"

#include <vector>

namespace orvconv {
namespace {

constexpr int32_t kMessageError = 2;
constexpr int32_t kMessageDeclined = 3;
// Computed palettes may use every entry (no system colours kept apart).
constexpr uint32_t kEveryEntry = 2;
constexpr uint32_t kFullBrightness = 100;

bool &DeclinedSlot() {
  static bool declined = false;
  return declined;
}

}  // namespace

std::string &LastError() {
  static std::string last;
  return last;
}

bool OverwriteDeclined() { return DeclinedSlot(); }

// The callback gets no context pointer, which is why it stores into process-wide slots; a later
// error replaces an earlier one.
uint8_t KeepMessages(const char *text, int32_t kind) {
  if (kind == kMessageError && text) LastError() = text;
  if (kind == kMessageDeclined) DeclinedSlot() = true;
  return 0;
}

std::unique_ptr<PictureInput> PictureInput::Open(const Settings &s, bool indexed, std::string &error) {
  // The reader's switches first; the long options then take precedence.
  std::vector<char> line(s.in.switches.begin(), s.in.switches.end());
  line.push_back('\0');
  uint32_t flags = 0, brightness = kFullBrightness, first = 0, last = 0, per_palette = 0, first_index = 0,
           entries = 256;
  int32_t in_n = 0, in_d = 0, out_n = 0, out_d = 0, unused[3] = {}, width = 0, height = 0, x = 0, y = 0, cw = 0,
          ch = 0, dollar = 0;
  float gamma = 1.0f;
  uint8_t d = 0, t = 0;
  std::vector<char> palette_file(line.size() + 1, '\0');
  GFileCommandLine(line.data(), &flags, &in_n, &in_d, &out_n, &out_d, &unused[0], &unused[1], &brightness, &gamma,
                   &unused[2], &width, &height, &x, &y, &cw, &ch, &first, &last, &per_palette, &first_index, &entries,
                   &dollar, &d, &t, palette_file.data());
  // The colour mode follows from indexed alone, so a mode chosen by the switches is dropped here.
  flags &= ~GFILE_COLOUR_MODE_MASK;
  if (indexed) flags |= 1;  // the input's own palette when it has one, else computed ones
  if (s.in.rate_numerator) {
    out_n = static_cast<int32_t>(s.in.rate_numerator);
    out_d = static_cast<int32_t>(s.in.rate_denominator);
  }
  if (s.in.size_given) {
    width = s.in.width;
    height = s.in.height;
  }
  if (s.in.canvas_given) {
    cw = s.in.canvas_width;
    ch = s.in.canvas_height;
    x = s.in.x;
    y = s.in.y;
  }
  if (s.in.first) first = s.in.first;
  // Turns a count into an inclusive, 1-based last frame: first 10 and count 5 give 14; without a
  // first, count 5 gives 5.
  if (s.in.count) last = (first ? first : 1) + s.in.count - 1;
  if (s.in.palette_frames) per_palette = s.in.palette_frames;
  if (s.in.colours) {
    entries = s.in.colours;
    first_index = 0;
  }
  const std::string palette_name = s.in.palette_file.empty() ? std::string(palette_file.data()) : s.in.palette_file;

  // Emptied so that an older message cannot be reported as the cause of this failure.
  LastError().clear();
  GFile *file = GFileOpen(s.input.c_str(), flags, in_n, in_d, out_n, out_d, width, height, x, y, cw, ch, first, last,
                          per_palette, first_index, entries, 0, kEveryEntry, 0, palette_name.c_str(), "Reading",
                          KeepMessages);
  if (!file) {
    error = LastError().empty() ? "Error opening: " + s.input : LastError();
    return nullptr;
  }
  // No PictureInput owns the file yet, so this path has to close it by hand.
  if (file->type == GFILE_TYPE_SOUND_ONLY) {
    GFileClose(file);
    error = s.input + ": holds no pictures";
    return nullptr;
  }
  return std::make_unique<PictureInput>(file, brightness, gamma);
}

PictureInput::~PictureInput() { GFileClose(file_); }

bool PictureInput::Next(std::string &error) {
  LastError().clear();
  if (GFileGet(file_, 0, 0, brightness_, gamma_, 0) != 1) {
    error = LastError().empty() ? std::string(file_->name) + ": the frame cannot be read" : LastError();
    return false;
  }
  return true;
}

}  // namespace orvconv
