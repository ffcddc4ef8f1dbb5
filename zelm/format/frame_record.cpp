// Walking the audio packets of a frame record, never past its end.
#include "zelm/format/frame_record.h"

#include "zelm/format/container.h"

namespace zelm {
namespace {

// Steps over the packet at *pos; false when it does not fit in the record.
bool StepPacket(std::span<const uint8_t> record, uint32_t *pos, AudioPacket *packet) {
  const size_t left = record.size() - *pos;
  if (left < kAudioSizeBytes) return false;
  const uint32_t size = LoadLe32(record.data() + *pos);
  *pos += kAudioSizeBytes;
  if (size == 0) {
    if (packet) *packet = {};
    return true;
  }
  if (size < kAudioDecodedBytes || size > left - kAudioSizeBytes) return false;
  if (packet) {
    packet->decoded_size = LoadLe32(record.data() + *pos);
    packet->data = record.subspan(*pos + kAudioDecodedBytes, size - kAudioDecodedBytes);
  }
  *pos += size;
  return true;
}

}  // namespace

bool FindVideoPacket(std::span<const uint8_t> record, uint32_t track_count, uint32_t *video_offset) {
  uint32_t pos = 0;
  for (uint32_t t = 0; t < track_count; ++t)
    if (!StepPacket(record, &pos, nullptr)) return false;
  *video_offset = pos;
  return true;
}

bool FindAudioPacket(std::span<const uint8_t> record, uint32_t track_count, uint32_t track,
                     AudioPacket *packet) {
  if (track >= track_count) return false;
  uint32_t pos = 0;
  for (uint32_t t = 0; t < track; ++t)
    if (!StepPacket(record, &pos, nullptr)) return false;
  return StepPacket(record, &pos, packet);
}

}  // namespace zelm
