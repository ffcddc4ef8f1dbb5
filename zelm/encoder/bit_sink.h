// The encoder's bit writer: least significant bit first into 32-bit little-endian
// words, through a 64-bit accumulator. Its words keep their capacity between planes,
// so a steady stream of frames allocates nothing.
#pragma once

#include <cstdint>
#include <span>

#include "zelm/encoder/orv_allocator.h"

namespace zelm::encoder {

class BitSink {
 public:
  void Clear() {
    words_.clear();
    acc_ = 0;
    pending_ = 0;
  }
  void Reserve(size_t words) { words_.reserve(words); }

  // n <= 32 bits of value, lowest first; bits of value above n must be 0.
  void Put(uint32_t value, uint32_t n) {
    acc_ |= static_cast<uint64_t>(value) << pending_;
    pending_ += n;
    if (pending_ >= 32) {
      words_.push_back(static_cast<uint32_t>(acc_));
      acc_ >>= 32;
      pending_ -= 32;
    }
  }
  void PutBit(uint32_t bit) { Put(bit & 1, 1); }

  // Appends `bits` bits of a least-significant-bit-first stream of bytes.
  void Append(const uint8_t *bytes, uint64_t bits);
  // Appends bits [begin, end) of another sink's finished words.
  void AppendRange(const BitSink &from, uint64_t begin, uint64_t end);

  // Zero bits up to the next word boundary.
  void PadToWord() {
    if (pending_) Put(0, 32 - pending_);
  }

  uint64_t bit_count() const { return 32ull * words_.size() + pending_; }
  // The finished words (call PadToWord first to include every bit).
  std::span<const uint32_t> words() const { return words_; }
  // Bit i of the stream so far.
  uint32_t Bit(uint64_t i) const {
    return i / 32 < words_.size() ? (words_[i / 32] >> (i % 32)) & 1 : static_cast<uint32_t>(acc_ >> (i % 32)) & 1;
  }

 private:
  OrvVector<uint32_t> words_;
  uint64_t acc_ = 0;
  uint32_t pending_ = 0;
};

}  // namespace zelm::encoder
