// Sums, logarithms and powers are formed in extended precision and stored as floats;
// the per-coefficient noise of a trial step is single precision throughout, as the
// decoder will see it.
#include "audio/masking.h"

#include <algorithm>
#include <cmath>

#include "audio/encoder_state.h"

namespace taudio {

namespace {

constexpr float kMaxFloorStep = 17592186044416.0f;  // 2^44

struct BandModel {
  std::array<float, kMaxBands> energy{};
  std::array<float, kMaxBands> allowed_noise{};
};

// Spectral flatness as a tonality: 1 for a pure tone (or digital silence), towards 0
// for noise.
float Tonality(std::span<const float> power) {
  const double count = static_cast<double>(power.size());
  const double root = 1.0 / count;
  double geometric = 1.0;
  double sum = 0.0;
  for (float p : power) {
    geometric *= std::pow(static_cast<double>(p), root);
    sum += p;
  }
  const double arithmetic = sum / count;
  const long double alpha = (10.0L * std::log10(static_cast<long double>(geometric / arithmetic))) *
                            (-1.0 / 60) * 5;
  return static_cast<float>(std::min(alpha, 1.0L));
}

void ModelBands(TAEncoder &e, BandModel &m) {
  const StreamParams &p = e.params;
  const float *a = e.coefficients.data();
  float *power = e.power.data();
  const uint32_t half = p.frame_length / 2;
  for (uint32_t k = 0; k < half; ++k) {
    const long double re = a[2 * k], im = a[2 * k + 1];
    power[k] = static_cast<float>(re * re + im * im);
  }
  for (uint32_t j = 0; j < p.band_count; ++j) {
    long double sum = 0;
    for (uint32_t k = p.edges[j]; k < p.edges[j + 1]; ++k) sum += power[k];
    m.energy[j] = static_cast<float>(sum);
  }
  const float alpha = Tonality({power, half});
  const auto bands = static_cast<int32_t>(p.band_count);
  for (int32_t j = 0; j < bands; ++j) {
    long double spread = 0;
    for (int32_t s = 0; s < bands; ++s) spread += static_cast<long double>(BandSpreading(j - s)) * m.energy[s];
    const auto offset =
        static_cast<float>(static_cast<long double>(alpha) * (j + 14.5) + (1 - static_cast<long double>(alpha)) * 5.5);
    const auto decibels = static_cast<float>(10 * std::log10(static_cast<long double>(static_cast<float>(spread))));
    const long double above = (static_cast<long double>(decibels) - offset) / 10;
    m.allowed_noise[j] = decibels >= offset ? static_cast<float>(e.spreading_norms[j] * std::pow(10.0L, above)) : 0.0f;
  }
}

float FloorStep(uint32_t band, uint32_t level) {
  const long double a0 = std::pow(static_cast<long double>(kHearingFloor[band]) * 0.5, (level + 1.0L) * 0.25);
  if (!(a0 <= kMaxFloorStep)) return kMaxFloorStep;
  if (a0 < 1) return 1.0f;
  return static_cast<float>(a0);
}

// True when quantising with step t leaves less squared error than `allowed`, the
// errors summed in order in single precision. That sum of n non-negative terms lies
// within a relative (n - 1) 2^-24 (plus a hair) of their exact sum, so the double-
// precision sum settles the comparison unless it is that close to the limit; only
// then is the serial single-precision sum formed.
bool NoiseBelow(TAEncoder &e, std::span<const float> a, float t, float allowed) {
  constexpr uint32_t kChunk = 256;
  const auto count = static_cast<uint32_t>(a.size());
  const double margin = (count + 1) * 0x1p-23;
  const double limit = allowed;
  const float inverse = 1.0f / t;
  float *terms = e.noise_terms_scratch.data();
  if (e.serial_noise_sums) {  // the plain definition, kept as the reference path
    float err = 0.0f;
    for (uint32_t i = 0; i < count; ++i) {
      float term;
      e.noise_terms(a.data() + i, 1, t, inverse, &term);
      err += term;
      if (!(err < allowed)) return false;
    }
    return err < allowed;
  }
  double sum = 0;
  for (uint32_t begin = 0; begin < count; begin += kChunk) {
    const uint32_t chunk = std::min(kChunk, count - begin);
    sum += e.noise_terms(a.data() + begin, chunk, t, inverse, terms + begin);
    if (sum * (1 - margin) > limit) return false;  // already past it, and sums only grow
  }
  if (sum * (1 + margin) < limit) return true;
  float err = 0.0f;
  for (uint32_t i = 0; i < count; ++i) err += terms[i];
  return err < allowed;
}

// The coarsest step from the floor upward (doubling, then halving the increment)
// whose noise stays under the allowed noise.
float SearchStep(TAEncoder &e, std::span<const float> a, float floor_step, float allowed) {
  float peak = 0.0f;
  for (float v : a) peak = std::max(peak, std::fabs(v));
  float step = floor_step;
  float increment = floor_step;
  const float min_increment = std::max(static_cast<float>(0.1 * static_cast<long double>(floor_step)), 1.0f);
  if (!(allowed > 0.0f)) return step;  // no error is below 0
  while (step <= peak) {
    const float trial = step + increment;
    if (NoiseBelow(e, a, trial, allowed)) {
      step = trial;
      increment *= 2;
    } else if (increment < min_increment) {
      break;
    } else {
      increment /= 2;
    }
  }
  return step;
}

}  // namespace

float BandSpreading(int32_t distance) {
  const int32_t i = distance - kSpreadingMinDistance;
  if (i < 0 || i >= static_cast<int32_t>(kBandSpreading.size())) return 0.0f;
  return kBandSpreading[static_cast<size_t>(i)];
}

void ComputeSpreadingNorms(const StreamParams &params, std::span<float, kMaxBands> norms) {
  const auto bands = static_cast<int32_t>(params.band_count);
  std::fill(norms.begin(), norms.end(), 0.0f);
  for (int32_t k = 0; k < bands; ++k) {
    long double total = 0;
    for (int32_t m = 0; m < bands; ++m) total += BandSpreading(m - k);
    norms[static_cast<size_t>(k)] = static_cast<float>(1 / total);
  }
}

void ChooseBandSteps(TAEncoder &e, uint32_t level, std::span<float, kMaxBands> steps) {
  BandModel m;
  ModelBands(e, m);
  std::fill(steps.begin(), steps.end(), 0.0f);
  const auto &edges = e.params.edges;
  for (uint32_t j = 0; j < e.params.band_count; ++j) {
    const std::span<const float> band{e.coefficients.data() + 2 * edges[j], 2 * (edges[j + 1] - edges[j])};
    steps[j] = SearchStep(e, band, FloorStep(j, level), m.allowed_noise[j]);
  }
}

}  // namespace taudio
