// The codec's one transform: a real DFT of n = 4..4096 points done as a complex FFT of
// n/2 points (decimation in frequency, then bit reversal) with a real post-
// or pre-processing pass. Tables live in the caller's RealFFTTables:
//   table[0 .. nw)        cos, sin pairs of 2 pi k / (2 nw) for k < nw / 2, that is a
//                         quarter circle for the longest complex FFT built;
//   table[nw .. nw + nc)  c[0] = cos(pi/4), c[j] = cos(j d) / 2 and c[nc - j] =
//                         sin(j d) / 2 for 0 < j < nc/2, c[nc/2] = c[0] / 2, d = pi/(2 nc).
// Shorter transforms read the same tables with a stride. All arithmetic on the data is
// single precision; the tables are computed in extended precision.
#include <bit>
#include <cmath>
#include <utility>

#include "audio/real_fft.h"
#include "platform/cpu_features.h"

#if defined(__x86_64__) || defined(__i386__)
#include <emmintrin.h>
#define TAUDIO_HAVE_X86 1
#endif

namespace taudio {

namespace {

constexpr uint32_t kMaxLength = 4 * TAUDIO_FFT_TABLE_FLOATS / 2;
constexpr long double kPi = 3.141592653589793238462643383279502884L;

bool IsSupportedLength(uint32_t n) { return n >= 4 && n <= kMaxLength && std::has_single_bit(n); }

void BuildTwiddles(float *w, uint32_t nw) {
  const uint32_t pairs = nw / 2;
  for (uint32_t k = 0; k < pairs; ++k) {
    const long double angle = kPi * k / nw;
    w[2 * k] = static_cast<float>(std::cos(angle));
    w[2 * k + 1] = static_cast<float>(std::sin(angle));
  }
  if (nw & 1) w[nw - 1] = 1.0f;
}

void BuildCosines(float *c, uint32_t nc) {
  c[0] = static_cast<float>(std::cos(kPi / 4));
  if (nc < 2) return;
  const uint32_t h = nc / 2;
  const long double delta = (kPi / 4) / h;
  c[h] = 0.5f * c[0];
  for (uint32_t j = 1; j < h; ++j) {
    c[j] = static_cast<float>(0.5L * std::cos(j * delta));
    c[nc - j] = static_cast<float>(0.5L * std::sin(j * delta));
  }
}

// Makes sure the tables serve a transform of n points.
void PrepareTables(uint32_t n, RealFFTTables &t) {
  auto &nw = t.counts[0];
  auto &nc = t.counts[1];
  constexpr int32_t kMaxCount = TAUDIO_FFT_TABLE_FLOATS / 2;
  if (nw <= 0 || nw > kMaxCount || nc < 0 || nc > kMaxCount) {  // nothing built yet
    nw = 0;
    nc = 0;
  }
  bool rebuilt = false;
  if (static_cast<int64_t>(n) > 4 * static_cast<int64_t>(nw)) {
    nw = static_cast<int32_t>(n / 4);
    BuildTwiddles(t.table, static_cast<uint32_t>(nw));
    rebuilt = true;
  }
  if (rebuilt || static_cast<int64_t>(n) > 4 * static_cast<int64_t>(nc)) {
    nc = static_cast<int32_t>(n / 4);
    BuildCosines(t.table + nw, static_cast<uint32_t>(nc));
  }
}

void BitReverse(float *a, uint32_t m) {
  for (uint32_t i = 0, j = 0; i < m; ++i) {
    if (i < j) {
      std::swap(a[2 * i], a[2 * j]);
      std::swap(a[2 * i + 1], a[2 * j + 1]);
    }
    uint32_t bit = m >> 1;
    while (bit && (j & bit)) {
      j ^= bit;
      bit >>= 1;
    }
    j |= bit;
  }
}

template <bool Inverse>
void Twiddle(const float *tw, uint32_t j, uint32_t quarter, uint32_t step, float &wr, float &wi) {
  if (j < quarter) {
    wr = tw[2 * j * step];
    wi = tw[2 * j * step + 1];
  } else {  // w(j) = i * w(j - quarter)
    wr = -tw[2 * (j - quarter) * step + 1];
    wi = tw[2 * (j - quarter) * step];
  }
  if constexpr (Inverse) wi = -wi;
}

// One radix-2 stage over blocks of len points: sums to the first half, differences
// turned by the twiddles to the second.
template <bool Inverse>
void StagePortable(float *a, uint32_t m, uint32_t len, const float *tw, uint32_t step) {
  const uint32_t half = len / 2;
  for (uint32_t j = 0; j < half; ++j) {
    float wr, wi;
    Twiddle<Inverse>(tw, j, half / 2, step, wr, wi);
    for (uint32_t b = j; b < m; b += len) {
      float *p = a + 2 * b;
      float *q = p + 2 * half;
      const float ur = p[0], ui = p[1];
      const float vr = q[0], vi = q[1];
      p[0] = ur + vr;
      p[1] = ui + vi;
      const float dr = ur - vr, di = ui - vi;
      q[0] = dr * wr - di * wi;
      q[1] = dr * wi + di * wr;
    }
  }
}

#if TAUDIO_HAVE_X86
// The same stage two points at a time, with the same products and sums: dr*wr +
// di*(-wi) is dr*wr - di*wi exactly, and sums do not depend on their order of terms.
template <bool Inverse>
void StageSse2(float *a, uint32_t m, uint32_t len, const float *tw, uint32_t step) {
  const uint32_t half = len / 2;
  for (uint32_t j = 0; j < half; j += 2) {
    float wr0, wi0, wr1, wi1;
    Twiddle<Inverse>(tw, j, half / 2, step, wr0, wi0);
    Twiddle<Inverse>(tw, j + 1, half / 2, step, wr1, wi1);
    const __m128 wr = _mm_setr_ps(wr0, wr0, wr1, wr1);
    const __m128 wi = _mm_setr_ps(-wi0, wi0, -wi1, wi1);
    for (uint32_t b = j; b < m; b += len) {
      float *p = a + 2 * b;
      float *q = p + 2 * half;
      const __m128 u = _mm_loadu_ps(p);
      const __m128 v = _mm_loadu_ps(q);
      _mm_storeu_ps(p, _mm_add_ps(u, v));
      const __m128 d = _mm_sub_ps(u, v);
      const __m128 swapped = _mm_shuffle_ps(d, d, _MM_SHUFFLE(2, 3, 0, 1));
      _mm_storeu_ps(q, _mm_add_ps(_mm_mul_ps(d, wr), _mm_mul_ps(swapped, wi)));
    }
  }
}
#endif

// Complex FFT of m points in place, exponent sign + (Inverse false) or - (true),
// unscaled. tw holds cos, sin of 2 pi k / mt for k < mt / 4, where mt = m * stride.
// Radix-2 stages down to blocks of 8, twiddle by twiddle so that each is loaded once
// per stage; the last two stages (twiddles 1 and +-i) fused without multiplications.
template <bool Inverse, bool Simd>
void ComplexFFT(float *a, uint32_t m, const float *tw, uint32_t stride) {
  for (uint32_t len = m; len >= 8; len >>= 1) {
    const uint32_t step = stride * (m / len);
#if TAUDIO_HAVE_X86
    if constexpr (Simd) {
      StageSse2<Inverse>(a, m, len, tw, step);
      continue;
    }
#endif
    StagePortable<Inverse>(a, m, len, tw, step);
  }
  if (m >= 4) {
    for (uint32_t b = 0; b < m; b += 4) {
      float *p = a + 2 * b;
      const float s0r = p[0] + p[4], s0i = p[1] + p[5];
      const float s1r = p[2] + p[6], s1i = p[3] + p[7];
      const float d0r = p[0] - p[4], d0i = p[1] - p[5];
      const float e1r = p[2] - p[6], e1i = p[3] - p[7];
      // The second difference turned by +i (forward) or -i (inverse).
      const float d1r = Inverse ? e1i : -e1i;
      const float d1i = Inverse ? -e1r : e1r;
      p[0] = s0r + s1r;
      p[1] = s0i + s1i;
      p[2] = s0r - s1r;
      p[3] = s0i - s1i;
      p[4] = d0r + d1r;
      p[5] = d0i + d1i;
      p[6] = d0r - d1r;
      p[7] = d0i - d1i;
    }
  } else {
    const float ur = a[0], ui = a[1], vr = a[2], vi = a[3];
    a[0] = ur + vr;
    a[1] = ui + vi;
    a[2] = ur - vr;
    a[3] = ui - vi;
  }
  BitReverse(a, m);
}

// Combines the complex FFT of the even/odd samples into the real spectrum (forward)
// or splits the real spectrum back (inverse); bins k and m - k are done together.
template <bool Inverse>
void RealPass(float *a, uint32_t m, const float *c, uint32_t nc, uint32_t stride) {
  for (uint32_t k = 1; k < m / 2; ++k) {
    const uint32_t j = m - k;
    const float wr = 0.5f - c[nc - k * stride];
    const float wi = Inverse ? -c[k * stride] : c[k * stride];
    const float ar = a[2 * k], ai = a[2 * k + 1];
    const float br = a[2 * j], bi = a[2 * j + 1];
    const float dr = ar - br, di = ai + bi;
    const float vr = wr * dr - wi * di;
    const float vi = wr * di + wi * dr;
    a[2 * k] = ar - vr;
    a[2 * k + 1] = ai - vi;
    a[2 * j] = br + vr;
    a[2 * j + 1] = bi - vi;
  }
}

template <bool Simd>
void Transform(uint32_t n, int32_t direction, float *data, RealFFTTables *tables) {
  if (!data || !tables || !IsSupportedLength(n)) return;
  PrepareTables(n, *tables);
  const auto nw = static_cast<uint32_t>(tables->counts[0]);
  const auto nc = static_cast<uint32_t>(tables->counts[1]);
  const float *tw = tables->table;
  const float *c = tables->table + nw;
  const uint32_t m = n / 2;
  const uint32_t tw_stride = 4 * nw / n;
  const uint32_t c_stride = 4 * nc / n;
  if (direction >= 0) {
    ComplexFFT<false, Simd>(data, m, tw, tw_stride);
    RealPass<false>(data, m, c, nc, c_stride);
    const float a0 = data[0], a1 = data[1];
    data[0] = a0 + a1;
    data[1] = a0 - a1;
  } else {
    const float half_difference = 0.5f * (data[0] - data[1]);
    data[1] = half_difference;
    data[0] -= half_difference;
    RealPass<true>(data, m, c, nc, c_stride);
    ComplexFFT<true, Simd>(data, m, tw, tw_stride);
  }
}

}  // namespace

void RealFFTPortable(uint32_t n, int32_t direction, float *data, RealFFTTables *tables) {
  Transform<false>(n, direction, data, tables);
}

void RealFFTSse2(uint32_t n, int32_t direction, float *data, RealFFTTables *tables) {
  Transform<true>(n, direction, data, tables);
}

RealFFTFn RealFFTFor(uint32_t cpu_features) {
  RealFFTFn fft = RealFFTPortable;
#if TAUDIO_HAVE_X86
  if (cpu_features & orv::platform::kCpuSse2) fft = RealFFTSse2;
#else
  (void)cpu_features;
#endif
  return fft;
}

}  // namespace taudio

extern "C" ORV_API void RealFFT(uint32_t n, int32_t direction, float *data, RealFFTTables *tables) noexcept {
  taudio::RealFFTFor(orv::platform::CpuFeatures())(n, direction, data, tables);
}
