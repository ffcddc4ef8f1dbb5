// TAEncOpen, TAEncGetInput, TAEncFrame, TAEncClose: 16-bit PCM into frames.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

#include "audio/encoder_state.h"
#include "audio/frame_writer.h"
#include "audio/masking.h"
#include "audio/packed_float.h"
#include "zelmmake.h"
#include "platform/cpu_features.h"

namespace taudio {

namespace {

constexpr long double kFloorDecay = 0.8;
constexpr double kIndexPerDecibel = 1 / 0.664;  // a double constant, multiplied in extended precision

// The first frame fills the whole buffer, while later ones find L samples already at its front.
// With N = 4096 and L = 256 that is 8192 bytes, then 7680.
uint32_t InputCapacityBytes(const TAEncoder &e) {
  const uint32_t n = e.params.frame_length;
  return e.first_frame ? 2 * n : 2 * (n - e.params.overlap);
}

// The frame's samples as floats, padded with the last one, transformed and scaled.
void Transform(TAEncoder &e, uint32_t count) {
  const uint32_t n = e.params.frame_length;
  float *x = e.coefficients.data();
  for (uint32_t i = 0; i < count; ++i) x[i] = e.samples[i];
  // The test for 0 guards x[count - 1]. It matters only for an empty first frame, as later frames
  // start with the L carried samples.
  std::fill(x + count, x + n, count > 0 ? x[count - 1] : 0.0f);
  e.fft(n, 1, x, &e.tables);
  for (uint32_t i = 0; i < n; ++i) x[i] *= e.scale;
}

// Each step is held at least at the carried floor, which then becomes 0.8 of this
// frame's own step; the result is coded as an index of 0.664 dB units.
void StepIndices(TAEncoder &e, std::span<const float, kMaxBands> steps, std::span<uint32_t, kMaxBands> indices) {
  for (uint32_t j = 0; j < kMaxBands; ++j) {
    const float held = std::max(steps[j], e.step_floors[j]);
    // The new floor comes from the frame's own step, not from the held one, so a loud frame
    // affects only its successor. Steps of 100 and then 10 give held values of 100 and 80, and the
    // floor after that is 8.
    e.step_floors[j] = static_cast<float>(kFloorDecay * steps[j]);
    const auto decibels = static_cast<float>(10 * std::log10(static_cast<long double>(held)));
    const long double units = static_cast<long double>(decibels) * kIndexPerDecibel;
    // A held step of 100 is 20 dB, and 20 / 0.664 = 30.12 gives index 30. Slots past the band
    // count hold 0, whose logarithm is minus infinity, so they take index 0.
    indices[j] = decibels < 0 ? 0 : static_cast<uint32_t>(std::nearbyint(units)) & 0xFF;
  }
}

uint32_t CodeFrame(TAEncoder &e, uint32_t count, uint32_t level) {
  Transform(e, count);
  const uint32_t c0 = PackFloat(e.coefficients[0]);
  const uint32_t c1 = PackFloat(e.coefficients[1]);
  // Bin 0 travels as packed floats, so once those are taken it is set to 1, 1. This keeps its real
  // size out of the masking model, where it would raise the allowed noise.
  e.coefficients[0] = 1.0f;
  e.coefficients[1] = 1.0f;
  std::array<float, kMaxBands> steps{};
  ChooseBandSteps(e, level, steps);
  std::array<uint32_t, kMaxBands> indices{};
  StepIndices(e, steps, indices);
  return WriteFrame(e, c0, c1, indices);
}

}  // namespace

void UsePortableEncoder(TAEncoder &e, bool portable) {
  const uint32_t features = portable ? 0 : orv::platform::CpuFeatures();
  e.noise_terms = NoiseTermsFor(features);
  // This also holds when the processor reports no features, not just when the portable path is
  // requested.
  e.serial_noise_sums = features == 0;
  e.fft = RealFFTFor(features);
}

}  // namespace taudio

extern "C" ORV_API TAEncoder *TAEncOpen(uint32_t rate, uint32_t channels) noexcept {
  taudio::StreamParams params;
  if (!taudio::ComputeStreamParams(rate, channels, params)) return nullptr;
  void *block = orvmalloc(static_cast<int32_t>(sizeof(TAEncoder)));
  if (!block) return nullptr;
  std::memset(block, 0, sizeof(TAEncoder));
  TAEncoder *e = std::construct_at(static_cast<TAEncoder *>(block));
  e->params = params;
  e->channels = channels;
  e->scale = static_cast<float>(1 / std::sqrt(static_cast<long double>(params.frame_length)));
  e->tables.counts[0] = 0;
  taudio::ComputeSpreadingNorms(params, e->spreading_norms);
  taudio::UsePortableEncoder(*e, false);
  for (uint32_t s = 0; s < e->steps_by_index.size(); ++s) e->steps_by_index[s] = taudio::StepFromIndex(s);
  return e;
}

// The caller writes its samples straight into the returned area. The address and capacity change
// after the first TAEncFrame, so they must be fetched again then.
extern "C" ORV_API void TAEncGetInput(TAEncoder *e, void **where_out, uint32_t *capacity_out) noexcept {
  if (!e) return;
  if (where_out) *where_out = e->samples.data() + (e->first_frame ? 0 : e->params.overlap);
  if (capacity_out) *capacity_out = taudio::InputCapacityBytes(*e);
}

extern "C" ORV_API const void *TAEncFrame(TAEncoder *e, uint32_t level, uint32_t bytes, uint32_t *length_out,
                                          uint32_t *represented_out) noexcept {
  if (!e) return nullptr;
  const uint32_t n = e->params.frame_length;
  const uint32_t l = e->params.overlap;
  // The capacity depends on first_frame, so it is taken before that flag is cleared. An odd
  // trailing byte is dropped, so 5001 becomes 5000.
  bytes = std::min(bytes, taudio::InputCapacityBytes(*e)) & ~1u;
  e->total_input += bytes;
  uint32_t count = bytes / 2;
  if (e->first_frame) {
    e->first_frame = false;
  } else {
    count += l;
  }
  const uint32_t length = taudio::CodeFrame(*e, count, level);
  // The tail becomes the start of the next frame. This must follow CodeFrame, which still needs
  // the samples being overwritten.
  std::copy_n(e->samples.data() + (n - l), l, e->samples.data());
  // A frame decodes to 2 * (N - L) bytes, capped at the input not yet accounted for. With N = 4096
  // and L = 256, a first call with 8192 bytes represents 7680, and a further call with 0 bytes
  // represents the other 512. The difference stays small, so it survives wrapping of the 32-bit
  // totals.
  const uint32_t represented = std::min(2 * (n - l), e->total_input - e->total_represented);
  e->total_represented += represented;
  if (length_out) *length_out = length;
  if (represented_out) *represented_out = represented;
  return e->frame.data();
}

extern "C" ORV_API void TAEncClose(TAEncoder *e) noexcept {
  if (!e) return;
  std::destroy_at(e);
  orvfree(e);
}
