// TADecOpen, TADecFrame, TADecFrameBounded, TADecClose: frames back to 16-bit PCM.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>

#include "audio/decoder_state.h"
#include "audio/frame_reader.h"
#include "audio/packed_float.h"
#include "orvutil.h"
#include "platform/cpu_features.h"

namespace taudio {

namespace {

// TADecFrame passes this as the input size. It is above any frame length, so DecodeFrame neither
// copies the input nor reports an overrun.
constexpr uint32_t kUnbounded = std::numeric_limits<uint32_t>::max();

// Coefficients from the frame's fields: bin 0 from the packed floats, every other bin
// its quantised value times its band's step.
void Dequantise(TADecoder &d) {
  float *a = d.coefficients.data();
  const int16_t *q = d.quantised.data();
  a[0] = UnpackFloat(d.c0);
  a[1] = UnpackFloat(d.c1);
  const auto &e = d.params.edges;
  for (uint32_t j = 0; j < d.params.band_count; ++j) {
    const float step = d.band_steps[j];
    // Starting at 2 keeps the packed floats just put in a[0] and a[1], because ReadGroups never
    // fills q[0] and q[1]. A band with edges 0 and 3 therefore sets a[2] to a[5].
    for (uint32_t i = 2 * std::max(e[j], 1u); i < 2 * e[j + 1]; ++i) a[i] = static_cast<float>(q[i]) * step;
  }
}

// The first L samples fade from the previous frame's last L into this one's, rounding
// toward minus infinity.
void CrossFade(TADecoder &d) {
  const uint32_t l = d.params.overlap;
  const uint32_t shift = d.params.overlap_shift;
  int16_t *out = d.output.data();
  for (uint32_t i = 0; i < l; ++i) {
    // The weights add up to l, at most 256, so the sum fits in 32 bits. With l = 32, a shift of 5
    // and i = 8, a saved 100 and a new 200 give 24 * 100 + 8 * 200 = 4000, and 4000 >> 5 = 125.
    const int32_t sum = static_cast<int32_t>(l - i) * d.saved[i] + static_cast<int32_t>(i) * out[i];
    out[i] = static_cast<int16_t>(sum >> shift);
  }
}

void Synthesise(TADecoder &d) {
  const uint32_t n = d.params.frame_length;
  const uint32_t l = d.params.overlap;
  Dequantise(d);
  d.fft(n, -1, d.coefficients.data(), &d.tables);
  d.convert(d.coefficients.data(), d.output_scale, d.output.data(), n);
  if (d.first_frame) {
    d.first_frame = false;
  } else {
    CrossFade(d);
  }
  // These samples are left out of the byte count DecodeFrame reports. They reach the caller in the
  // next frame, blended with its start.
  std::copy_n(d.output.data() + (n - l), l, d.saved.data());
}

// Clearing the saved overlap and first_frame makes the next good frame fade in from zero instead
// of starting abruptly.
void Silence(TADecoder &d) {
  std::fill_n(d.output.data(), d.params.frame_length, int16_t{0});
  d.saved.fill(0);
  d.first_frame = false;
}

const int16_t *DecodeFrame(TADecoder *d, const void *input, uint32_t available, uint32_t *bytes_out,
                           const void **next_out, uint32_t *overrun_out) {
  if (!d || !input) return nullptr;
  const auto *bytes = static_cast<const uint8_t *>(input);
  const uint8_t *words = bytes;
  // BitReader fetches words unchecked, so input shorter than the longest possible frame is read
  // from a zero-padded copy. Zero bits parse as groups of width 0, so a cut frame still ends
  // normally.
  if (available < kMaxFrameBytes) {
    std::memcpy(d->padded.data(), bytes, available);
    std::memset(d->padded.data() + available, 0, kMaxFrameBytes - available);
    words = d->padded.data();
  }
  const uint64_t used = uint64_t{ReadFrame(*d, words)} * 4;
  // Using more than was available means that fields came from the padding. A frame of 26 words
  // with 100 bytes available uses 104, so it is replaced by silence and next_out moves on by just
  // the 100.
  const bool overrun = used > available;
  if (overrun) {
    Silence(*d);
  } else {
    Synthesise(*d);
  }
  const uint32_t n = d->params.frame_length;
  if (bytes_out) *bytes_out = 2 * (n - d->params.overlap);
  if (next_out) *next_out = bytes + (overrun ? available : used);
  if (overrun_out) *overrun_out = overrun ? 1 : 0;
  // The samples stay in the decoder's own buffer, so the next frame overwrites them.
  return d->output.data();
}

}  // namespace

void UsePortableDecoder(TADecoder &d, bool portable) {
  const uint32_t features = portable ? 0 : orv::platform::CpuFeatures();
  d.convert = ConvertSamplesFor(features);
  d.fft = RealFFTFor(features);
}

}  // namespace taudio

extern "C" ORV_API TADecoder *TADecOpen(uint32_t rate, uint32_t channels) noexcept {
  taudio::StreamParams params;
  if (!taudio::ComputeStreamParams(rate, channels, params)) return nullptr;
  void *block = orvmalloc(static_cast<int32_t>(sizeof(TADecoder)));
  if (!block) return nullptr;
  std::memset(block, 0, sizeof(TADecoder));
  TADecoder *d = std::construct_at(static_cast<TADecoder *>(block));
  // Fields are set only after construct_at, which would reset them to their defaults.
  d->params = params;
  d->output_scale = static_cast<float>(2.0L / std::sqrt(static_cast<long double>(params.frame_length)));
  d->tables.counts[0] = 0;
  // The table has an entry for each value of the 8-bit step index, so ReadFrame can look up
  // whatever it reads without a range check.
  for (uint32_t s = 0; s < d->steps_by_index.size(); ++s) d->steps_by_index[s] = taudio::StepFromIndex(s);
  taudio::UsePortableDecoder(*d, false);
  return d;
}

// No input size is passed here, so the caller must supply a complete frame.
extern "C" ORV_API const int16_t *TADecFrame(TADecoder *d, const void *input, uint32_t *bytes_out,
                                             const void **next_out) noexcept {
  return taudio::DecodeFrame(d, input, taudio::kUnbounded, bytes_out, next_out, nullptr);
}

extern "C" ORV_API const int16_t *TADecFrameBounded(TADecoder *d, const void *input, uint32_t available,
                                                    uint32_t *bytes_out, const void **next_out,
                                                    uint32_t *overrun_out) noexcept {
  return taudio::DecodeFrame(d, input, available, bytes_out, next_out, overrun_out);
}

extern "C" ORV_API void TADecClose(TADecoder *d) noexcept {
  if (!d) return;
  std::destroy_at(d);
  orvfree(d);
}
