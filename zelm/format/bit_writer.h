// Least-significant-bit-first writer producing whole 32-bit little-endian words, the
// counterpart of BitReader for whoever writes plane packets.
#pragma once

#include <cstdint>
#include <vector>

namespace zelm {

class BitWriter {
 public:
  // n <= 32 bits of value, lowest first.
  void Put(uint32_t value, unsigned n) {
    for (unsigned i = 0; i < n; ++i) PutBit((value >> i) & 1);
  }
  void PutBit(uint32_t bit) {
    if (bits_ % 8 == 0) bytes_.push_back(0);
    if (bit) bytes_.back() |= static_cast<uint8_t>(1u << (bits_ % 8));
    ++bits_;
  }
  // Zero bits up to the end of the current 32-bit word.
  void PadToWord() {
    while (bits_ % 32) PutBit(0);
  }
  void Append(const BitWriter &other) {
    for (uint64_t i = 0; i < other.bits_; ++i) PutBit((other.bytes_[i / 8] >> (i % 8)) & 1);
  }

  // Empties the writer, keeping its memory for the next use.
  void Clear() {
    bytes_.clear();
    bits_ = 0;
  }

  uint64_t bit_count() const { return bits_; }
  const std::vector<uint8_t> &bytes() const { return bytes_; }

 private:
  std::vector<uint8_t> bytes_;
  uint64_t bits_ = 0;
};

}  // namespace zelm
