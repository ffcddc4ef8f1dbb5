// The sound formats a palette-video track can hold, its TrackInfo word, and the
// delta rule of differential PCM by quality.
#pragma once

#include <array>
#include <cstdint>

#include "vex/format/track_info.h"

namespace orv::media {

// The track word and the silent samples are the decoder's.
using vexor::kTrack16Bit;
using vexor::kTrackCompressed;
using vexor::kTrackPresent;
using vexor::kTrackRateMask;
using vexor::kTrackStereo;
using vexor::kTrackTransform;

// Transform audio takes 16-bit sound at this rate or more.
inline constexpr uint32_t kTransformMinRate = 16000;
// Qualities run from 0 (lossless differential PCM, the finest transform level) up.
inline constexpr uint32_t kMaxSoundQuality = 99;

using vexor::kSilence16;
using vexor::kSilence8;

// Chunks are padded with zero bytes to this multiple (raw chunks are not: every byte
// of a raw chunk is sound).
inline constexpr uint32_t kChunkAlign = 4;
inline constexpr uint32_t kLengthWordBytes = 4;

enum class SoundCoding { kRaw, kDpcm, kTransform };

struct SoundFormat {
  uint32_t rate = 0;      // sample frames per second
  uint32_t channels = 1;  // 1 or 2, interleaved left, right
  uint32_t bits = 16;     // 8 (unsigned, silence 0x80) or 16 (signed little-endian)

  uint32_t FrameBytes() const { return channels * bits / 8; }
  uint32_t BytesPerSecond() const { return rate * FrameBytes(); }
};

// Differential PCM: each delta is cut to the mask unless that would move the sample
// further than the threshold from its source.
struct DeltaRule {
  uint32_t delta_mask = 0xFFFF;
  uint32_t exactness_threshold = 0;
};

namespace detail {
inline constexpr std::array<uint32_t, 10> kMask8{0xFF, 0xFE, 0xFE, 0xFC, 0xFC, 0xF8, 0xF8, 0xF0, 0xF0, 0xE0};
inline constexpr std::array<uint32_t, 11> kThreshold8{0, 1, 2, 2, 3, 6, 8, 12, 16, 24, 32};
inline constexpr std::array<uint32_t, 10> kMask16{0xFFFF, 0xFFFC, 0xFFF8, 0xFFF0, 0xFFC0,
                                                  0xFF80, 0xFF00, 0xFE00, 0xFC00, 0xF800};
inline constexpr std::array<uint32_t, 11> kThreshold16{0, 4, 8, 16, 64, 128, 256, 512, 1024, 2048, 3072};
}  // namespace detail

// Quality q (0..99): the mask of q / 10, the threshold interpolated between q / 10
// and the next step by q mod 10.
constexpr DeltaRule DeltaRuleFor(uint32_t quality, uint32_t bits) {
  const uint32_t q = quality > kMaxSoundQuality ? kMaxSoundQuality : quality;
  const uint32_t d = q / 10, r = q % 10;
  const auto &mask = bits == 8 ? detail::kMask8 : detail::kMask16;
  const auto &thr = bits == 8 ? detail::kThreshold8 : detail::kThreshold16;
  return {mask[d], thr[d] + (thr[d + 1] - thr[d]) * r / 10};
}

static_assert(DeltaRuleFor(45, 16).delta_mask == 0xFFC0 && DeltaRuleFor(45, 16).exactness_threshold == 96);
static_assert(DeltaRuleFor(45, 8).delta_mask == 0xFC && DeltaRuleFor(45, 8).exactness_threshold == 4);
static_assert(DeltaRuleFor(4, 8).delta_mask == 0xFF && DeltaRuleFor(4, 8).exactness_threshold == 0);

}  // namespace orv::media
