/*
 * Copies bit runs into a sink from packed bytes or from another sink, at whatever bit position
 * either side has reached.
 */
#include "zelm/encoder/bit_sink.h"

namespace zelm::encoder {

void BitSink::Append(const uint8_t *bytes, uint64_t bits) {
  uint64_t i = 0;
  for (; i + 8 <= bits; i += 8) Put(bytes[i / 8], 8);
  // Masks the last partial byte, since Put needs the bits above its count to be zero.
  if (i < bits) Put(bytes[i / 8] & ((1u << (bits - i)) - 1), static_cast<uint32_t>(bits - i));
}

void BitSink::AppendRange(const BitSink &from, uint64_t begin, uint64_t end) {
  while (begin < end) {
    const uint32_t offset = static_cast<uint32_t>(begin % 32);
    const uint64_t word = begin / 32;
    // Bits beyond the stored words come from the accumulator, so the source's unpadded tail can be
    // copied too.
    const uint64_t lo = word < from.words_.size() ? from.words_[word] : from.acc_;
    const uint64_t hi = word + 1 < from.words_.size() ? from.words_[word + 1]
                        : word + 1 == from.words_.size() ? from.acc_
                                                          : 0;
    // Two adjacent words joined give 32 valid bits at any offset from 0 to 31.
    const uint64_t both = (lo | hi << 32) >> offset;
    const uint32_t n = static_cast<uint32_t>(end - begin < 32 ? end - begin : 32);
    const uint32_t mask = n == 32 ? 0xFFFFFFFFu : (1u << n) - 1;
    Put(static_cast<uint32_t>(both) & mask, n);
    begin += n;
  }
}

}  // namespace zelm::encoder
