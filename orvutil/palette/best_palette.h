// Palette building for 8-bit output: analyse the next frames of a reader, reduce their
// colours to the palette window and place them where the screen changes least.
#pragma once

#include <array>
#include <cstdint>

#include "orvutil/palette/analysis_source.h"
#include "orvutil/picture/frame.h"

namespace orv::palette {

// The frame currently in the caller's output buffer (8-bit indices) and where the
// picture lies on its canvas.
struct ScreenImage {
  const uint8_t *pixels = nullptr;
  int32_t width = 0, height = 0, pitch = 0;
  int32_t left_shift = 0, top_shift = 0;       // negative when the picture starts inside the canvas
  int32_t right_margin = 0, bottom_margin = 0;  // canvas beyond the picture
};

// How many pixels of the image use each index; the canvas outside the picture is black
// and counts for index 0. An image with no pixels or bad sizes counts nothing.
std::array<uint64_t, 256> CountUsage(const ScreenImage &image);

// Computes a palette (768 bytes, in: the current one) from the source's next frames and
// returns how many frames it serves: the frames analysed, 65536 when the analysis
// reached the end of the input, or 0 when the analysis was cancelled (the palette is
// then unchanged).
uint32_t BestPalette(AnalysisSource &source, uint8_t *palette, const ScreenImage &image,
                     const picture::PictureSettings &settings);

}  // namespace orv::palette
