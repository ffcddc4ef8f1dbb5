/*
 * Derives the frame size, overlap and band edges of a stream from its rate and channel count, and
 * turns step indices into powers of ten.
 */
#include "audio/stream_params.h"

#include <bit>
#include <cmath>

namespace taudio {

namespace {

uint32_t FrameSamplesPerChannel(uint32_t rate) {
  if (rate < 22050) return 512;
  if (rate < 44100) return 1024;
  return 2048;
}

}  // namespace

bool ComputeStreamParams(uint32_t rate, uint32_t channels, StreamParams &out) {
  if (rate == 0 || channels < 1 || channels > 2) return false;
  StreamParams p;
  p.frame_length = FrameSamplesPerChannel(rate) * channels;
  p.overlap = p.frame_length / kOverlapDivisor;
  // Trailing zeros equal log2 only for a power of two.
  p.overlap_shift = static_cast<uint32_t>(std::countr_zero(p.overlap));
  p.half_rate = static_cast<uint32_t>((uint64_t{rate} * channels + 1) / 2);
  const uint32_t half_frame = p.frame_length / 2;
  uint32_t b = 0;
  while (b < kMaxBands && kCriticalBandEdgesHz[b] < p.half_rate) {
    // Rounds down: at 22050 Hz mono, 1000 Hz falls in bin 1000 * 512 / 11025 = 46.
    p.edges[b] = kCriticalBandEdgesHz[b] * half_frame / p.half_rate;
    ++b;
  }
  p.band_count = b;
  p.edges[b] = half_frame;
  // Assigned last, so a rejected call leaves out untouched.
  out = p;
  return true;
}

float StepFromIndex(uint32_t index) {
  const long double exponent = static_cast<long double>(kStepExponentPerIndex) * index;
  return static_cast<float>(std::pow(10.0L, exponent));
}

}  // namespace taudio
