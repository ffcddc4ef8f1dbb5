// The encoder instance: one block from orvmalloc with the stream parameters, the
// sample buffer, the coded-frame area, the floors carried between frames and every
// per-frame work area, so that coding allocates nothing.
#pragma once

#include <array>
#include <cstdint>

#include "audio/format.h"
#include "audio/noise_terms.h"
#include "audio/real_fft.h"
#include "audio/stream_params.h"
#include "taudio.h"

struct TAEncoder {
  taudio::StreamParams params;
  uint32_t channels = 0;
  float scale = 0;  // 1 / sqrt(N)
  taudio::NoiseTermsFn noise_terms = nullptr;
  taudio::RealFFTFn fft = nullptr;
  bool serial_noise_sums = false;  // the portable path sums every trial serially
  bool first_frame = true;
  uint32_t total_represented = 0;  // decoded bytes accounted for so far
  uint32_t total_input = 0;        // sample bytes received so far
  std::array<float, taudio::kMaxBands> spreading_norms{};

  std::array<float, taudio::kMaxBands> step_floors{};
  RealFFTTables tables;
  std::array<float, 256> steps_by_index{};
  alignas(32) std::array<int16_t, taudio::kMaxFrameLength> samples{};
  alignas(32) std::array<uint8_t, taudio::kMaxFrameBytes> frame{};
  alignas(32) std::array<float, taudio::kMaxFrameLength> coefficients{};
  alignas(32) std::array<float, taudio::kMaxFrameLength / 2> power{};
  alignas(32) std::array<int16_t, taudio::kMaxFrameLength> quantised{};
  alignas(32) std::array<float, taudio::kMaxFrameLength> noise_terms_scratch{};
  std::array<uint8_t, taudio::kMaxFrameLength / taudio::kGroupCoefficients> widths{};
};

namespace taudio {

// Chooses the portable transform and step search (true) or the fastest ones the
// processor has.
void UsePortableEncoder(TAEncoder &e, bool portable);

}  // namespace taudio
