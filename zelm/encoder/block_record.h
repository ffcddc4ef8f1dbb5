// What the analysis decides for one 8x8 block and what the plane writer reads: the
// block's candidate codings and the one chosen. Costs are in 1/256 bit, errors are sums
// of absolute differences against the source.
#pragma once

#include <array>
#include <cstdint>

#include "zelm/format/bitstream.h"

namespace zelm::encoder {

// One possible coding of a block (or of a 16x16 area, whose type is then the
// sub-block type; type 15 there keeps the four 8x8 choices).
struct Candidate {
  uint32_t cost = 0;
  uint32_t error = 0;
  uint16_t parameter = 0;  // meaning by type: colours, quantiser, pattern and tolerance...
  uint8_t type = 0;
};

inline constexpr uint32_t kMaxBlockCandidates = 32;
inline constexpr uint32_t kMaxAreaCandidates = 31;
inline constexpr uint8_t kKeepFourBlocks = 15;

struct BlockRecord {
  int8_t dx = 0, dy = 0;  // motion offsets found by the search
  uint8_t candidate_count = 0;
  uint8_t chosen_index = 0;
  std::array<Candidate, kMaxBlockCandidates> candidates{};
  // The coding the writer emits.
  uint8_t type = static_cast<uint8_t>(BlockType::kRaw);  // until the analysis chooses
  uint16_t parameter = 0;
  uint32_t cost = 0;
  uint32_t error = 0;
};

// A 16x16 area's scaled codings.
struct AreaRecord {
  uint8_t candidate_count = 0;
  std::array<Candidate, kMaxAreaCandidates> candidates{};
};

}  // namespace zelm::encoder
