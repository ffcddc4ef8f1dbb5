// The four point filters (gamma, black threshold, levels, brightness) on 32-bit pixels.
// Each changes red, green and blue and leaves the fourth byte alone.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "orvutil/picture/frame.h"
#include "orvutil/picture/simd.h"

namespace orv::picture {

inline constexpr uint32_t kLevelsLimit = 128;
inline constexpr uint32_t kNeutralBrightness = 100;
inline constexpr float kGammaTolerance = 0.0001f;

bool GammaIsNeutral(float gamma);

// One component through each filter on its own.
uint8_t GammaComponent(uint32_t c, float gamma);
uint8_t LevelsComponent(uint32_t c, uint32_t levels);
uint8_t BrightnessComponent(uint32_t c, uint32_t percent);

// The filters of one set of picture settings, run in their fixed order (gamma,
// threshold, levels, brightness) in one walk over the pixels; the result is the same as
// running each as a pass of its own.
class PointFilters {
 public:
  explicit PointFilters(const PictureSettings &settings);

  bool AnyActive() const { return gamma_active_ || threshold_ != 0 || tail_active_; }
  void Run(const uint8_t *in, ptrdiff_t in_pitch, uint8_t *out, ptrdiff_t out_pitch, uint32_t width,
           uint32_t height, SimdLevel simd) const;

 private:
  bool gamma_active_ = false;
  bool tail_active_ = false;  // levels or brightness
  uint32_t threshold_ = 0;
  std::array<uint8_t, 256> gamma_{};
  std::array<uint8_t, 256> tail_{};  // levels, then brightness
  std::array<uint8_t, 256> whole_{};  // all of them, when no threshold sits in between
};

}  // namespace orv::picture
