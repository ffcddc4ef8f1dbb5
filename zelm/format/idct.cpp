// The inverse transform. Every sum and product wraps at 32 bits (unsigned arithmetic)
// and the shifts are arithmetic, as in the registers the format was made for.
#include "zelm/format/idct.h"

namespace zelm {
namespace {

inline uint32_t Mul(uint32_t a, uint32_t b) { return a * b; }
// Casting to signed makes the shift copy the sign bit, so results round towards minus infinity: -1
// >> 11 stays -1, while 2047 >> 11 is 0.
inline uint32_t Sar(uint32_t v, int n) { return static_cast<uint32_t>(static_cast<int32_t>(v) >> n); }

// The 1-D transform of s0..s7 (stride apart) into o0..o7 (same stride).
inline void Transform(const uint32_t *s, int in_stride, uint32_t *o, int out_stride) {
  // All eight inputs are read before the first output is written.
  const uint32_t s0 = s[0], s1 = s[in_stride], s2 = s[2 * in_stride], s3 = s[3 * in_stride];
  const uint32_t s4 = s[4 * in_stride], s5 = s[5 * in_stride], s6 = s[6 * in_stride], s7 = s[7 * in_stride];
  const uint32_t e = s0 + s2 + s4 + s6;
  const uint32_t odd = s1 + s3 + s5 + s7;
  const uint32_t a = Sar(Mul(s1 + s5 - s3 - s7, 3784), 11);
  const uint32_t b = Sar(Mul(s2 - s6, 2896), 11) - s2 - s6;
  const uint32_t d = s0 - s4;
  const uint32_t h = s0 + s4 - s2 - s6;
  // w feeds u and u feeds z, so this order is fixed. Each product is shifted on its own;
  // regrouping terms across a shift would change low bits and break the match with the AVX2
  // version.
  const uint32_t w = Sar(Mul(s3 - s5, 5352), 11) + a - odd;
  const uint32_t u = Sar(Mul(s1 + s7 - s3 - s5, 2896), 11) - w;
  const uint32_t z = u + Sar(Mul(s1 - s7, 2217), 11) - a;
  o[0] = e + odd;
  o[7 * out_stride] = e - odd;
  o[out_stride] = w + b + d;
  o[6 * out_stride] = b + d - w;
  o[2 * out_stride] = u + d - b;
  o[5 * out_stride] = d - b - u;
  o[4 * out_stride] = z + h;
  o[3 * out_stride] = h - z;
}

}  // namespace

void InverseTransform(const Coefficients &coef, const std::array<int32_t, 64> &factors, BlockValues &out) {
  uint32_t cols[64];
  for (int v = 0; v < 8; ++v) {
    uint32_t s[8];
    uint32_t ac = 0;
    for (int u = 0; u < 8; ++u) {
      // Small negatives survive the shift: coefficient -1 with factor 16 gives -1, but +1 gives 0.
      s[u] = Sar(Mul(static_cast<uint32_t>(coef[8 * u + v]), static_cast<uint32_t>(factors[8 * u + v])), 11);
      if (u) ac |= s[u];
    }
    // With s[1..7] zero, Transform would put s[0] in all eight outputs, so the shortcut changes no
    // value.
    if (ac == 0) {
      for (int u = 0; u < 8; ++u) cols[8 * u + v] = s[0];
    } else {
      Transform(s, 1, cols + v, 8);
    }
  }
  for (int u = 0; u < 8; ++u) {
    uint32_t row[8];
    Transform(cols + 8 * u, 1, row, 1);
    // Adding 127 rounds to nearest with exact halves going down: 128 gives 0, 129 gives 1, -128
    // gives -1.
    for (int v = 0; v < 8; ++v) out[8 * u + v] = static_cast<int32_t>(Sar(row[v] + 127, 8));
  }
}

// No clamping: 256 is stored as 0 and -1 as 255.
void PutBlock(const BlockValues &v, uint8_t *dst, int32_t pitch) {
  for (int r = 0; r < 8; ++r, dst += pitch)
    for (int c = 0; c < 8; ++c) dst[c] = static_cast<uint8_t>(v[8 * r + c]);
}

// dst must already hold the prediction. Sums wrap as well: 250 + 10 stores 4.
void AddBlock(const BlockValues &v, uint8_t *dst, int32_t pitch) {
  for (int r = 0; r < 8; ++r, dst += pitch)
    for (int c = 0; c < 8; ++c) dst[c] = static_cast<uint8_t>(dst[c] + v[8 * r + c]);
}

void TransformPut(const Coefficients &coef, const std::array<int32_t, 64> &factors, uint8_t *dst, int32_t pitch) {
  BlockValues v;
  InverseTransform(coef, factors, v);
  PutBlock(v, dst, pitch);
}

void TransformAdd(const Coefficients &coef, const std::array<int32_t, 64> &factors, uint8_t *dst, int32_t pitch) {
  BlockValues v;
  InverseTransform(coef, factors, v);
  AddBlock(v, dst, pitch);
}

}  // namespace zelm
