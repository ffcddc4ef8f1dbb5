// Candidate lists as the analysis builds them before reduction, and the prices of
// the coded values that make up a candidate's cost.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "zelm/encoder/block_record.h"

namespace zelm::encoder {

// Builds a candidate from the analysis' signed arithmetic (costs and errors are never
// negative).
constexpr Candidate MakeCandidate(int32_t cost, int32_t error, uint32_t parameter, BlockType type) {
  return {static_cast<uint32_t>(cost), static_cast<uint32_t>(error), static_cast<uint16_t>(parameter),
          static_cast<uint8_t>(type)};
}

// The chosen entry of a block's record.
inline void Choose(BlockRecord &record, uint8_t index) {
  record.chosen_index = index;
  const Candidate &c = record.candidates[index];
  record.type = c.type, record.parameter = c.parameter, record.cost = c.cost, record.error = c.error;
}
inline Candidate ChoiceOf(const BlockRecord &r) { return {r.cost, r.error, r.parameter, r.type}; }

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
