/*
 * Opens a picture source through the GFile calls and hands out its frames. Open merges settings in
 * rising precedence: defaults, the switch string, then the caller's choices and long options; the
 * PictureInput it returns owns the file and closes it. Next must succeed before a frame is packed,
 * since packing copies from the file's output buffer. Error texts arrive through KeepMessages in
 * the shared LastError, cleared before each open and read so an old message is not reported again.
 */
#include "common/picture_input.h"

#include <cstring>

#include "common/messages.h"

namespace frontend {
namespace {

// Computed palettes may use every entry (no system colours kept apart): the movies
// and pictures show their own colours.
constexpr uint32_t kEveryEntry = 2;
constexpr uint32_t kFullBrightness = 100;
constexpr int32_t kTicksPerSecond = 100000;

}  // namespace

std::unique_ptr<PictureInput> PictureInput::Open(const std::string &name, const InputSettings &in,
                                                 const ReadChoices &choices, std::string &error) {
  // The reader's switches first; the long options then take precedence.
  std::vector<char> line(in.switches.begin(), in.switches.end());
  line.push_back('\0');
  uint32_t flags = 0, brightness = kFullBrightness, first = 0, last = 0, per_palette = 0, first_index = 0,
           entries = 256;
  int32_t in_n = 0, in_d = 0, out_n = 0, out_d = 0, unused[3] = {}, width = 0, height = 0, x = 0, y = 0, cw = 0,
          ch = 0, dollar = 0;
  float gamma = 1.0f;
  uint8_t d = 0, t = 0;
  // Longer than the whole switch line, so a name taken from it fits.
  std::vector<char> palette_file(line.size() + 1, '\0');
  GFileCommandLine(line.data(), &flags, &in_n, &in_d, &out_n, &out_d, &unused[0], &unused[1], &brightness, &gamma,
                   &unused[2], &width, &height, &x, &y, &cw, &ch, &first, &last, &per_palette, &first_index, &entries,
                   &dollar, &d, &t, palette_file.data());
  switch (choices.colour) {
    case Colour::kSwitchesOrIndexed:
      // Zero mode bits are what kTrueColour sets below, but here they count as no mode given and
      // become 8-bit.
      if ((flags & GFILE_COLOUR_MODE_MASK) == 0) flags |= 1;
      break;
    case Colour::kIndexed: flags = (flags & ~GFILE_COLOUR_MODE_MASK) | 1; break;
    case Colour::kTrueColour: flags &= ~GFILE_COLOUR_MODE_MASK; break;
  }
  if (choices.input_frame_rate != 0) {
    // The word's sign is turned: -6671 becomes 100000 over 6671, about 15 frames a second.
    in_n = kTicksPerSecond;
    in_d = -choices.input_frame_rate;
  }
  if (choices.output_rate_numerator) {
    out_n = static_cast<int32_t>(choices.output_rate_numerator);
    out_d = static_cast<int32_t>(choices.output_rate_denominator);
  }
  if (in.size_given) {
    width = in.width;
    height = in.height;
  }
  if (in.canvas_given) {
    cw = in.canvas_width;
    ch = in.canvas_height;
    x = in.x;
    y = in.y;
  }
  if (in.first) first = in.first;
  // last is inclusive: first 10 and count 5 end at 14, and with no first, count 5 ends at 5. first
  // may also come from the switches.
  if (in.count) last = (first ? first : 1) + in.count - 1;
  if (in.palette_frames) per_palette = in.palette_frames;
  if (in.colours) {
    entries = in.colours;
    // Drops a start index from the switches, so the requested entries count from 0.
    first_index = 0;
  }
  const std::string palette_name = in.palette_file.empty() ? std::string(palette_file.data()) : in.palette_file;

  LastError().clear();
  GFile *file = GFileOpen(name.c_str(), flags, in_n, in_d, out_n, out_d, width, height, x, y, cw, ch, first, last,
                          per_palette, first_index, entries, 0, kEveryEntry, 0, palette_name.c_str(), "Reading",
                          KeepMessages);
  if (!file) {
    error = LastError().empty() ? "Error opening: " + name : LastError();
    return nullptr;
  }
  if (file->type == GFILE_TYPE_SOUND_ONLY) {
    // No PictureInput owns the file yet, so it has to be closed here.
    GFileClose(file);
    error = name + ": holds no pictures";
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

// Expects 8-bit frames, one byte a pixel. With width 30 and pitch 32, row 2 is read at byte 64 and
// written at byte 60.
void PictureInput::PackIndices(std::vector<uint8_t> &out) const {
  const uint32_t w = width(), h = height();
  out.resize(size_t{w} * h);
  for (uint32_t row = 0; row < h; ++row)
    std::memcpy(out.data() + size_t{row} * w, file_->output_buffer + size_t{row} * file_->output_pitch, w);
}

// Expects true-colour frames. output_pitch counts bytes while the row start in out counts pixels,
// hence the two kinds of offset.
void PictureInput::PackPixels(std::vector<uint32_t> &out) const {
  const uint32_t w = width(), h = height();
  out.resize(size_t{w} * h);
  for (uint32_t row = 0; row < h; ++row) {
    const uint8_t *from = file_->output_buffer + size_t{row} * file_->output_pitch;
    uint32_t *to = out.data() + size_t{row} * w;
    std::memcpy(to, from, size_t{w} * 4);
    for (uint32_t x = 0; x < w; ++x) to[x] |= 0xFF000000u;
  }
}

}  // namespace frontend
