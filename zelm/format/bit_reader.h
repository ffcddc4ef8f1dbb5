// Least-significant-bit-first reader over one plane packet (32-bit little-endian words
// read from their bit 0, which is the same as bytes read from their bit 0).
//
// Bits past the end read as zero and nothing past the end is loaded, so a packet that
// ends early costs no check per bit; the decoder asks Overrun() at its edges (per
// chunk, per block row) and stops there.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>

namespace zelm {

class BitReader {
 public:
  BitReader() = default;
  explicit BitReader(std::span<const uint8_t> data) { Start(data); }

  void Start(std::span<const uint8_t> data) {
    start_ = p_ = data.data();
    end_ = data.data() + data.size();
    buf_ = 0;
    count_ = 0;
    virtual_bytes_ = 0;
  }

  // The next n (<= 32) bits, without consuming them.
  inline uint32_t Peek(unsigned n) {
    if (count_ < n) Refill();
    return static_cast<uint32_t>(buf_) & static_cast<uint32_t>((1ull << n) - 1);
  }
  // At least n (<= 56) bits from bit 0 up, unmasked: the bits above them are the
  // stream's next ones or zero. For decoding several fields from one look.
  inline uint64_t Window(unsigned n) {
    if (count_ < n) Refill();
    return buf_;
  }
  inline void Skip(unsigned n) {
    buf_ >>= n;
    count_ -= n;
  }
  // n <= 32 bits, the first bit read lowest.
  inline uint32_t Bits(unsigned n) {
    const uint32_t v = Peek(n);
    Skip(n);
    return v;
  }
  inline uint32_t Bit() { return Bits(1); }

  uint64_t ConsumedBits() const {
    return (static_cast<uint64_t>(p_ - start_) + virtual_bytes_) * 8 - count_;
  }
  // Bytes of whole 32-bit words that the bits consumed so far touch.
  uint64_t ConsumedWordBytes() const { return (ConsumedBits() + 31) / 32 * 4; }
  // True once more bits were consumed than the packet holds.
  bool Overrun() const { return ConsumedBits() > static_cast<uint64_t>(end_ - start_) * 8; }

 private:
  void Refill() {
    const unsigned n = (63 - count_) >> 3;
    uint64_t v = 0;
    const size_t avail = static_cast<size_t>(end_ - p_);
    if (avail >= 8) [[likely]] {
      std::memcpy(&v, p_, 8);
      p_ += n;
    } else {
      const size_t take = avail < n ? avail : n;
      if (take) std::memcpy(&v, p_, take);
      p_ += take;
      virtual_bytes_ += n - take;
    }
    // Only the n new bytes count; the rest of v is loaded again next time.
    v &= n == 8 ? ~0ull : (1ull << (8 * n)) - 1;
    buf_ |= v << count_;
    count_ += n * 8;
  }

  const uint8_t *start_ = nullptr;
  const uint8_t *p_ = nullptr;
  const uint8_t *end_ = nullptr;
  uint64_t buf_ = 0;
  unsigned count_ = 0;
  uint64_t virtual_bytes_ = 0;
};

}  // namespace zelm
