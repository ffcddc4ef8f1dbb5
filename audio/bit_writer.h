// Writes fields least-significant bit first into 32-bit little-endian words; the
// counterpart of BitReader. Writing stops (and Overflowed() says so) at the end of
// the area, so a miscount can never write past it.
#pragma once

#include <cstdint>
#include <span>

namespace taudio {

class BitWriter {
 public:
  explicit BitWriter(std::span<uint8_t> area) : area_(area) {}

  // width 0..32; value has no bits at or above width.
  void Write(uint32_t value, uint32_t width) {
    acc_ |= static_cast<uint64_t>(value) << count_;
    count_ += width;
    if (count_ >= 32) {
      StoreWord(static_cast<uint32_t>(acc_));
      acc_ >>= 32;
      count_ -= 32;
    }
  }

  // Fills with zero bits to the next word boundary; returns the bytes written.
  uint32_t Finish() {
    if (count_ > 0) {
      StoreWord(static_cast<uint32_t>(acc_));
      acc_ = 0;
      count_ = 0;
    }
    return used_;
  }

  bool Overflowed() const { return overflowed_; }

 private:
  void StoreWord(uint32_t word) {
    if (used_ + 4 > area_.size()) {
      overflowed_ = true;
      return;
    }
    uint8_t *p = area_.data() + used_;
    p[0] = static_cast<uint8_t>(word);
    p[1] = static_cast<uint8_t>(word >> 8);
    p[2] = static_cast<uint8_t>(word >> 16);
    p[3] = static_cast<uint8_t>(word >> 24);
    used_ += 4;
  }

  std::span<uint8_t> area_;
  uint64_t acc_ = 0;
  uint32_t count_ = 0;
  uint32_t used_ = 0;
  bool overflowed_ = false;
};

}  // namespace taudio
