/*
 * Converts between float and a 29-bit word whose exponent is the bit length of the magnitude
 * rounded to an integer, so values up to 0.5 share exponent 0 and a fixed spacing of 2^-23.
 */
#include "audio/packed_float.h"

#include <bit>
#include <cmath>

#include "audio/format.h"

namespace taudio {

namespace {

constexpr uint32_t kMantissaLimit = 1u << kPackedMantissaBits;
constexpr uint32_t kSignBit = 1u << (kPackedExponentBits + kPackedMantissaBits);

}  // namespace

uint32_t PackFloat(float value) {
  const double magnitude = std::fabs(static_cast<double>(value));
  // Written as a negated test so that not-a-number enters the branch too. The 0.5 margin keeps the
  // mantissa from rounding up to 2^23, which would spill into the sign bit.
  if (!(magnitude < static_cast<double>(kMantissaLimit) - 0.5)) {
    // Larger than the format holds (or not a number): the largest magnitude.
    if (std::isnan(magnitude)) return 0;
    uint32_t packed = kPackedMaxExponent | ((kMantissaLimit - 1) << kPackedExponentBits);
    return std::signbit(value) ? packed | kSignBit : packed;
  }
  // Significant bits of the magnitude rounded to an integer (ties to even).
  const auto whole = static_cast<uint32_t>(std::nearbyint(magnitude));
  // For 2.5, whole is 2 and the exponent 2, so the mantissa is 2.5 * 2^21 = 5242880.
  const uint32_t exponent = static_cast<uint32_t>(std::bit_width(whole));
  const auto mantissa = static_cast<uint32_t>(
      std::nearbyint(std::ldexp(magnitude, static_cast<int>(kPackedMantissaBits - exponent))));
  uint32_t packed = exponent | (mantissa << kPackedExponentBits);
  // A negative value whose mantissa rounds to zero packs as plain 0, not as a negative zero.
  if (std::signbit(value) && mantissa != 0) packed |= kSignBit;
  return packed;
}

float UnpackFloat(uint32_t packed) {
  const uint32_t exponent = packed & ((1u << kPackedExponentBits) - 1);
  const uint32_t mantissa = (packed >> kPackedExponentBits) & (kMantissaLimit - 1);
  const float magnitude =
      std::ldexp(static_cast<float>(mantissa), static_cast<int>(exponent) - static_cast<int>(kPackedMantissaBits));
  return (packed & kSignBit) ? -magnitude : magnitude;
}

}  // namespace taudio
