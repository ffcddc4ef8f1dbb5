// Constants of the transform-audio frame, shared by the encoder and the decoder.
#pragma once

#include <array>
#include <cstdint>

namespace taudio {

// Critical band edges in Hz; a stream uses those below half its interleaved rate.
inline constexpr std::array<uint32_t, 25> kCriticalBandEdgesHz = {
    0,    100,  200,  300,  400,  510,  630,  770,  920,   1080,  1270,  1480, 1720,
    2000, 2320, 2700, 3150, 3700, 4400, 5300, 6400, 7700, 9500, 12000, 15500};
inline constexpr uint32_t kMaxBands = 25;

// Run lengths of a coefficient group entry, in groups, by their 4-bit index.
inline constexpr std::array<uint32_t, 16> kRunLengthGroups = {2,  3,  4,  5,  6,  8,  9,  10,
                                                              11, 12, 13, 14, 15, 16, 32, 64};
inline constexpr uint32_t kGroupCoefficients = 8;
inline constexpr uint32_t kMaxRunGroups = 64;

// Field widths of a frame, in bits.
inline constexpr uint32_t kPackedFloatBits = 29;
inline constexpr uint32_t kStepIndexBits = 8;
inline constexpr uint32_t kRunFlagBits = 1;
inline constexpr uint32_t kRunIndexBits = 4;
inline constexpr uint32_t kWidthBits = 4;
inline constexpr uint32_t kSignBits = 1;

// Packed float layout: exponent in bits 0-4, mantissa 5-27, sign 28.
inline constexpr uint32_t kPackedExponentBits = 5;
inline constexpr uint32_t kPackedMantissaBits = 23;
inline constexpr uint32_t kPackedMaxExponent = 23;

// The quantiser step of index s is 10^(kStepExponentPerIndex * s); the exponent is a
// single-precision constant so that both sides form the same product.
inline constexpr float kStepExponentPerIndex = 0.0664f;

// Frame sizes: N = samples per frame (all channels), L = N / 16 overlap.
inline constexpr uint32_t kMinFrameLength = 512;
inline constexpr uint32_t kMaxFrameLength = 4096;
inline constexpr uint32_t kOverlapDivisor = 16;
inline constexpr uint32_t kMaxOverlap = kMaxFrameLength / kOverlapDivisor;
inline constexpr uint32_t kMaxCoefficientMagnitude = 32767;

// No bit sequence decodes to more than this many bytes: 58 bits of packed floats,
// 8 bits per band, at most 5 header bits per group on average (runs span at least two
// groups; a final cut run adds 4) and 16 bits per coefficient, in whole words.
inline constexpr uint32_t kMaxFrameBytes = 8544;
inline constexpr uint32_t kMaxFrameWords = kMaxFrameBytes / 4;

}  // namespace taudio
