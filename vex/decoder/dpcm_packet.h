// The differential PCM packets of compressed tracks: per-packet byte trees and
// deltas, decoded straight into a ring.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "vex/decoder/audio_format.h"

namespace vexor {

// Writes bytes into a ring from a position, wrapping at its end.
class RingWriter {
 public:
  RingWriter(std::span<uint8_t> ring, uint32_t at) : ring_(ring), at_(at) {}
  void Put(uint8_t b) {
    ring_[at_] = b;
    if (++at_ == ring_.size()) at_ = 0;
  }
  void Copy(const uint8_t *bytes, uint32_t n);
  void Fill(uint8_t b, uint32_t n);
  uint32_t at() const { return at_; }

 private:
  std::span<uint8_t> ring_;
  uint32_t at_;
};

// The byte trees of one packet: pre-order entries, an internal node holding the entry
// index of its right child (its left child follows it), a leaf kLeaf plus its value.
struct PacketTrees {
  static constexpr uint16_t kLeaf = 0x8000;
  std::array<std::array<uint16_t, kByteTreeEntries>, kPacketTrees> nodes{};
};

// Decodes one packet into exactly `count` bytes at the writer's position. Bytes the
// packet does not provide (its first bit 0, its bits run out, a malformed tree, a
// trailing part of a sample frame) are silence of the packet's sample size, or of
// `silence` when the packet's header bits are missing.
void DecodeDpcmPacket(std::span<const uint8_t> packet, uint32_t count, uint8_t silence,
                      RingWriter &out, PacketTrees &trees);

}  // namespace vexor
