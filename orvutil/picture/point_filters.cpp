/*
 * Turns picture settings into 256-entry lookup tables once, then maps each pixel's red, green and
 * blue through them. The constructor calls the component functions, so Run does no floating-point
 * work and only reads the tables. Run picks one of three loops per row: a vector one when neither
 * table changes anything, a single combined lookup when there is no threshold, and a two-stage
 * lookup around the threshold otherwise.
 */
#include "orvutil/picture/point_filters.h"

#include <algorithm>
#include <cmath>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define ORV_PICTURE_X86 1
#endif

namespace orv::picture {

// A NaN fails the comparison and so counts as active, which sends it on to GammaComponent.
bool GammaIsNeutral(float gamma) { return std::fabs(gamma - 1.0f) <= kGammaTolerance; }

uint8_t GammaComponent(uint32_t c, float gamma) {
  double v = 255.0 * std::pow(c / 255.0, static_cast<double>(gamma));
  if (!(v > 0)) return 0;  // also a gamma that is not a number
  if (v >= 255) return 255;
  return static_cast<uint8_t>(std::lround(v));
}

// With levels 10, c = 100 becomes 90 * 255 / 235 = 97. At the limit of 128 every c meets one of
// the first two tests, so the unsigned divisor, which would wrap below zero, is not reached.
uint8_t LevelsComponent(uint32_t c, uint32_t levels) {
  uint32_t b = std::min(levels, kLevelsLimit);
  if (c >= 255 - b) return 255;
  if (c <= b) return 0;
  return static_cast<uint8_t>((c - b) * 255 / (255 - 2 * b));
}

uint8_t BrightnessComponent(uint32_t c, uint32_t percent) {
  // 64 bits, because a large percent times 255 overflows 32. For 150 percent, c = 200 gives 300
  // and is capped at 255.
  uint64_t v = uint64_t{percent} * c / 100;
  return static_cast<uint8_t>(std::min<uint64_t>(v, 255));
}

PointFilters::PointFilters(const PictureSettings &s)
    : gamma_active_(!GammaIsNeutral(s.gamma)),
      tail_active_(s.levels != 0 || s.brightness != kNeutralBrightness),
      threshold_(s.threshold) {
  for (uint32_t c = 0; c < 256; ++c) {
    gamma_[c] = gamma_active_ ? GammaComponent(c, s.gamma) : static_cast<uint8_t>(c);
    uint32_t t = s.levels != 0 ? LevelsComponent(c, s.levels) : c;
    tail_[c] = s.brightness != kNeutralBrightness ? BrightnessComponent(t, s.brightness) : static_cast<uint8_t>(t);
  }
  // Composed in filter order, gamma first. It skips the threshold, so it holds only when that is
  // 0.
  for (uint32_t c = 0; c < 256; ++c) whole_[c] = tail_[gamma_[c]];
}

namespace {

#if ORV_PICTURE_X86
// Pixels whose red, green and blue are all at or below the threshold lose them; the
// fourth byte stays.
void ThresholdSse2(const uint32_t *in, uint32_t *out, uint32_t count, uint32_t threshold) {
  // Clamped before narrowing: 300 cut to a byte would be 44, while the scalar loop below treats it
  // as matching every pixel.
  const __m128i limit = _mm_set1_epi8(static_cast<char>(std::min<uint32_t>(threshold, 255)));
  const __m128i colour = _mm_set1_epi32(0x00FFFFFF);
  uint32_t i = 0;
  for (; i + 4 <= count; i += 4) {
    __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(in + i));
    // Bytes at or below the limit: min(v, limit) == v.
    __m128i low = _mm_cmpeq_epi8(_mm_min_epu8(v, limit), v);
    // The fourth byte is masked out of the comparison, so its value cannot decide whether a pixel
    // goes black.
    __m128i all = _mm_cmpeq_epi32(_mm_and_si128(low, colour), colour);
    _mm_storeu_si128(reinterpret_cast<__m128i *>(out + i), _mm_andnot_si128(_mm_and_si128(all, colour), v));
  }
  for (; i < count; ++i) {
    uint32_t p = in[i];
    out[i] = (Red(p) <= threshold && Green(p) <= threshold && Blue(p) <= threshold) ? p & 0xFF000000u : p;
  }
}
#endif

}  // namespace

void PointFilters::Run(const uint8_t *in, ptrdiff_t in_pitch, uint8_t *out, ptrdiff_t out_pitch, uint32_t width,
                       uint32_t height, SimdLevel simd) const {
  for (uint32_t y = 0; y < height; ++y) {
    const auto *src = reinterpret_cast<const uint32_t *>(in + static_cast<ptrdiff_t>(y) * in_pitch);
    auto *dst = reinterpret_cast<uint32_t *>(out + static_cast<ptrdiff_t>(y) * out_pitch);
#if ORV_PICTURE_X86
    // A threshold of 0 may also come here; it clears only colours that are already 0, so the row
    // is copied.
    if (simd != SimdLevel::kNone && !gamma_active_ && !tail_active_) {
      ThresholdSse2(src, dst, width, threshold_);
      continue;
    }
#else
    (void)simd;
#endif
    if (threshold_ == 0) {
      for (uint32_t x = 0; x < width; ++x) {
        uint32_t p = src[x];
        dst[x] = Pack(whole_[Red(p)], whole_[Green(p)], whole_[Blue(p)], Fourth(p));
      }
      continue;
    }
    for (uint32_t x = 0; x < width; ++x) {
      uint32_t p = src[x];
      uint32_t r = gamma_[Red(p)], g = gamma_[Green(p)], b = gamma_[Blue(p)];
      // The threshold tests all three components after gamma. A blackened pixel stays black, since
      // tail_ maps 0 to 0.
      if (threshold_ != 0 && r <= threshold_ && g <= threshold_ && b <= threshold_) r = g = b = 0;
      dst[x] = Pack(tail_[r], tail_[g], tail_[b], Fourth(p));
    }
  }
}

}  // namespace orv::picture
