// Writing decoded 4x4 blocks into the target: 8-bit indices or 16-bit pixels, each
// coded row on one line or on two (doubled). The portable writers use plain stores;
// the SIMD writers build whole blocks in vector registers. Both write the same bytes.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#define VEXOR_HAVE_SSE2 1
#endif

namespace vexor {

// Byte j of entry n is 0xFF when bit j of n is set: selects c1 over c0 in a row.
inline constexpr std::array<uint32_t, 16> kNibbleSelect = [] {
  std::array<uint32_t, 16> t{};
  for (uint32_t n = 0; n < 16; ++n) {
    for (uint32_t j = 0; j < 4; ++j) {
      if (n & (1u << j)) t[n] |= 0xFFu << (8 * j);
    }
  }
  return t;
}();

// Where the rows of one block go.
template <bool kDoubled>
struct Lines {
  ptrdiff_t row_step;  // between coded rows
  ptrdiff_t dup_step;  // doubled: to the second line of a row

  template <typename T>
  inline void Store(uint8_t *block, int row, T value) const {
    uint8_t *line = block + row * row_step;
    std::memcpy(line, &value, sizeof value);
    if constexpr (kDoubled) std::memcpy(line + dup_step, &value, sizeof value);
  }
};

// Four 8-bit pixels as one word, pixel 0 in the low byte.
inline uint32_t Row8(uint32_t p0, uint32_t p1, uint32_t p2, uint32_t p3) {
  return p0 | p1 << 8 | p2 << 16 | p3 << 24;
}

// Four 16-bit pixels from a row word of indices.
inline uint64_t Row16(uint32_t row, const uint16_t *table) {
  return static_cast<uint64_t>(table[row & 0xFF]) |
         static_cast<uint64_t>(table[(row >> 8) & 0xFF]) << 16 |
         static_cast<uint64_t>(table[(row >> 16) & 0xFF]) << 32 |
         static_cast<uint64_t>(table[row >> 24]) << 48;
}

// Stores one row given as four 8-bit indices.
template <typename Px, bool kDoubled>
inline void StoreRow(const Lines<kDoubled> &l, uint8_t *block, int row, uint32_t indices,
                     const uint16_t *table) {
  if constexpr (sizeof(Px) == 1) {
    l.Store(block, row, indices);
  } else {
    l.Store(block, row, Row16(indices, table));
  }
}

// A two-colour block: bit k of the mask picks c1 for pixel k (row k / 4).
template <typename Px, bool kDoubled, bool kSimd>
inline void TwoColorBlock(const Lines<kDoubled> &l, uint8_t *block, uint32_t pair, uint32_t mask,
                          const uint16_t *table) {
#if VEXOR_HAVE_SSE2
  if constexpr (kSimd) {
    if constexpr (sizeof(Px) == 1) {
      const __m128i bits = _mm_set_epi8(-128, 64, 32, 16, 8, 4, 2, 1, -128, 64, 32, 16, 8, 4, 2, 1);
      __m128i m = _mm_unpacklo_epi64(_mm_set1_epi8(static_cast<char>(mask & 0xFF)),
                                     _mm_set1_epi8(static_cast<char>(mask >> 8)));
      __m128i sel = _mm_cmpeq_epi8(_mm_and_si128(m, bits), bits);
      __m128i c0 = _mm_set1_epi8(static_cast<char>(pair & 0xFF));
      __m128i c1 = _mm_set1_epi8(static_cast<char>(pair >> 8));
      __m128i px = _mm_or_si128(_mm_andnot_si128(sel, c0), _mm_and_si128(sel, c1));
      l.Store(block, 0, static_cast<uint32_t>(_mm_cvtsi128_si32(px)));
      l.Store(block, 1, static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_srli_si128(px, 4))));
      l.Store(block, 2, static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_srli_si128(px, 8))));
      l.Store(block, 3, static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_srli_si128(px, 12))));
    } else {
      const __m128i bits_lo = _mm_set_epi16(128, 64, 32, 16, 8, 4, 2, 1);
      const __m128i bits_hi = _mm_set_epi16(-32768, 16384, 8192, 4096, 2048, 1024, 512, 256);
      __m128i m = _mm_set1_epi16(static_cast<short>(mask));
      __m128i sel_lo = _mm_cmpeq_epi16(_mm_and_si128(m, bits_lo), bits_lo);
      __m128i sel_hi = _mm_cmpeq_epi16(_mm_and_si128(m, bits_hi), bits_hi);
      __m128i c0 = _mm_set1_epi16(static_cast<short>(table[pair & 0xFF]));
      __m128i c1 = _mm_set1_epi16(static_cast<short>(table[pair >> 8]));
      __m128i lo = _mm_or_si128(_mm_andnot_si128(sel_lo, c0), _mm_and_si128(sel_lo, c1));
      __m128i hi = _mm_or_si128(_mm_andnot_si128(sel_hi, c0), _mm_and_si128(sel_hi, c1));
      auto low64 = [](__m128i v) {
        uint64_t x;
        _mm_storel_epi64(reinterpret_cast<__m128i *>(&x), v);
        return x;
      };
      l.Store(block, 0, low64(lo));
      l.Store(block, 1, low64(_mm_srli_si128(lo, 8)));
      l.Store(block, 2, low64(hi));
      l.Store(block, 3, low64(_mm_srli_si128(hi, 8)));
    }
    return;
  }
#endif
  uint32_t c0 = (pair & 0xFF) * 0x01010101u;
  uint32_t diff = c0 ^ ((pair >> 8) * 0x01010101u);
  for (int row = 0; row < 4; ++row) {
    uint32_t r = c0 ^ (diff & kNibbleSelect[(mask >> (4 * row)) & 0xF]);
    StoreRow<Px, kDoubled>(l, block, row, r, table);
  }
}

// Fills `count` consecutive blocks of one block row with one colour.
template <typename Px, bool kDoubled, bool kSimd>
inline void SolidBlocks(const Lines<kDoubled> &l, uint8_t *block, uint32_t count, uint32_t color,
                        const uint16_t *table) {
  const int lines = kDoubled ? 8 : 4;
  auto line_at = [&](int k) {
    if constexpr (kDoubled) return block + (k / 2) * l.row_step + (k % 2) * l.dup_step;
    else return block + k * l.row_step;
  };
#if VEXOR_HAVE_SSE2
  if constexpr (kSimd) {
    __m128i v = sizeof(Px) == 1 ? _mm_set1_epi8(static_cast<char>(color))
                                : _mm_set1_epi16(static_cast<short>(table[color]));
    size_t bytes = static_cast<size_t>(count) * 4 * sizeof(Px);
    for (int k = 0; k < lines; ++k) {
      uint8_t *p = line_at(k);
      size_t i = 0;
      for (; i + 16 <= bytes; i += 16) _mm_storeu_si128(reinterpret_cast<__m128i *>(p + i), v);
      if (i + 8 <= bytes) {
        _mm_storel_epi64(reinterpret_cast<__m128i *>(p + i), v);
        i += 8;
      }
      if (i < bytes) {
        uint32_t w = static_cast<uint32_t>(_mm_cvtsi128_si32(v));
        std::memcpy(p + i, &w, 4);
      }
    }
    return;
  }
#endif
  uint32_t r = color * 0x01010101u;
  for (uint32_t b = 0; b < count; ++b) {
    uint8_t *dst = block + static_cast<size_t>(b) * 4 * sizeof(Px);
    for (int row = 0; row < 4; ++row) StoreRow<Px, kDoubled>(l, dst, row, r, table);
  }
}

}  // namespace vexor
