// Reads fields least-significant bit first from 32-bit little-endian words, fetching
// a word only when the next field needs bits from it, so the words consumed end
// exactly where the frame's last field does. The caller guarantees that the words
// are there (the decoder pads short input); the reader itself checks nothing.
#pragma once

#include <cstdint>
#include <cstring>

namespace taudio {

class BitReader {
 public:
  explicit BitReader(const uint8_t *words) : start_(words), next_(words) {}

  // width 1..32
  uint32_t Read(uint32_t width) {
    if (count_ < width) {
      acc_ |= static_cast<uint64_t>(LoadWord()) << count_;
      count_ += 32;
    }
    const auto value = static_cast<uint32_t>(acc_ & ((uint64_t{1} << width) - 1));
    acc_ >>= width;
    count_ -= width;
    return value;
  }

  uint32_t WordsRead() const { return static_cast<uint32_t>((next_ - start_) / 4); }

 private:
  uint32_t LoadWord() {
    const uint8_t *p = next_;
    next_ += 4;
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
           static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
  }

  const uint8_t *start_;
  const uint8_t *next_;
  uint64_t acc_ = 0;
  uint32_t count_ = 0;
};

}  // namespace taudio
