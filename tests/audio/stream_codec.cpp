/*
 * Runs whole sample sequences through the encoder and decoder, and supplies test signals and a
 * noise measure. EncodeStream records each frame's length and represented byte count. DecodeStream
 * needs those lengths to check every frame boundary and the summed count to cut the padding off
 * the end. SignalToNoiseDb then compares the result with the source.
 */
#include "stream_codec.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>
#include <random>

#include "taudio.h"

namespace taudio::test {

// An empty input still makes one TAEncFrame call, with zero bytes given.
EncodedStream EncodeStream(const std::vector<int16_t> &samples, uint32_t rate, uint32_t channels,
                           uint32_t level) {
  EncodedStream out;
  TAEncoder *e = TAEncOpen(rate, channels);
  EXPECT_NE(e, nullptr);
  if (!e) return out;
  const uint64_t total_bytes = samples.size() * 2;
  uint64_t given = 0;
  uint32_t full_output = 0;  // decoded bytes of a frame that is not the last
  for (;;) {
    void *where = nullptr;
    uint32_t capacity = 0;
    TAEncGetInput(e, &where, &capacity);
    // A full frame stands for 15/16 of the first capacity: 2048 bytes give 2048 - 128 = 1920. It
    // is fixed on the first pass, so later capacities do not move the end test.
    if (full_output == 0) full_output = capacity - capacity / 16;
    const auto take = static_cast<uint32_t>(std::min<uint64_t>(capacity, total_bytes - given));
    // An empty vector may return a null data pointer, which memcpy must not receive even for zero
    // bytes.
    if (take > 0) std::memcpy(where, reinterpret_cast<const uint8_t *>(samples.data()) + given, take);
    given += take;
    uint32_t length = 0, represented = 0;
    const auto *frame = static_cast<const uint8_t *>(TAEncFrame(e, level, take, &length, &represented));
    out.bytes.insert(out.bytes.end(), frame, frame + length);
    out.frame_lengths.push_back(length);
    out.represented.push_back(represented);
    out.decoded_bytes += represented;
    // Running out of input does not end the loop. Calls with take = 0 go on until a frame
    // represents less than a full one, which marks the last.
    if (represented < full_output) break;
  }
  TAEncClose(e);
  return out;
}

std::vector<int16_t> DecodeStream(const EncodedStream &stream, uint32_t rate, uint32_t channels) {
  std::vector<int16_t> out;
  TADecoder *d = TADecOpen(rate, channels);
  EXPECT_NE(d, nullptr);
  if (!d) return out;
  const uint8_t *p = stream.bytes.data();
  const uint8_t *end = p + stream.bytes.size();
  // The decoder is offered all the remaining bytes, not the frame's own length, so it has to find
  // each frame's end itself.
  for (size_t f = 0; f < stream.frame_lengths.size(); ++f) {
    uint32_t bytes = 0, overrun = 0;
    const void *next = nullptr;
    const int16_t *samples =
        TADecFrameBounded(d, p, static_cast<uint32_t>(end - p), &bytes, &next, &overrun);
    EXPECT_EQ(overrun, 0u);
    EXPECT_EQ(static_cast<const uint8_t *>(next) - p, stream.frame_lengths[f]) << "frame " << f;
    out.insert(out.end(), samples, samples + bytes / 2);
    p = static_cast<const uint8_t *>(next);
  }
  TADecClose(d);
  // The last frame can decode to more than the source held. The min keeps resize from padding a
  // short result with zeros.
  out.resize(std::min<size_t>(out.size(), stream.decoded_bytes / 2));
  return out;
}

double SignalToNoiseDb(const std::vector<int16_t> &original, const std::vector<int16_t> &decoded) {
  double signal = 0, noise = 0;
  const size_t n = std::min(original.size(), decoded.size());
  for (size_t i = 0; i < n; ++i) {
    const double s = original[i];
    const double d = s - decoded[i];
    signal += s * s;
    noise += d * d;
  }
  // Identical input, or nothing to compare, would divide by zero, so a fixed high ratio stands in.
  if (noise == 0) return 200.0;
  return 10 * std::log10(signal / noise);
}

std::vector<int16_t> Sine(uint32_t count, uint32_t channels, double rate, double hz, double amplitude) {
  std::vector<int16_t> out(count * channels);
  for (uint32_t i = 0; i < count; ++i) {
    for (uint32_t c = 0; c < channels; ++c) {
      // Each channel gets its own multiple of hz, such as 440 and 880, so swapped channels would
      // not match.
      const double phase = 2 * std::numbers::pi * hz * (c + 1) * i / rate;
      out[i * channels + c] = static_cast<int16_t>(std::lrint(amplitude * std::sin(phase)));
    }
  }
  return out;
}

// The same seed repeats the same noise. The amplitude has to stay within the int16_t range.
std::vector<int16_t> Noise(uint32_t count, uint32_t seed, double amplitude) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> u(-amplitude, amplitude);
  std::vector<int16_t> out(count);
  for (auto &s : out) s = static_cast<int16_t>(std::lrint(u(rng)));
  return out;
}

}  // namespace taudio::test
