// Whole-stream helpers for the codec tests: encode a sample sequence the way a
// container writer does, decode it back the way a reader does, and measure the noise.
#pragma once

#include <cstdint>
#include <vector>

namespace taudio::test {

struct EncodedStream {
  std::vector<uint8_t> bytes;              // the frames, back to back
  std::vector<uint32_t> frame_lengths;     // bytes of each frame
  std::vector<uint32_t> represented;       // decoded bytes each frame stands for
  uint64_t decoded_bytes = 0;              // the container's count
};

EncodedStream EncodeStream(const std::vector<int16_t> &samples, uint32_t rate, uint32_t channels,
                           uint32_t level);
// Decodes with the bounded entry point and keeps decoded_bytes; fails the test on an
// overrun or a frame boundary out of place.
std::vector<int16_t> DecodeStream(const EncodedStream &stream, uint32_t rate, uint32_t channels);

// Signal to noise ratio in dB of `decoded` against `original` (same length).
double SignalToNoiseDb(const std::vector<int16_t> &original, const std::vector<int16_t> &decoded);

std::vector<int16_t> Sine(uint32_t count, uint32_t channels, double rate, double hz, double amplitude);
std::vector<int16_t> Noise(uint32_t count, uint32_t seed, double amplitude);

}  // namespace taudio::test
