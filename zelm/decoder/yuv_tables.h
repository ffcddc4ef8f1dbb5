// The conversion tables from 8-bit Y, Cr, Cb samples to 8-bit red, green and blue:
// fixed-point terms in 1/32768 units, truncated toward zero, and a clamping table so
// that limiting a sum to 0..255 is one lookup. They are constant, so every reader
// and every thread shares them.
#pragma once

#include <array>
#include <cstdint>

namespace zelm::yuv {

// Fixed-point factors (value × 32768) of the conversion.
constexpr int32_t kLumaFactor = 38154;        // 255/219
constexpr int32_t kCrToRedFactor = 52299;     // 1.596
constexpr int32_t kCrToGreenFactor = 26639;   // 0.813
constexpr int32_t kCbToGreenFactor = 12837;   // 0.392
constexpr int32_t kCbToBlueFactor = 66101;    // 2.017
constexpr int32_t kFixedOne = 32768;

constexpr int32_t kBlackLuma = 16;
constexpr int32_t kWhiteLuma = 235;
constexpr int32_t kChromaZero = 128;

// Sums of a luma and a chroma term lie in -258..510; the clamping table covers more.
constexpr int32_t kClampOffset = 512;
constexpr int32_t kClampSize = 1024;

struct Tables {
  std::array<int16_t, 256> luma{};       // Y'(y)
  std::array<int16_t, 256> cr_red{};     // VR(v)
  std::array<int16_t, 256> cr_green{};   // VG(v)
  std::array<int16_t, 256> cb_green{};   // UG(u)
  std::array<int16_t, 256> cb_blue{};    // UB(u)
  std::array<uint8_t, 256> grey{};       // Yg(y)
  std::array<uint8_t, kClampSize> clamp{};  // clamp[kClampOffset + s] = s limited to 0..255

  uint8_t Clamp(int32_t sum) const { return clamp[static_cast<uint32_t>(sum + kClampOffset)]; }
};

constexpr Tables MakeTables() {
  Tables t;
  for (int32_t i = 0; i < 256; ++i) {
    const int32_t y = i < kBlackLuma ? kBlackLuma : i > kWhiteLuma ? kWhiteLuma : i;
    // C++ integer division truncates toward zero, which is the rounding wanted here.
    t.luma[i] = static_cast<int16_t>(kLumaFactor * (y - kBlackLuma) / kFixedOne);
    t.cr_red[i] = static_cast<int16_t>(kCrToRedFactor * (i - kChromaZero) / kFixedOne);
    t.cr_green[i] = static_cast<int16_t>(kCrToGreenFactor * (kChromaZero - i) / kFixedOne);
    t.cb_green[i] = static_cast<int16_t>(kCbToGreenFactor * (kChromaZero - i) / kFixedOne);
    t.cb_blue[i] = static_cast<int16_t>(kCbToBlueFactor * (i - kChromaZero) / kFixedOne);
    t.grey[i] = static_cast<uint8_t>(i <= kBlackLuma   ? 0
                                     : i >= kWhiteLuma ? 255
                                                       : 255 * (i - kBlackLuma) / (kWhiteLuma - kBlackLuma));
  }
  for (int32_t s = 0; s < kClampSize; ++s) {
    const int32_t v = s - kClampOffset;
    t.clamp[s] = static_cast<uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v);
  }
  return t;
}

inline constexpr Tables kTables = MakeTables();

}  // namespace zelm::yuv
