/*
 * Opens a picture source through the graphics input reader and hands out its frames as packed
 * 8-bit pixels. Open merges the reader's own switches with the long options, calls GFileOpen and
 * wraps the handle in a PictureInput, which closes it when destroyed. Next must succeed once
 * before pixels() holds a frame. Errors arrive through the KeepErrors callback in one static
 * string, which Open and Next clear before calling the reader and copy from when it fails.
 */
#include "vexconv/picture_input.h"

#include <cstdio>
#include <cstring>

namespace vexconv {
namespace {

constexpr int32_t kMessageError = 2;
// Computed palettes may use every entry: a palette-video movie shows its own colours.
constexpr uint32_t kEveryEntry = 2;

std::string &ErrorSlot() {
  static std::string last;
  return last;
}

uint8_t KeepErrors(const char *text, int32_t kind) {
  if (kind == kMessageError && text) ErrorSlot() = text;
  return 0;
}

// Raw frame files may give no rate (a rate word of 0): their movies keep no timing, as
// the reader's stand-in rate would give them one.
bool RawWithoutRate(const std::string &name, const GFile *file) {
  if (file->type != GFILE_TYPE_RAW) return false;
  std::FILE *f = std::fopen(name.c_str(), "rb");
  if (!f) return false;
  uint8_t header[20] = {};
  const bool whole = std::fread(header, 1, sizeof header, f) == sizeof header;
  std::fclose(f);
  // A file too short for the header returns false, so the reader's rate stands. ORing the four
  // rate bytes tests for zero whatever their byte order.
  return whole && (header[16] | header[17] | header[18] | header[19]) == 0;
}

}  // namespace

std::string LastReaderError() { return ErrorSlot(); }

std::unique_ptr<PictureInput> PictureInput::Open(const Settings &s, std::string &error) {
  // The reader's switches first; the long options then take precedence.
  std::vector<char> line(s.in.switches.begin(), s.in.switches.end());
  line.push_back('\0');
  uint32_t flags = 0, brightness = 100, first = 0, last = 0, per_palette = 0, first_index = 0, entries = 256;
  int32_t in_n = 0, in_d = 0, out_n = 0, out_d = 0, unused[3] = {}, width = 0, height = 0, x = 0, y = 0, cw = 0,
          ch = 0, dollar = 0;
  float gamma = 1.0f;
  uint8_t d = 0, t = 0;
  std::vector<char> palette_file(line.size() + 1, '\0');
  GFileCommandLine(line.data(), &flags, &in_n, &in_d, &out_n, &out_d, &unused[0], &unused[1], &brightness, &gamma,
                   &unused[2], &width, &height, &x, &y, &cw, &ch, &first, &last, &per_palette, &first_index, &entries,
                   &dollar, &d, &t, palette_file.data());
  // 8-bit output: the input's own palette when it has one, else computed palettes.
  if ((flags & GFILE_COLOUR_MODE_MASK) == 0) flags |= 1;
  // A second has 100000 units of 10 microseconds, so the rate is 100000 over the frame time with
  // its sign turned: a word of -4000 gives 100000/4000, or 25 frames per second. A given rate of 0
  // does not override the input's rate here.
  if (s.rate_given && s.options.frame_rate != 0) {
    in_n = 100000;
    in_d = -s.options.frame_rate;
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
  // The last frame is inclusive and counted from 1: a count of 10 gives last = 10 without a first
  // frame, and 5 + 10 - 1 = 14 when first is 5.
  if (s.in.count) last = (first ? first : 1) + s.in.count - 1;
  if (s.in.palette_frames) per_palette = s.in.palette_frames;
  if (s.in.colours) {
    entries = s.in.colours;
    first_index = 0;
  }
  std::string palette_name = palette_file.data();
  if (!s.in.palette_file.empty()) palette_name = s.in.palette_file;

  ErrorSlot().clear();
  GFile *file = GFileOpen(s.input.c_str(), flags, in_n, in_d, out_n, out_d, width, height, x, y, cw, ch, first, last,
                          per_palette, first_index, entries, 0, kEveryEntry, 0, palette_name.c_str(), "Reading",
                          KeepErrors);
  if (!file) {
    error = ErrorSlot().empty() ? "Error opening: " + s.input : ErrorSlot();
    return nullptr;
  }
  auto input = std::make_unique<PictureInput>(file);
  input->untimed_ = RawWithoutRate(s.input, file);
  return input;
}

PictureInput::~PictureInput() { GFileClose(file_); }

bool PictureInput::Next(std::string &error) {
  ErrorSlot().clear();
  if (GFileGet(file_, 0, 0, 100, 1.0f, 0) != 1) {
    error = ErrorSlot().empty() ? std::string(file_->name) + ": the frame cannot be read" : ErrorSlot();
    return false;
  }
  const uint32_t w = width(), h = height();
  pixels_.resize(size_t{w} * h);
  for (uint32_t row = 0; row < h; ++row) {
    // Rows are copied singly because output_pitch may differ from the width; pixels_ ends up with
    // no gaps between rows.
    std::memcpy(pixels_.data() + size_t{row} * w, file_->output_buffer + size_t{row} * file_->output_pitch, w);
  }
  return true;
}

}  // namespace vexconv
