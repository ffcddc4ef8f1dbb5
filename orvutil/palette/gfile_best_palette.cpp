// The exported entry of palette building.
#include "orvutil.h"
#include "orvutil/palette/best_palette.h"

namespace orv::palette {

// Stands in until the graphics input reader, which owns the record, is linked in and
// gives its own definition.
__attribute__((weak)) AnalysisSource *AnalysisSourceOf(GFile *) noexcept { return nullptr; }

}  // namespace orv::palette

extern "C" ORV_API uint32_t GFileBestPalette(GFile *analysis_reader, uint8_t *palette, const uint8_t *image,
                                             int32_t width, int32_t height, int32_t pitch, int32_t left_shift,
                                             int32_t top_shift, int32_t right_margin, int32_t bottom_margin,
                                             uint32_t soften, uint32_t levels, uint32_t brightness, float gamma,
                                             uint32_t threshold) noexcept {
  using namespace orv::palette;
  if (!analysis_reader || !palette) return 0;
  AnalysisSource *source = AnalysisSourceOf(analysis_reader);
  if (!source) return 0;
  ScreenImage screen{image, width, height, pitch, left_shift, top_shift, right_margin, bottom_margin};
  orv::picture::PictureSettings settings{soften, levels, brightness, gamma, threshold};
  try {
    return BestPalette(*source, palette, screen, settings);
  } catch (...) {
    // Out of memory for the histogram or the cell list: no palette.
    return 0;
  }
}
