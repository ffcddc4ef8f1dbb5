// What the graphics output writer keeps beside its public record: the picture being
// built for still output, the AVI writer and its frame bitmap, a padded frame for the
// FLIC writer, and the choices that stand in for the AVI compression dialog.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "orvutil.h"
#include "orvutil/formats/avi/avi_writer.h"

namespace orv::output {

// The compression dialog's answer on this platform: the AVI video codec and quality,
// and the quality of JPEG stills.
struct OutputChoices {
  avi::VideoCodec avi_codec = avi::VideoCodec::kDib;
  int avi_quality = 90;
  int jpeg_quality = 100;
};

struct OGFileState {
  OutputChoices choices;
  // Still pictures: the name in three pieces and the bottom-up picture.
  std::string base, extension;
  uint32_t number_digits = 0;
  std::vector<uint8_t> image;                  // rows bottom-up
  std::array<uint8_t, 1024> image_palette{};  // 256 x blue, green, red, 0
  uint32_t image_row_bytes = 0;
  std::vector<uint8_t> encoded;                // the file being written
  // FLIC: frames with rows of the writer's width.
  std::vector<uint8_t> flic_frame;
  // AVI.
  std::unique_ptr<avi::AviWriter> avi;
  std::array<uint8_t, 40> frame_header{};
  std::array<uint8_t, 1024> frame_palette{};
  std::vector<uint8_t> frame8;   // top-down indices, width per row
  std::vector<uint32_t> frame32; // top-down pixels, width per row
  uint32_t block_align = 0, bytes_per_second = 0;
};

// The state kept after the record in its block.
OGFileState *StateOf(OGFile *file);

// The C++ face of OGFileCreate, with the choices of the compression dialog.
OGFile *CreateOutput(const char *name, uint32_t frame_count, uint32_t rate_numerator, uint32_t rate_denominator,
                     uint32_t width, uint32_t height, uint32_t source_pitch, ORVMessageFn callback, uint32_t flags,
                     uint32_t colour, const OutputChoices &choices) noexcept;

// Per output kind: setting up (false after its message), one frame, and closing.
bool CreateStills(OGFile &file, OGFileState &state, const char *name, const char *extension, uint32_t flags);
void PutStill(OGFile &file, OGFileState &state, const uint8_t *pixels, const uint8_t *palette);
bool CreateFlic(OGFile &file, OGFileState &state, const char *name, uint32_t flags);
void PutFlic(OGFile &file, OGFileState &state, const uint8_t *pixels, const uint8_t *palette);
bool CreateAvi(OGFile &file, OGFileState &state, const char *name, uint32_t flags);
void PutAvi(OGFile &file, OGFileState &state, const void *pixels, const uint8_t *palette);
uint32_t AviSoundAmount(OGFile &file, OGFileState &state, uint32_t samples_per_second, uint32_t bits,
                        uint32_t channels);
void PutAviSound(OGFile &file, OGFileState &state, const void *data, uint32_t bytes);
uint32_t CloseAvi(OGFile &file, OGFileState &state);

// Frames whose rows are too short for the frame, and sizes of nothing, give no output.
bool SizesFit(uint32_t width, uint32_t height, uint32_t source_pitch);
// Reports a failure through the caller's callback (when there is one).
void Report(const OGFile &file, const char *text);
// The overwrite question unless the flags say to replace; false when declined (the
// callback then hears of it).
bool MayWrite(const OGFile &file, const char *name, uint32_t flags);

}  // namespace orv::output
