// Reducing a block's candidates to the few worth allocating over, in ascending cost
// and descending error.
#pragma once

#include <cstdint>

#include "zelm/encoder/candidate.h"

namespace zelm::encoder {

// The lower convex hull from the cheapest entry (the smaller error on ties) to the
// least erroneous one: at each step the entry with the largest error decrease per
// cost increase (the smaller cost increase on ties). Returns false, keeping what it
// found, when the walk cannot reach the least erroneous entry.
bool ReduceToHull(CandidateList &list);

// From the cheapest entry (lower error on ties), each next the cheapest of those that
// cost more and err less (lower error on ties), until an error of 0.
void ReduceToStaircase(CandidateList &list);

// At most `keep` entries: the first, the last and those at floor(k (n - 1) / (keep - 1)).
void Thin(CandidateList &list, uint32_t keep);

// The hull (reporting a failed walk in a message box) and then at most 32 entries.
void ReduceBlockList(CandidateList &list);

}  // namespace zelm::encoder
