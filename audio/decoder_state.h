// The decoder instance: one block from orvmalloc holding the stream parameters, the
// overlap carried between frames and every per-frame work area, so that decoding
// allocates nothing.
#pragma once

#include <array>
#include <cstdint>

#include "audio/format.h"
#include "audio/real_fft.h"
#include "audio/sample_convert.h"
#include "audio/stream_params.h"
#include "taudio.h"

struct TADecoder {
  taudio::StreamParams params;
  float output_scale = 0;  // 2 / sqrt(N)
  bool first_frame = true;
  taudio::ConvertSamplesFn convert = nullptr;
  taudio::RealFFTFn fft = nullptr;
  RealFFTTables tables;
  std::array<float, 256> steps_by_index{};
  alignas(32) std::array<int16_t, taudio::kMaxOverlap> saved{};
  alignas(32) std::array<int16_t, taudio::kMaxFrameLength> output{};
  alignas(32) std::array<float, taudio::kMaxFrameLength> coefficients{};
  alignas(32) std::array<int16_t, taudio::kMaxFrameLength> quantised{};
  std::array<float, taudio::kMaxBands> band_steps{};
  uint32_t c0 = 0;  // packed floats of bin 0
  uint32_t c1 = 0;
  // Short input is copied here and padded with zero words, so the reader needs no
  // bounds checks of its own.
  alignas(32) std::array<uint8_t, taudio::kMaxFrameBytes> padded{};
};

namespace taudio {

// Chooses the portable transform and sample conversion (true) or the fastest ones the
// processor has.
void UsePortableDecoder(TADecoder &d, bool portable);

}  // namespace taudio
