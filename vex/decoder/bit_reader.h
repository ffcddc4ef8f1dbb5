// Least-significant-bit-first reader over one bounded byte range.
//
// Bits past the end of the range read as zero and nothing past it is ever loaded, so
// callers need no padding. Consumption past the end is not checked per bit: callers
// ask Overrun() at their own edges (per block run, per tree) and stop there.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/endian.h"

namespace vexor {

// A 64-bit buffer refilled eight bytes at a time. The same reader serves every
// path: the CPU switch changes how blocks are written, never how bits are read.
class BitReader {
 public:
  BitReader() = default;
  BitReader(const uint8_t *data, size_t size) { Start(data, size); }

  void Start(const uint8_t *data, size_t size) {
    start_ = p_ = data;
    end_ = data + size;
    buf_ = 0;
    count_ = 0;
    virtual_bytes_ = 0;
  }

  // At least n (<= 32) bits buffered.
  inline void Ensure(unsigned n) {
    if (count_ < n) Refill();
  }
  inline uint32_t Peek() const { return static_cast<uint32_t>(buf_); }
  inline void Skip(unsigned n) {
    buf_ >>= n;
    count_ -= n;
  }
  inline uint32_t Bit() {
    Ensure(1);
    uint32_t b = static_cast<uint32_t>(buf_ & 1);
    Skip(1);
    return b;
  }
  // n <= 16 bits, least significant first.
  uint32_t Bits(unsigned n) {
    Ensure(n);
    uint32_t v = static_cast<uint32_t>(buf_) & ((1u << n) - 1);
    Skip(n);
    return v;
  }

  // Bits consumed since the start.
  uint64_t Consumed() const {
    return (static_cast<uint64_t>(p_ - start_) + virtual_bytes_) * 8 - count_;
  }
  // True once more bits were consumed than the range holds.
  bool Overrun() const { return Consumed() > static_cast<uint64_t>(end_ - start_) * 8; }
  // True when every real bit has been consumed and the buffer holds only zero fill.
  bool Exhausted() const { return p_ == end_ && Overrun(); }

 private:
  void Refill() {
    unsigned n = (63 - count_) >> 3;
    if (static_cast<size_t>(end_ - p_) >= 8) [[likely]] {
      buf_ |= orv::platform::LoadLe64(p_) << count_;
      p_ += n;
    } else {
      size_t avail = static_cast<size_t>(end_ - p_);
      size_t take = avail < n ? avail : n;
      uint64_t v = 0;
      for (size_t i = 0; i < take; ++i) v |= static_cast<uint64_t>(p_[i]) << (8 * i);
      buf_ |= v << count_;
      p_ += take;
      virtual_bytes_ += n - take;
    }
    count_ += n * 8;
  }

  const uint8_t *start_ = nullptr;
  const uint8_t *p_ = nullptr;
  const uint8_t *end_ = nullptr;
  uint64_t buf_ = 0;
  unsigned count_ = 0;
  uint64_t virtual_bytes_ = 0;
};

}  // namespace vexor
