// The list that orders the coding of transform coefficients and residue values by bit
// plane. Entries stand for ever smaller sets of coefficients (numbered in coefficient
// order): a span of twenty, a quad of sixteen, a group of four, a single one. The
// reader and the writer walk it the same way; a coder supplies the bits.
#pragma once

#include <array>
#include <cstdint>
#include <initializer_list>

#include "zelm/format/bit_reader.h"
#include "zelm/format/idct.h"

namespace zelm {

enum class EntryMode : uint8_t {
  kSpan = 0,    // index .. index + 19: on a 1, do the first group and become a quad
  kQuad = 1,    // index .. index + 15: on a 1, become a group and append three more
  kGroup = 2,   // index .. index + 3: on a 1, do the group and die
  kSingle = 3,  // index: on a 1, its value
};

struct ListEntry {
  uint8_t index;
  EntryMode mode;
};

// How many coefficients an entry of each mode stands for.
inline constexpr std::array<uint32_t, 4> kEntrySpan{20, 16, 4, 1};

class CoefficientList {
 public:
  // Transform blocks start with three spans and the three singles 1, 2, 3; residue
  // blocks with the three spans and the group 0..3.
  void StartTransform() {
    Start({{4, EntryMode::kSpan}, {24, EntryMode::kSpan}, {44, EntryMode::kSpan}, {1, EntryMode::kSingle},
           {2, EntryMode::kSingle}, {3, EntryMode::kSingle}});
  }
  void StartResidue() {
    Start({{4, EntryMode::kSpan}, {24, EntryMode::kSpan}, {44, EntryMode::kSpan}, {0, EntryMode::kGroup}});
  }

  // One walk at one bit plane: every entry from the first to the last, including those
  // appended meanwhile but not those prepended meanwhile. The coder's Value returns
  // false to stop at once; the walk then returns false too. Entries that die are
  // dropped as the walk passes them (the live ones keep their order), so later walks
  // never step over them.
  template <typename Coder>
  bool Walk(Coder &coder) {
    uint32_t kept = head_;
    for (uint32_t i = head_; i < tail_; ++i) {
      const ListEntry e = entries_[i];
      if (!coder.Significant(e)) {
        entries_[kept++] = e;
        continue;
      }
      const uint8_t index = e.index;
      switch (e.mode) {
        case EntryMode::kSpan:
          entries_[kept++] = {static_cast<uint8_t>(index + 4), EntryMode::kQuad};
          if (!Group(coder, index)) return false;
          break;
        case EntryMode::kQuad:
          entries_[kept++] = {index, EntryMode::kGroup};
          for (uint8_t k = 1; k <= 3; ++k) entries_[tail_++] = {static_cast<uint8_t>(index + 4 * k), EntryMode::kGroup};
          break;
        case EntryMode::kGroup:
          if (!Group(coder, index)) return false;
          break;
        case EntryMode::kSingle:
          if (!coder.Value(index)) return false;
          break;
      }
    }
    tail_ = kept;
    return true;
  }

 private:
  // The decoder's transform reader walks the same entries its own way (see there).
  friend uint32_t ReadCoefficients(BitReader &in, Coefficients &coef);

  // Room for every coefficient prepended once in front and every append behind.
  static constexpr uint32_t kFront = 72;
  static constexpr uint32_t kCapacity = kFront + 32;

  void Start(std::initializer_list<ListEntry> initial) {
    head_ = tail_ = kFront;
    for (const ListEntry &e : initial) entries_[tail_++] = e;
  }

  // Four coefficients: a 1 puts one back for a later plane, a 0 reads its value now.
  // Prepending stays clear of the walk's kept entries: they start at the old head.
  template <typename Coder>
  bool Group(Coder &coder, uint8_t index) {
    for (uint8_t c = index; c < index + 4; ++c) {
      if (coder.Defer(c)) {
        entries_[--head_] = {c, EntryMode::kSingle};
      } else if (!coder.Value(c)) {
        return false;
      }
    }
    return true;
  }

  std::array<ListEntry, kCapacity> entries_;
  uint32_t head_ = kFront;
  uint32_t tail_ = kFront;
};

}  // namespace zelm
