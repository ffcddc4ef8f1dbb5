// FLIC writer: an FLC file of delta-coded frames closed by a ring frame (the first
// frame coded against the last) so players can loop without starting over.
#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "orvutil.h"
#include "orvutil/formats/flic/flic_encode.h"
#include "orvutil/formats/flic/flic_format.h"

namespace orv::flic {
namespace {

// Turns a series of 8-bit images into a FLIC file, one frame chunk per call. Create writes a
// header whose size, frame count and second-frame offset are still zero, and Close patches them in
// once they are known. PutFrameChunk codes palette and pixels into work buffers before writing
// anything, because the chunk header ahead of them states their total size. The last image serves
// as the base of the next delta, and the first is coded once more at Close.
constexpr uint32_t kMaxFrames = 0xFFFF;  // the header's frame count is 16 bits
// A 2-byte packet count, then room for 256 packets of 5 bytes (skip, count and one colour), 1282
// bytes in all.
constexpr size_t kPaletteChunkMax = 2 + 256 * 5;

struct FlicWriter {
  ORVOFlic pub{};  // first, so the public pointer is the writer's address
  // Each holds width x height bytes from Create on. The public record points into them, so
  // resizing one later would leave its pointers dangling.
  std::vector<uint8_t> previous, first, work;
  std::array<uint8_t, kPaletteChunkMax> palette_work{};
  bool palette_given = false;
};

FlicWriter *FromPublic(ORVOFlic *oflic) { return reinterpret_cast<FlicWriter *>(oflic); }

void PutSubChunkHeader(ORVFile *file, size_t data_size, SubChunk type) {
  uint8_t h[kSubChunkHeaderSize];
  StoreLe32(h, static_cast<uint32_t>(data_size + kSubChunkHeaderSize));
  StoreLe16(h + 4, static_cast<uint16_t>(type));
  ORVFilePut(file, h, sizeof h);
}

// Codes frame against previous (null for a key frame) into the work area; returns the
// sub-chunk kind and size, or size 0 when the frames are the same.
std::pair<SubChunk, size_t> CodePixels(FlicWriter &w, const uint8_t *frame, const uint8_t *previous) {
  const ORVOFlic &o = w.pub;
  const size_t frame_size = static_cast<size_t>(o.width) * o.height;
  const FrameImage image{frame, o.width, o.height};
  // The coders get no more room than the raw image takes, so a coding that would outgrow it
  // returns 0 and the next one is tried over the same area.
  const std::span<uint8_t> out(w.work.data(), frame_size);
  if (previous) {
    // Size 0 makes the caller leave the pixel sub-chunk out.
    if (std::memcmp(previous, frame, frame_size) == 0) return {SubChunk::kFliCopy, 0};
    const FrameImage before{previous, o.width, o.height};
    const bool fli = o.width == 320 && o.height == 200;
    const size_t size = fli ? EncodeDeltaFli(before, image, out) : EncodeDeltaFlc(before, image, out);
    // A size equal to the raw image gains nothing, so only a smaller one is kept.
    if (size && size < frame_size) return {fli ? SubChunk::kDeltaFli : SubChunk::kDeltaFlc, size};
  }
  const size_t size = EncodeByteRun(image, out);
  if (size && size < frame_size) return {SubChunk::kByteRun, size};
  std::memcpy(w.work.data(), frame, frame_size);
  return {SubChunk::kFliCopy, frame_size};
}

void PutFrameChunk(FlicWriter &w, const uint8_t *frame, const uint8_t *previous, const uint8_t *palette) {
  ORVOFlic &o = w.pub;
  size_t palette_size = 0;
  if (palette) {
    // The first palette is written whole: a reader starts from black, not from ours.
    std::array<uint8_t, kPaletteBytes> inverse;
    // Each byte differs from its complement, so comparing with the inverse marks all 256 colours
    // as changed, whatever the palette holds.
    for (size_t i = 0; i < kPaletteBytes; ++i) inverse[i] = static_cast<uint8_t>(~palette[i]);
    const uint8_t *before = w.palette_given ? o.previous_palette : inverse.data();
    palette_size = EncodePaletteChanges(before, palette, w.palette_work);
    // This has to follow the coding above, since before may point at this very array.
    std::memcpy(o.previous_palette, palette, kPaletteBytes);
    w.palette_given = true;
  }
  const auto [kind, pixel_size] = CodePixels(w, frame, previous);
  const uint32_t subchunks = (palette_size ? 1 : 0) + (pixel_size ? 1 : 0);
  // An unchanged frame without a palette is a bare 16-byte chunk; an uncompressed 320x200 one
  // takes 16 + 6 + 64000 = 64022 bytes.
  const size_t total = kChunkHeaderSize + (palette_size ? palette_size + kSubChunkHeaderSize : 0) +
                       (pixel_size ? pixel_size + kSubChunkHeaderSize : 0);
  uint8_t h[kChunkHeaderSize] = {};
  StoreLe32(h, static_cast<uint32_t>(total));
  StoreLe16(h + 4, kMagicFrame);
  StoreLe16(h + 6, subchunks);
  ORVFilePut(o.output, h, sizeof h);
  if (palette_size) {
    PutSubChunkHeader(o.output, palette_size, SubChunk::kColor256);
    ORVFilePut(o.output, w.palette_work.data(), static_cast<uint32_t>(palette_size));
  }
  if (pixel_size) {
    PutSubChunkHeader(o.output, pixel_size, kind);
    ORVFilePut(o.output, w.work.data(), static_cast<uint32_t>(pixel_size));
  }
}

}  // namespace
}  // namespace orv::flic

using namespace orv::flic;

extern "C" ORV_API ORVOFlic *ORVOFlicCreate(const char *name, uint32_t width, uint32_t height,
                                            int32_t frame_rate) noexcept {
  if (!name || width == 0 || (width & 1) || height == 0 || width > kMaxDimension || height > kMaxDimension)
    return nullptr;
  try {
    std::string full = name;
    if (!HasExtension(name)) full += ".flc";
    auto w = std::make_unique<FlicWriter>();
    const size_t frame_size = static_cast<size_t>(width) * height;
    w->previous.assign(frame_size, 0);
    w->first.assign(frame_size, 0);
    w->work.assign(frame_size, 0);
    // Created after the buffers, so a failed allocation leaves no file behind.
    ORVFile *file = ORVFileCreate(static_cast<int32_t>(kFileBufferSize), full.c_str());
    if (!file) return nullptr;
    ORVOFlic &o = w->pub;
    o.output = file;
    o.width = width;
    o.height = height;
    o.previous_frame = w->previous.data();
    o.first_frame = w->first.data();
    o.work = w->work.data();
    uint8_t h[kHeaderSize] = {};
    StoreLe16(h + kOffMagic, kMagicFlc);
    StoreLe16(h + kOffWidth, width);
    StoreLe16(h + kOffHeight, height);
    StoreLe16(h + kOffDepth, 8);
    StoreLe16(h + kOffFlags, 3);
    // A positive rate is whole milliseconds, a negative one is -100 times milliseconds. For -3337
    // the speed becomes 33 and the creator field keeps -3337, which the reader accepts because
    // -3337 / -100 is again 33.
    StoreLe32(h + kOffSpeed, frame_rate > 0 ? static_cast<uint32_t>(frame_rate) : static_cast<uint32_t>(frame_rate / -100));
    // The speed field holds whole milliseconds only; the exact rate word rides along.
    StoreLe32(h + kOffCreator, frame_rate < 0 ? static_cast<uint32_t>(frame_rate) : 0);
    const bool vga = width == 320 && height == 200;
    StoreLe16(h + kOffAspectX, vga ? 6 : 1);
    StoreLe16(h + kOffAspectY, vga ? 5 : 1);
    StoreLe32(h + kOffFrame1, kHeaderSize);
    ORVFilePut(file, h, sizeof h);
    if (file->write_error) o.write_failed = 1;
    return &w.release()->pub;
  } catch (...) {
    return nullptr;
  }
}

extern "C" ORV_API uint8_t ORVOFlicPutNext(ORVOFlic *oflic, const uint8_t *pixels, const uint8_t *palette) noexcept {
  if (!oflic || !pixels || !oflic->output) return 0;
  if (oflic->frames_written >= kMaxFrames) return 0;
  FlicWriter &w = *FromPublic(oflic);
  const size_t frame_size = static_cast<size_t>(oflic->width) * oflic->height;
  const bool first = oflic->frames_written == 0;
  PutFrameChunk(w, pixels, first ? nullptr : w.previous.data(), palette);
  if (first) {
    std::memcpy(w.first.data(), pixels, frame_size);
    // The position just past the first frame's chunk is the start of the second, where a looping
    // player resumes after the ring frame.
    oflic->second_frame_offset = ORVFileGetPos(oflic->output);
  }
  // Copied only after coding, which still needed the old image as its base.
  std::memcpy(w.previous.data(), pixels, frame_size);
  ++oflic->frames_written;
  if (oflic->output->write_error) oflic->write_failed = 1;
  return oflic->write_failed ? 0 : 1;
}

extern "C" ORV_API uint32_t ORVOFlicClose(ORVOFlic *oflic) noexcept {
  if (!oflic) return 0;
  std::unique_ptr<FlicWriter> w(FromPublic(oflic));
  ORVFile *file = oflic->output;
  // The ring frame is not added to frames_written, so the header's count covers only the frames
  // the caller put.
  if (oflic->frames_written) PutFrameChunk(*w, w->first.data(), w->previous.data(), nullptr);
  // Taken while the position is still at the end of the file; the seeks below move it back into
  // the header.
  const uint32_t size = ORVFileGetPos(file);
  uint8_t field[4];
  StoreLe32(field, size);
  ORVFileSetPos(file, kOffSize);
  ORVFilePut(file, field, 4);
  StoreLe16(field, oflic->frames_written);
  ORVFileSetPos(file, kOffFrames);
  ORVFilePut(file, field, 2);
  StoreLe32(field, oflic->second_frame_offset);
  ORVFileSetPos(file, kOffFrame2);
  ORVFilePut(file, field, 4);
  ORVFileClose(file);
  return size;
}
