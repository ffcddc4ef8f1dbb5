// FLIC reader: opens FLI and FLC files and decodes one frame per call into the
// caller's buffer, which keeps the previous frame because most frames are deltas.
#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "orvutil.h"
#include "orvutil/formats/flic/flic_decode.h"
#include "orvutil/formats/flic/flic_format.h"
#include "platform/ticks.h"

namespace orv::flic {
namespace {

struct FlicReader {
  ORVFlic pub{};            // first, so the public pointer is the reader's address
  std::vector<uint8_t> chunk;  // the frame chunk being applied, reused between frames
};

FlicReader *FromPublic(ORVFlic *flic) { return reinterpret_cast<FlicReader *>(flic); }

ORVFile *OpenWithExtension(const char *name, const char *extension) {
  std::string full = name;
  if (!HasExtension(name)) full += extension;
  return ORVFileOpen(static_cast<int32_t>(kFileBufferSize), full.c_str(), ORVFILE_READ);
}

int32_t FrameRate(uint16_t magic, uint32_t speed, int32_t creator) {
  if (magic == kMagicFli) return -static_cast<int32_t>(static_cast<uint64_t>(speed) * platform::kTicksPerSecond / 70 & 0x7FFFFFFF);
  if (speed == 0 || speed > kMaxSpeedMs) speed = kDefaultSpeedMs;
  // Our writer keeps the exact rate word in the creator field when it is finer than 1 ms.
  if (creator < 0 && static_cast<uint32_t>(creator / -100) == speed) return creator;
  return -100 * static_cast<int32_t>(speed);
}

// Clears what lies outside width x height in the caller's buffer.
void ClearMargins(const ORVFlic &f, uint8_t *buffer) {
  if (f.pitch > f.width)
    for (uint32_t y = 0; y < f.height; ++y) std::memset(buffer + static_cast<size_t>(y) * f.pitch + f.width, 0, f.pitch - f.width);
  if (f.padded_height > f.height)
    std::memset(buffer + static_cast<size_t>(f.height) * f.pitch, 0,
                static_cast<size_t>(f.padded_height - f.height) * f.pitch);
}

// Applies the sub-chunks of one frame chunk; true when one of them set colours.
bool ApplyChunk(std::span<const uint8_t> body, uint32_t subchunks, ORVFlic &f, uint8_t *buffer) {
  const FrameView frame{buffer, f.pitch, f.width, f.height};
  bool palette_changed = false;
  size_t pos = 0;
  while (subchunks-- && body.size() - pos >= kSubChunkHeaderSize) {
    const uint32_t size = LoadLe32(&body[pos]);
    const auto type = static_cast<SubChunk>(LoadLe16(&body[pos + 4]));
    if (size < kSubChunkHeaderSize) break;  // no way to find the next one
    // Data past the end of the frame chunk is not there to apply.
    const size_t data_size = std::min<size_t>(size - kSubChunkHeaderSize, body.size() - pos - kSubChunkHeaderSize);
    const auto data = body.subspan(pos + kSubChunkHeaderSize, data_size);
    switch (type) {
      case SubChunk::kColor256:
      case SubChunk::kColor64:
        ApplyPalette(data, f.palette, type == SubChunk::kColor64);
        palette_changed = true;
        break;
      case SubChunk::kDeltaFlc: ApplyDeltaFlc(data, frame); break;
      case SubChunk::kDeltaFli: ApplyDeltaFli(data, frame); break;
      case SubChunk::kBlack: ApplyBlack(frame); break;
      case SubChunk::kByteRun: ApplyByteRun(data, frame); break;
      case SubChunk::kFliCopy: ApplyCopy(data, frame); break;
      default: break;  // postage stamps and unknown kinds are skipped
    }
    pos += kSubChunkHeaderSize + data_size;
  }
  return palette_changed;
}

uint32_t ReadFrame(FlicReader &r, uint8_t *buffer) {
  ORVFlic &f = r.pub;
  if (!f.file || !buffer) return 0;
  if (f.frames_read >= f.frame_count) {
    ORVFileSetPos(f.file, f.first_frame_offset);
    f.frames_read = 0;
  }
  if (f.frames_read == 0) std::memset(buffer, 0, static_cast<size_t>(f.pitch) * f.padded_height);
  const uint32_t start = ORVFileGetPos(f.file);
  uint8_t header[kChunkHeaderSize];
  uint32_t result = 1;
  if (ORVFileGet(f.file, header, kChunkHeaderSize) == kChunkHeaderSize) {
    const uint32_t size = std::max(LoadLe32(header), kChunkHeaderSize);
    // A chunk claiming more than the file holds is applied with what is there.
    const uint32_t file_size = ORVFileSize(f.file);
    const uint32_t available = file_size > start + kChunkHeaderSize ? file_size - start - kChunkHeaderSize : 0;
    const uint32_t body_size = std::min(size - kChunkHeaderSize, available);
    r.chunk.resize(body_size);
    const uint32_t got = ORVFileGet(f.file, r.chunk.data(), body_size);
    f.last_chunk_size = size - kChunkHeaderSize;
    if (LoadLe16(header + 4) == kMagicFrame &&
        ApplyChunk(std::span<const uint8_t>(r.chunk.data(), got), LoadLe16(header + 6), f, buffer))
      result = 2;
    ORVFileSetPos(f.file, static_cast<uint32_t>(std::min<uint64_t>(uint64_t{start} + size, file_size)));
  }
  // A missing or short chunk leaves the buffer as it was but still counts, so playing
  // on wraps to the first frame.
  if (++f.frames_read == 1) ClearMargins(f, buffer);
  return result;
}

}  // namespace
}  // namespace orv::flic

using namespace orv::flic;

extern "C" ORV_API ORVFlic *ORVFlicOpen(const char *name) noexcept {
  if (!name) return nullptr;
  try {
    ORVFile *file = OpenWithExtension(name, ".flc");
    if (!file) file = OpenWithExtension(name, ".fli");
    if (!file) return nullptr;
    uint8_t h[kHeaderSize];
    const uint16_t magic = ORVFileGet(file, h, kHeaderSize) == kHeaderSize ? LoadLe16(h + kOffMagic) : 0;
    const uint32_t width = LoadLe16(h + kOffWidth), height = LoadLe16(h + kOffHeight), frames = LoadLe16(h + kOffFrames);
    if ((magic != kMagicFli && magic != kMagicFlc) || width == 0 || height == 0 || width > kMaxDimension ||
        height > kMaxDimension || frames == 0) {
      ORVFileClose(file);
      return nullptr;
    }
    auto r = std::make_unique<FlicReader>();
    ORVFlic &f = r->pub;
    f.file_size = LoadLe32(h + kOffSize);
    f.width = width;
    f.height = height;
    f.pitch = (width + 3) & ~3u;
    f.padded_height = (height + 3) & ~3u;
    f.frame_count = frames;
    f.frame_rate = FrameRate(magic, LoadLe32(h + kOffSpeed), static_cast<int32_t>(LoadLe32(h + kOffCreator)));
    f.file = file;
    // Some writers leave the FLC frame-1 offset at 0; the frames then follow the header.
    const uint32_t frame1 = LoadLe32(h + kOffFrame1);
    f.first_frame_offset = magic == kMagicFlc && frame1 >= kHeaderSize ? frame1 : kHeaderSize;
    ORVFileSetPos(file, f.first_frame_offset);
    return &r.release()->pub;
  } catch (...) {
    return nullptr;
  }
}

extern "C" ORV_API uint32_t ORVFlicGetNext(ORVFlic *flic, uint8_t *buffer) noexcept {
  if (!flic) return 0;
  try {
    return ReadFrame(*FromPublic(flic), buffer);
  } catch (...) {
    return 0;
  }
}

extern "C" ORV_API uint32_t ORVFlicGoto(ORVFlic *flic, uint32_t frame, uint8_t *buffer) noexcept {
  if (!flic || !flic->file || !buffer) return 0;
  try {
    FlicReader &r = *FromPublic(flic);
    frame = std::min(frame, flic->frame_count);
    if (frame < flic->frames_read) {
      ORVFileSetPos(flic->file, flic->first_frame_offset);
      flic->frames_read = 0;
    }
    uint32_t result = 1;
    while (flic->frames_read < frame) {
      const uint32_t one = ReadFrame(r, buffer);
      if (one == 0) return 0;
      result = std::max(result, one);
    }
    return result;
  } catch (...) {
    return 0;
  }
}

extern "C" ORV_API uint8_t *ORVFlicGetPalette(ORVFlic *flic) noexcept { return flic ? flic->palette : nullptr; }

extern "C" ORV_API char *ORVFlicGetName(ORVFlic *flic, char *destination) noexcept {
  if (!flic || !destination) return nullptr;
  return ORVFileGetName(flic->file, destination);
}

extern "C" ORV_API void ORVFlicClose(ORVFlic *flic) noexcept {
  if (!flic) return;
  std::unique_ptr<FlicReader> r(FromPublic(flic));
  ORVFileClose(flic->file);
}
