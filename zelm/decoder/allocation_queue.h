// Arrays of one record gathered into a single block: each request is rounded up to 16
// bytes and followed by a gap of a multiple of 32 bytes that depends on where it
// falls, so that consecutive arrays start at different offsets within 1 KB and do not
// fight over the same cache sets.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace zelm::decoder {

class AllocationQueue {
 public:
  // The record comes first, at offset 0.
  explicit AllocationQueue(size_t record_bytes) : total_((record_bytes + 31) & ~size_t{31}) {}

  // Queues an array; returns its offset in the block.
  size_t Add(size_t bytes) {
    const size_t offset = total_;
    const size_t rounded = (bytes + 15) & ~size_t{15};
    const size_t gap = 32 * ((total_ / 32 - (bytes + 15) / 32 + 1) & 31);
    total_ += rounded + gap;
    return offset;
  }
  size_t total() const { return total_; }

 private:
  size_t total_;
};

}  // namespace zelm::decoder
