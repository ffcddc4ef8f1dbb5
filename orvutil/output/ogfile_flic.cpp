// FLIC output through the FLIC writer: 8-bit frames, the width rounded up to four.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "orvutil/output/ogfile_state.h"
#include "orvutil/output/ogfile_texts.h"

namespace orv::output {

bool CreateFlic(OGFile &file, OGFileState &state, const char *name, uint32_t flags) {
  std::snprintf(file.name, sizeof file.name, "%s", name);
  std::snprintf(file.summary, sizeof file.summary, "%s", name);
  // The writer adds ".flc" to a name without extension: that file is the one to ask about.
  const std::string written = HasExtension(name) ? std::string(name) : std::string(name) + ".flc";
  if (!MayWrite(file, written.c_str(), flags)) return false;
  const uint32_t padded_width = (file.width + 3) & ~3u;
  if (!SizesFit(file.width, file.height, file.source_pitch) || file.rate_numerator == 0 ||
      file.rate_denominator == 0 || padded_width < file.width) {
    Report(file, kErrorCreatingFlic);
    return false;
  }
  const int64_t frame_time = -static_cast<int64_t>(100000ull * file.rate_denominator / file.rate_numerator);
  file.flic = ORVOFlicCreate(name, padded_width, file.height,
                             static_cast<int32_t>(std::max<int64_t>(frame_time, INT32_MIN + 1)));
  if (!file.flic) {
    Report(file, kErrorCreatingFlic);
    return false;
  }
  if (file.source_pitch != padded_width) state.flic_frame.assign(static_cast<size_t>(padded_width) * file.height, 0);
  return true;
}

void PutFlic(OGFile &file, OGFileState &state, const uint8_t *pixels, const uint8_t *palette) {
  const uint8_t *frame = pixels;
  if (!state.flic_frame.empty()) {
    // Rows of another pitch are copied to the writer's width; the padding columns
    // take what the caller's rows hold there, or colour 0.
    const uint32_t padded = file.flic->width;
    const uint32_t taken = std::min(padded, file.source_pitch);
    for (uint32_t y = 0; y < file.height; ++y)
      std::memcpy(&state.flic_frame[static_cast<size_t>(y) * padded], pixels + static_cast<size_t>(y) * file.source_pitch,
                  taken);
    frame = state.flic_frame.data();
  }
  if (!ORVOFlicPutNext(file.flic, frame, palette)) file.write_error = 1;
  ++file.frames_written;
  file.bytes_written = ORVFileSize(file.flic->output);
}

}  // namespace orv::output
