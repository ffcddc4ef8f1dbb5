// The forward transform. Sums and products wrap at 32 bits (unsigned arithmetic) and
// shifts are arithmetic, so that every block transforms to the same values on any
// machine.
#include "zelm/encoder/forward_transform.h"

namespace zelm::encoder {
namespace {

inline uint32_t Sar(uint32_t v, int n) { return static_cast<uint32_t>(static_cast<int32_t>(v) >> n); }

// The 1-D transform of x0..x7 (stride apart) into y0..y7 (same stride).
inline void Transform(const uint32_t *x, uint32_t *y, int stride) {
  const uint32_t x0 = x[0], x1 = x[stride], x2 = x[2 * stride], x3 = x[3 * stride];
  const uint32_t x4 = x[4 * stride], x5 = x[5 * stride], x6 = x[6 * stride], x7 = x[7 * stride];
  const uint32_t s07 = x0 + x7, s16 = x1 + x6, s25 = x2 + x5, s34 = x3 + x4;
  const uint32_t d07 = x0 - x7, d16 = x1 - x6, d25 = x2 - x5, d34 = x3 - x4;
  y[0] = s07 + s16 + s25 + s34;
  y[4 * stride] = s07 + s34 - s16 - s25;
  const uint32_t e = Sar((s07 + s16 - s25 - s34) * 1448u, 11);
  y[2 * stride] = (s07 - s34) + e;
  y[6 * stride] = (s07 - s34) - e;
  const uint32_t r = Sar((d25 + d16) * 1448u, 11);
  const uint32_t l = d25 + d34;
  const uint32_t t = Sar((l - d16 - d07) * 784u, 11);
  const uint32_t l2 = t + Sar(l * 1108u, 11);
  y[5 * stride] = d07 + l2 - r;
  y[3 * stride] = d07 - r - l2;
  const uint32_t t2 = t + Sar((d16 + d07) * 2676u, 11);
  y[stride] = d07 + r + t2;
  y[7 * stride] = d07 + r - t2;
}

}  // namespace

void ForwardTransform(const BlockSamples &in, BlockSamples &out) {
  uint32_t rows[64];
  for (int u = 0; u < 8; ++u) {
    uint32_t x[8];
    for (int v = 0; v < 8; ++v) x[v] = static_cast<uint32_t>(in[8 * u + v]) * 256u;
    Transform(x, rows + 8 * u, 1);
  }
  uint32_t cols[64];
  for (int v = 0; v < 8; ++v) Transform(rows + v, cols + v, 8);
  for (int p = 0; p < 64; ++p) out[p] = static_cast<int32_t>(cols[p]);
}

bool Quantise(const BlockSamples &transformed, const std::array<int64_t, 64> &k, Coefficients &coef) {
  uint32_t ac = 0;
  for (int p = 0; p < 64; ++p) {
    const int64_t q = (int64_t{transformed[p]} * k[p] + kQuantRounding) >> kQuantShift;
    coef[p] = static_cast<int16_t>(static_cast<uint16_t>(static_cast<uint64_t>(q)));
    if (p) ac |= static_cast<uint32_t>(coef[p]);
  }
  return ac != 0;
}

}  // namespace zelm::encoder
