// Still-picture output: one numbered file per frame, built bottom-up in the writer's
// picture and saved in the output's format.
#include <cstdio>
#include <cstring>
#include <string>

#include "orvutil/formats/stills/still_writer.h"
#include "orvutil/output/ogfile_state.h"
#include "orvutil/output/ogfile_texts.h"

namespace orv::output {
namespace {

// The largest side the still formats store (their size fields are 16 bits).
constexpr uint32_t kMaxStillSide = 65535;

// Digits of the file numbers by the frame count; a single frame gets no number.
uint32_t NumberDigits(uint32_t frame_count) {
  // Numbers start at 0, so 10 frames (0 to 9) already get two digits and 100 frames get three. The
  // digits are a minimum width, not a limit: number 100000 is still printed in full.
  if (frame_count >= 10000) return 5;
  if (frame_count >= 1000) return 4;
  if (frame_count >= 100) return 3;
  if (frame_count >= 10) return 2;
  if (frame_count >= 2) return 1;
  return 0;
}

// Builds the name on disk: base "shot", three digits, number 7 and ".bmp" give shot007.bmp.
// CreateStills must have set the pieces first; with number_digits at 0 the number is left out.
std::string FileName(const OGFileState &state, uint32_t number) {
  std::string name = state.base;
  if (state.number_digits) {
    char digits[16];
    std::snprintf(digits, sizeof digits, "%0*u", static_cast<int>(state.number_digits), number);
    name += digits;
  }
  return name + state.extension;
}

// The name and extension of a path, without its directory.
const char *LastPiece(const std::string &path) {
  // The result points into path, so it lasts only as long as that string. The colon covers a drive
  // prefix such as c:name.
  const size_t slash = path.find_last_of("/\\:");
  return path.c_str() + (slash == std::string::npos ? 0 : slash + 1);
}

void CopyText(char *destination, size_t size, const std::string &text) {
  std::snprintf(destination, size, "%s", text.c_str());
}

// Reads the picture through image_start and image_pitch, so FillPicture must have run for this
// frame. An output type not listed here fails, which PutStill turns into write_error.
bool Encode(const OGFile &file, OGFileState &state) {
  const stills::StillPicture picture{file.width, file.height, file.output_bits, file.image_start, file.image_pitch,
                                     state.image_palette.data()};
  switch (file.output_type) {
    case OGFILE_BMP: return stills::EncodeBmp(picture, state.encoded);
    case OGFILE_JPEG: return stills::EncodeJpeg(picture, state.choices.jpeg_quality, state.encoded);
    case OGFILE_PNG: return stills::EncodePng(picture, state.encoded);
    case OGFILE_TGA: return stills::EncodeTga(picture, state.encoded);
    case OGFILE_TIF: return stills::EncodeTiff(picture, state.encoded);
    case OGFILE_PCX: return stills::EncodePcx(picture, state.encoded);
    case OGFILE_GIF: return stills::EncodeGif(picture, state.encoded);
    default: return false;
  }
}

// The frame into the picture: rows top first in, bottom-up in the picture.
void FillPicture(const OGFile &file, OGFileState &state, const uint8_t *pixels, const uint8_t *palette) {
  const uint32_t w = file.width;
  // source_pitch counts pixels, so a true colour row takes four times as many bytes.
  const size_t source_row = static_cast<size_t>(file.source_pitch) * (file.true_colour ? 4 : 1);
  for (uint32_t y = 0; y < file.height; ++y) {
    const uint8_t *in = pixels + y * source_row;
    // image_pitch is negative and image_start is the last row in memory: y = 0 lands there and
    // later rows move towards the front. The signed cast keeps the offset negative; 32-bit
    // unsigned arithmetic would wrap.
    uint8_t *out = file.image_start + static_cast<ptrdiff_t>(y) * file.image_pitch;
    if (file.output_bits == 8) {
      std::memcpy(out, in, w);
    } else if (file.true_colour) {
      for (uint32_t x = 0; x < w; ++x) std::memcpy(out + 3 * x, in + 4 * x, 3);
    } else {
      for (uint32_t x = 0; x < w; ++x) {
        // The palette holds red, green, blue while the picture stores blue first, hence the
        // reversed indices.
        const uint8_t *rgb = palette + 3 * in[x];
        out[3 * x] = rgb[2];
        out[3 * x + 1] = rgb[1];
        out[3 * x + 2] = rgb[0];
      }
    }
  }
  if (file.output_bits == 8) {
    for (int i = 0; i < 256; ++i) {
      state.image_palette[4 * i] = palette[3 * i + 2];
      state.image_palette[4 * i + 1] = palette[3 * i + 1];
      state.image_palette[4 * i + 2] = palette[3 * i];
      state.image_palette[4 * i + 3] = 0;
    }
  }
}

}  // namespace

bool CreateStills(OGFile &file, OGFileState &state, const char *name, const char *extension, uint32_t flags) {
  if (!SizesFit(file.width, file.height, file.source_pitch) || file.width > kMaxStillSide ||
      file.height > kMaxStillSide) {
    Report(file, kOutOfMemory);
    return false;
  }
  // Rows are rounded up to whole 32-bit words: 5 pixels at 24 bits are 120 bits, which gives 16
  // bytes, the last one padding.
  const uint32_t row_bytes = (file.output_bits * file.width + 31) / 32 * 4;
  state.image_row_bytes = row_bytes;
  state.image.resize(static_cast<size_t>(row_bytes) * file.height);
  // image and image_start point into state.image, so the vector must not be resized while frames
  // are still being put.
  file.image = state.image.data();
  file.image_pitch = -static_cast<int32_t>(row_bytes);
  file.image_start = state.image.data() + static_cast<size_t>(file.height - 1) * row_bytes;

  // extension has to point into name itself: the base is the characters between the two pointers.
  state.base.assign(name, extension);
  state.extension = extension;
  state.number_digits = NumberDigits(file.frame_count);
  // The pattern is a number format: a percent sign of the name is doubled.
  std::string pattern;
  for (char c : state.base) pattern += c == '%' ? std::string("%%") : std::string(1, c);
  if (state.number_digits) pattern += "%0" + std::to_string(state.number_digits) + "i";
  pattern += state.extension;
  const std::string first = FileName(state, 0);
  // Either form can be the longer one: %03i takes four characters for three digits, %05i four for
  // five. A name without room for its closing zero would be cut short by CopyText.
  if (pattern.size() >= OGFILE_NAME_SIZE || first.size() >= OGFILE_NAME_SIZE) {
    Report(file, kNameTooLong);
    return false;
  }
  CopyText(file.name, sizeof file.name, pattern);
  // Only the first file is asked about; PutStill creates the later ones without a question.
  return MayWrite(file, first.c_str(), flags);
}

void PutStill(OGFile &file, OGFileState &state, const uint8_t *pixels, const uint8_t *palette) {
  // The number is used up even when this frame fails, so later frames keep the numbers of their
  // positions.
  const std::string name = FileName(state, file.frames_written++);
  FillPicture(file, state, pixels, palette);
  if (!Encode(file, state)) {
    file.write_error = 1;
    return;
  }
  // Created only after encoding has succeeded, so a failed encode does not touch a file already
  // under this name.
  ORVFile *out = ORVFileCreate(0, name.c_str());
  if (!out) {
    file.write_error = 1;
    return;
  }
  const uint32_t size = static_cast<uint32_t>(state.encoded.size());
  ORVFilePut(out, state.encoded.data(), size);
  if (out->write_error) file.write_error = 1;
  ORVFileClose(out);
  file.bytes_written += size;
  if (file.frames_written == 1) {
    CopyText(file.first_name, sizeof file.first_name, LastPiece(name));
    CopyText(file.summary, sizeof file.summary, file.first_name);
  } else {
    std::snprintf(file.summary, sizeof file.summary, kStillsSummaryFormat, file.first_name, LastPiece(name));
  }
}

}  // namespace orv::output
