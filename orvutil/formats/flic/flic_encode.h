// Pixel and palette coders of the writer. Each writes a sub-chunk's data (without its
// 6-byte header) into out and returns its size, or 0 when the result would not fit in
// out (the caller then falls back to a plainer coding).
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace orv::flic {

struct FrameImage {
  const uint8_t *pixels;  // rows of exactly width bytes
  uint32_t width;
  uint32_t height;
};

size_t EncodePaletteChanges(const uint8_t *previous, const uint8_t *palette, std::span<uint8_t> out);
size_t EncodeByteRun(const FrameImage &frame, std::span<uint8_t> out);
size_t EncodeDeltaFlc(const FrameImage &previous, const FrameImage &frame, std::span<uint8_t> out);
size_t EncodeDeltaFli(const FrameImage &previous, const FrameImage &frame, std::span<uint8_t> out);

}  // namespace orv::flic
