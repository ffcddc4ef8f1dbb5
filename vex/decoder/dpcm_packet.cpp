// Differential PCM packet decoding.
#include "vex/decoder/dpcm_packet.h"

#include <algorithm>
#include <cstring>

#include "vex/decoder/bit_reader.h"

namespace vexor {
namespace {

using Reader = BitReader;

// Reads one byte tree in pre-order; false when it does not fit or the bits ran out.
bool ReadByteTree(Reader &r, std::array<uint16_t, kByteTreeEntries> &nodes) {
  std::array<uint16_t, kByteTreeEntries> open{};  // internal nodes whose right child is still to come
  uint32_t depth = 0;
  uint32_t count = 0;
  do {
    if (count == kByteTreeEntries) return false;
    if (r.Bit()) {
      open[depth++] = static_cast<uint16_t>(count++);
      continue;
    }
    nodes[count++] = static_cast<uint16_t>(PacketTrees::kLeaf | r.Bits(8));
    if (depth > 0) nodes[open[--depth]] = static_cast<uint16_t>(count);
    else break;
  } while (!r.Overrun());
  // The root is complete only when no right child is still open; one 0 bit ends it.
  if (depth != 0 || r.Bit() != 0) return false;
  return !r.Overrun();
}

// One value from a tree; right-child indices always lie beyond their node, so the
// walk ends within the tree even on damaged bits (those read as zero past the end).
inline uint8_t Walk(Reader &r, const std::array<uint16_t, kByteTreeEntries> &nodes) {
  uint32_t i = 0;
  uint16_t n = nodes[0];
  while (!(n & PacketTrees::kLeaf)) {
    i = r.Bit() ? n : i + 1;
    n = nodes[i];
  }
  return static_cast<uint8_t>(n);
}

template <bool kStereo, bool k16>
uint32_t DecodeSamples(Reader &r, uint32_t frames, RingWriter &out, PacketTrees &trees) {
  // First sample frame, unpredicted: right before left, high byte before low.
  std::array<uint32_t, 2> s{};  // left, right
  for (int c = kStereo ? 1 : 0; c >= 0; --c) {
    s[c] = k16 ? r.Bits(8) << 8 : 0;
    s[c] |= r.Bits(8);
  }
  if (r.Overrun()) return 0;
  constexpr int kChannels = kStereo ? 2 : 1;
  constexpr uint32_t kMask = k16 ? 0xFFFF : 0xFF;
  uint32_t done = 0;
  for (;;) {
    for (int c = 0; c < kChannels; ++c) {
      out.Put(static_cast<uint8_t>(s[c]));
      if constexpr (k16) out.Put(static_cast<uint8_t>(s[c] >> 8));
    }
    if (++done == frames) return done;
    std::array<uint32_t, 2> next{};
    for (int c = 0; c < kChannels; ++c) {
      const auto &low = trees.nodes[k16 ? 2 * c : c];
      uint32_t d = Walk(r, low);
      if constexpr (k16) d |= static_cast<uint32_t>(Walk(r, trees.nodes[2 * c + 1])) << 8;
      next[c] = (s[c] + d) & kMask;
    }
    if (r.Overrun()) return done;
    s = next;
  }
}

}  // namespace

void RingWriter::Copy(const uint8_t *bytes, uint32_t n) {
  while (n > 0) {
    uint32_t piece = std::min<uint32_t>(n, static_cast<uint32_t>(ring_.size()) - at_);
    std::memcpy(ring_.data() + at_, bytes, piece);
    bytes += piece;
    n -= piece;
    at_ += piece;
    if (at_ == ring_.size()) at_ = 0;
  }
}

void RingWriter::Fill(uint8_t b, uint32_t n) {
  while (n > 0) {
    uint32_t piece = std::min<uint32_t>(n, static_cast<uint32_t>(ring_.size()) - at_);
    std::memset(ring_.data() + at_, b, piece);
    n -= piece;
    at_ += piece;
    if (at_ == ring_.size()) at_ = 0;
  }
}

void DecodeDpcmPacket(std::span<const uint8_t> packet, uint32_t count, uint8_t silence,
                      RingWriter &out, PacketTrees &trees) {
  Reader r(packet.data(), packet.size());
  const bool has_data = r.Bit() != 0;
  const bool stereo = r.Bit() != 0;
  const bool wide = r.Bit() != 0;
  if (r.Overrun()) {
    out.Fill(silence, count);
    return;
  }
  if (wide) silence = kSilence16;
  else silence = kSilence8;
  const uint32_t frame_bytes = (stereo ? 2u : 1u) * (wide ? 2u : 1u);
  const uint32_t frames = count / frame_bytes;
  uint32_t decoded = 0;
  if (has_data && frames > 0) {
    const uint32_t tree_count = frame_bytes;  // one per channel and byte
    bool trees_ok = true;
    for (uint32_t t = 0; t < tree_count && trees_ok; ++t) {
      if (r.Bit()) trees_ok = ReadByteTree(r, trees.nodes[t]);
      else if (frames > 1) trees_ok = false;  // deltas without a tree
    }
    if (trees_ok && !r.Overrun()) {
      if (stereo) {
        decoded = wide ? DecodeSamples<true, true>(r, frames, out, trees)
                       : DecodeSamples<true, false>(r, frames, out, trees);
      } else {
        decoded = wide ? DecodeSamples<false, true>(r, frames, out, trees)
                       : DecodeSamples<false, false>(r, frames, out, trees);
      }
    }
  }
  out.Fill(silence, count - decoded * frame_bytes);
}

}  // namespace vexor
