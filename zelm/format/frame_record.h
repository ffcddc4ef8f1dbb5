// Layout of one frame record: an audio packet per track, then the video packet.
#pragma once

#include <cstdint>
#include <span>

namespace zelm {

// Each audio packet: u32 size of what follows (0 = none), then u32 decoded bytes and
// the transform-audio frames.
inline constexpr uint32_t kAudioSizeBytes = 4;
inline constexpr uint32_t kAudioDecodedBytes = 4;

struct AudioPacket {
  uint32_t decoded_size = 0;           // bytes of 16-bit PCM the data stands for
  std::span<const uint8_t> data;       // the transform-audio frames; empty: no audio
};

// The offset of the video packet within the record, or false when an audio packet
// claims more bytes than the record holds.
bool FindVideoPacket(std::span<const uint8_t> record, uint32_t track_count, uint32_t *video_offset);

// The packet of one track; false when the record is malformed before or at it.
bool FindAudioPacket(std::span<const uint8_t> record, uint32_t track_count, uint32_t track,
                     AudioPacket *packet);

}  // namespace zelm
