#include "audio/frame_reader.h"

#include <algorithm>

#include "audio/decoder_state.h"

namespace taudio {

namespace {

// Coefficient groups from index 2 to N: each entry a run flag (and run index), a
// width and, for a non-zero width, a magnitude and a sign bit per non-zero value.
void ReadGroups(BitReader &r, int16_t *q, uint32_t n) {
  uint32_t i = 2;
  while (i < n) {
    uint32_t span = kGroupCoefficients;
    if (r.Read(kRunFlagBits)) span *= kRunLengthGroups[r.Read(kRunIndexBits)];
    const uint32_t end = std::min(i + span, n);
    const uint32_t width = r.Read(kWidthBits);
    if (width == 0) {
      std::fill(q + i, q + end, int16_t{0});
    } else {
      for (; i < end; ++i) {
        auto v = static_cast<int16_t>(r.Read(width));
        if (v != 0 && r.Read(kSignBits)) v = static_cast<int16_t>(-v);
        q[i] = v;
      }
    }
    i = end;
  }
}

}  // namespace

uint32_t ReadFrame(TADecoder &d, const uint8_t *words) {
  BitReader r(words);
  d.c0 = r.Read(kPackedFloatBits);
  d.c1 = r.Read(kPackedFloatBits);
  for (uint32_t j = 0; j < d.params.band_count; ++j) d.band_steps[j] = d.steps_by_index[r.Read(kStepIndexBits)];
  ReadGroups(r, d.quantised.data(), d.params.frame_length);
  return r.WordsRead();
}

}  // namespace taudio
