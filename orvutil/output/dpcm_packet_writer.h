// The differential PCM packet of a compressed track: header bits, per-chunk byte
// trees, the first sample frame as it is and the deltas of the others.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "orvutil.h"
#include "orvutil/output/sound_chunk_format.h"

namespace orv::media {

// Four byte coders. 16-bit sound: left low, left high, right low, right high; 8-bit
// sound: left, right.
using PacketCoders = std::array<Huff *, 4>;

// Writes the packet for `pcm` (whole sample frames, at least one) to `out` through the
// coders (their output must be `out`), ending on a byte boundary. `deltas` holds at
// least one entry per sample of pcm. False when a tree could not be built.
bool WriteDpcmPacket(std::span<const uint8_t> pcm, const SoundFormat &format, DeltaRule rule,
                     const PacketCoders &coders, ORVFile *out, std::span<uint16_t> deltas);

}  // namespace orv::media
