// Sub-chunk decoders: each applies one sub-chunk's data to the frame buffer. Data is
// untrusted: reads stop at its end and writes are clipped to width x height.
#pragma once

#include <cstdint>
#include <span>

namespace orv::flic {

struct FrameView {
  uint8_t *pixels;
  uint32_t pitch;
  uint32_t width;
  uint32_t height;
};

// Palette packets; six_bit widens 0..63 components to 0..255 (c * 4 + c / 16).
void ApplyPalette(std::span<const uint8_t> data, uint8_t *palette, bool six_bit);
void ApplyDeltaFlc(std::span<const uint8_t> data, const FrameView &frame);
void ApplyDeltaFli(std::span<const uint8_t> data, const FrameView &frame);
void ApplyBlack(const FrameView &frame);
void ApplyByteRun(std::span<const uint8_t> data, const FrameView &frame);
void ApplyCopy(std::span<const uint8_t> data, const FrameView &frame);

}  // namespace orv::flic
