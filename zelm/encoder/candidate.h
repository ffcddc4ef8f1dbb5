// What the block analysis produces and the allocation chooses among: codings of one
// block, each with its estimated cost (1/256 bit) and its error (sum of absolute
// differences against the source).
#pragma once

#include <array>
#include <cstdint>
#include <span>

namespace zelm::encoder {

struct Candidate {
  int32_t cost;
  int32_t error;
  uint16_t parameter;
  uint8_t type;  // a block type; for 16x16 areas the sub-block type or kKeepBlocks
};

// Area candidate standing for the four 8x8 blocks keeping their own choices.
inline constexpr uint8_t kKeepBlocks = 15;

// Entries a reduced list keeps at most: 8x8 blocks, 16x16 areas.
inline constexpr uint32_t kMaxBlockEntries = 32;
inline constexpr uint32_t kMaxAreaEntries = 31;

// Everything one block can offer before reduction: skip, fill, pattern, the run
// passes, sixteen intra and sixteen inter quantisers, up to 128 residue truncations,
// motion and raw.
inline constexpr uint32_t kMaxRawEntries = 512;

// A list of candidates with fixed room, so that the analysis allocates nothing.
class CandidateList {
 public:
  void Add(const Candidate &c) {
    if (size_ < kMaxRawEntries) entries_[size_++] = c;
  }
  void Clear() { size_ = 0; }
  uint32_t size() const { return size_; }
  void Resize(uint32_t n) { size_ = n; }
  Candidate &operator[](uint32_t i) { return entries_[i]; }
  const Candidate &operator[](uint32_t i) const { return entries_[i]; }
  std::span<Candidate> span() { return {entries_.data(), size_}; }
  std::span<const Candidate> span() const { return {entries_.data(), size_}; }

 private:
  std::array<Candidate, kMaxRawEntries> entries_;
  uint32_t size_ = 0;
};

// The running price of each kind of coded value in one plane, 1/256 bit.
enum class Cost : uint8_t {
  kBlockType,     // C0
  kSubBlockType,  // C1
  kColour,        // C2
  kPattern,       // C3: the eight pattern bytes of a block
  kMotion,        // C4: an x and a y offset
  kIntraDc,       // C5
  kInterDc,       // C6
  kRunValue,      // C7
};
inline constexpr uint32_t kCostCount = 8;

struct Costs {
  std::array<int32_t, kCostCount> value{};
  int32_t operator[](Cost c) const { return value[static_cast<uint32_t>(c)]; }
  int32_t &operator[](Cost c) { return value[static_cast<uint32_t>(c)]; }
};

// One bit in cost units.
inline constexpr int32_t kBitCost = 256;

}  // namespace zelm::encoder
