// The scan pattern choice sixteen values at a time: each pattern's order and its order
// one step on are gathered from the block by byte shuffles, and psadbw sums the absolute
// differences of neighbours along it and counts the equal ones.
#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>

#include <array>

#include "zelm/encoder/run_coding.h"
#include "zelm/format/scan_tables.h"

namespace zelm::encoder {
namespace {

#define ORV_SSSE3 __attribute__((target("ssse3")))

// For a pattern, sixteen positions at a time, one shuffle per quarter of the block:
// the byte's index in that quarter, or 0x80 (zero) when it lies in another.
using Shuffles = std::array<std::array<std::array<uint8_t, 16>, 4>, 4>;  // [chunk][quarter][byte]

constexpr Shuffles ShufflesFor(const std::array<uint8_t, 64> &order, uint32_t step) {
  Shuffles s{};
  for (uint32_t i = 0; i < 64; ++i) {
    // One step on from the last position is the last position again: a pair of equals.
    const uint8_t p = order[i + step < 64 ? i + step : 63];
    for (uint32_t q = 0; q < 4; ++q) s[i / 16][q][i % 16] = p / 16 == q ? static_cast<uint8_t>(p % 16) : 0x80;
  }
  return s;
}

struct PatternShuffles {
  std::array<Shuffles, kScanPatternCount> here, next;
};
constexpr PatternShuffles kShuffles = [] {
  PatternShuffles t{};
  for (uint32_t p = 0; p < kScanPatternCount; ++p) {
    t.here[p] = ShufflesFor(kScanPatterns[p], 0);
    t.next[p] = ShufflesFor(kScanPatterns[p], 1);
  }
  return t;
}();

ORV_SSSE3 inline __m128i Gather(const __m128i block[4], const std::array<std::array<uint8_t, 16>, 4> &shuffle) {
  __m128i v = _mm_setzero_si128();
  for (uint32_t q = 0; q < 4; ++q)
    v = _mm_or_si128(v, _mm_shuffle_epi8(block[q], _mm_loadu_si128(reinterpret_cast<const __m128i *>(shuffle[q].data()))));
  return v;
}

ORV_SSSE3 inline uint32_t Total(__m128i sums) {
  return static_cast<uint32_t>(_mm_cvtsi128_si32(sums) + _mm_cvtsi128_si32(_mm_srli_si128(sums, 8)));
}

}  // namespace

ORV_SSSE3 uint32_t ChooseScanPatternSsse3(const uint8_t *pixels) {
  __m128i block[4];
  for (uint32_t q = 0; q < 4; ++q) block[q] = _mm_loadu_si128(reinterpret_cast<const __m128i *>(pixels + 16 * q));
  const __m128i ones = _mm_set1_epi8(1), zero = _mm_setzero_si128();
  uint32_t best = 0, best_score = ~0u;
  for (uint32_t p = 0; p < kScanPatternCount; ++p) {
    // Both sums by psadbw: the differences, and the equal pairs as bytes of 1 against 0.
    __m128i differences = _mm_setzero_si128(), equal = _mm_setzero_si128();
    for (uint32_t c = 0; c < 4; ++c) {
      const __m128i here = Gather(block, kShuffles.here[p][c]), next = Gather(block, kShuffles.next[p][c]);
      differences = _mm_add_epi64(differences, _mm_sad_epu8(here, next));
      equal = _mm_add_epi64(equal, _mm_sad_epu8(_mm_and_si128(_mm_cmpeq_epi8(here, next), ones), zero));
    }
    // 63 neighbour pairs and the last position paired with itself.
    const uint32_t score = 1 + Total(differences) + (64 - Total(equal));
    if (score < best_score) best_score = score, best = p;
  }
  return best;
}

}  // namespace zelm::encoder
#endif
