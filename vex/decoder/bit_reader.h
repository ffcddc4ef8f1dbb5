// Least-significant-bit-first reader over one bounded byte range.
//
// Bits past the end of the range read as zero and nothing past it is ever loaded, so
// callers need no padding. Consumption past the end is not checked per bit: callers
// ask Overrun() at their own edges (per block run, per tree) and stop there.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace vexor {

// kWide: a 64-bit buffer refilled eight bytes at a time (the fast path); otherwise a
// buffer refilled sixteen bits at a time. Both give the same bits.
template <bool kWide>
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
    if constexpr (kWide) {
      if (count_ < n) Refill();
    } else {
      while (count_ < n) Refill16();
    }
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
      uint64_t v;
      std::memcpy(&v, p_, 8);
      buf_ |= v << count_;
      p_ += n;
    } else {
      size_t avail = static_cast<size_t>(end_ - p_);
      size_t take = avail < n ? avail : n;
      uint64_t v = 0;
      std::memcpy(&v, p_, take);
      buf_ |= v << count_;
      p_ += take;
      virtual_bytes_ += n - take;
    }
    count_ += n * 8;
  }
  void Refill16() {
    uint32_t v = 0;
    size_t avail = static_cast<size_t>(end_ - p_);
    if (avail >= 2) [[likely]] {
      v = static_cast<uint32_t>(p_[0]) | static_cast<uint32_t>(p_[1]) << 8;
      p_ += 2;
    } else {
      if (avail == 1) v = *p_++;
      virtual_bytes_ += 2 - avail;
    }
    buf_ |= static_cast<uint64_t>(v) << count_;
    count_ += 16;
  }

  const uint8_t *start_ = nullptr;
  const uint8_t *p_ = nullptr;
  const uint8_t *end_ = nullptr;
  uint64_t buf_ = 0;
  unsigned count_ = 0;
  uint64_t virtual_bytes_ = 0;
};

}  // namespace vexor
