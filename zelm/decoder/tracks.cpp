// Audio tracks: CVTrackFormat, CVTrackId, CVTrackOpen, CVTrackDecode, CVTrackClose.
#include <algorithm>
#include <cstring>
#include <memory>

#include "zelm/decoder/reader.h"
#include "zelm/format/frame_record.h"

namespace zelm::decoder {
namespace {

constexpr int32_t kEightBitShift = 8;
constexpr int32_t kEightBitSilence = 128;

// Appends decoded 16-bit samples to the output, as 16-bit or as unsigned 8-bit.
void Emit(const CVTrack &t, const int16_t *samples, uint32_t bytes, uint8_t *out) {
  if (t.bits == 16) {
    std::memcpy(out, samples, bytes);
    return;
  }
  for (uint32_t i = 0; i < bytes / 2; ++i)
    out[i] = static_cast<uint8_t>((samples[i] >> kEightBitShift) + kEightBitSilence);
}

}  // namespace
}  // namespace zelm::decoder

using namespace zelm;
using namespace zelm::decoder;

extern "C" ORV_API uint32_t CVTrackFormat(CVReader *pub, uint32_t track) noexcept {
  if (!pub || track >= pub->track_count) return 0;
  return FromPublic(pub)->track_format[track];
}

extern "C" ORV_API uint32_t CVTrackId(CVReader *pub, uint32_t track) noexcept {
  if (!pub || track >= pub->track_count) return 0;
  return FromPublic(pub)->track_id[track];
}

extern "C" ORV_API CVTrack *CVTrackOpen(CVReader *pub, uint32_t track) noexcept {
  if (!pub || track >= pub->track_count) return nullptr;
  Reader &r = *FromPublic(pub);
  const uint32_t format = r.track_format[track];
  if (!(format & kTrackTransform)) return nullptr;
  const uint32_t rate = format & kTrackRateMask;
  const uint32_t channels = format & kTrackStereo ? 2 : 1;
  TADecoder *decoder = TADecOpen(rate, channels);
  if (!decoder) return nullptr;
  auto *t = static_cast<CVTrack *>(orvmalloc(sizeof(CVTrack)));
  if (!t) {
    TADecClose(decoder);
    return nullptr;
  }
  const uint32_t bits = format & kTrack16Bit ? 16 : 8;
  const uint32_t decoded = (std::min(r.largest_decoded[track], 0xFFFFFFF0u) + 3) & ~3u;
  *t = CVTrack{rate, bits, channels, bits == 16 ? decoded : decoded / 2, track, decoder, &r};
  return t;
}

namespace zelm::decoder {
namespace {

// Output bytes per decoded 16-bit byte: 8-bit tracks halve the sound.
uint32_t PerOutputByte(const CVTrack &t) { return t.bits == 16 ? 1 : 2; }

// Decodes the current frame's packet into `out`, at most `capacity` output bytes.
uint32_t DecodePacket(CVTrack &t, const AudioPacket &packet, uint8_t *out, uint32_t capacity) {
  const uint32_t per_output_byte = PerOutputByte(t);
  const uint64_t limit = uint64_t{capacity} * per_output_byte;
  const uint32_t wanted = static_cast<uint32_t>(std::min<uint64_t>(packet.decoded_size, limit)) & ~1u;
  const uint8_t *in = packet.data.data();
  size_t left = packet.data.size();
  uint32_t produced = 0;
  while (produced < wanted) {
    uint32_t bytes = 0, overrun = 0;
    const void *next = nullptr;
    const int16_t *samples =
        TADecFrameBounded(t.decoder, in, static_cast<uint32_t>(left), &bytes, &next, &overrun);
    // A frame cut short by the packet's end ends the packet: its silence is not sound.
    if (!samples || overrun) break;
    const uint32_t take = std::min(bytes, wanted - produced) & ~1u;
    Emit(t, samples, take, out + produced / per_output_byte);
    produced += take;
    const size_t used = static_cast<size_t>(static_cast<const uint8_t *>(next) - in);
    if (used == 0 || used > left) break;
    in += used;
    left -= used;
  }
  return produced / per_output_byte;
}

}  // namespace
}  // namespace zelm::decoder

extern "C" ORV_API uint32_t CVTrackDecode(CVTrack *t, void *dst) noexcept {
  if (!t || !dst) return 0;
  AudioPacket packet;
  if (!FindAudioPacket(t->reader->record, t->reader->header.track_count, t->track_index, &packet) ||
      packet.data.empty())
    return 0;
  // Never more than the track's largest packet, which is what the caller's buffer holds.
  return DecodePacket(*t, packet, static_cast<uint8_t *>(dst), t->buffer_size);
}

extern "C" ORV_API uint32_t CVTrackDecodeBounded(CVTrack *t, void *dst, uint32_t dst_size,
                                                 uint32_t *needed) noexcept {
  if (needed) *needed = 0;
  if (!t || !dst) return 0;
  AudioPacket packet;
  if (!FindAudioPacket(t->reader->record, t->reader->header.track_count, t->track_index, &packet) ||
      packet.data.empty())
    return 0;
  const uint32_t need = (packet.decoded_size & ~1u) / PerOutputByte(*t);
  if (needed) *needed = need;
  // Too small a buffer leaves the decoder untouched, so a larger one may try again.
  if (need > dst_size) return 0;
  return DecodePacket(*t, packet, static_cast<uint8_t *>(dst), dst_size);
}

extern "C" ORV_API void CVTrackClose(CVTrack *t) noexcept {
  if (!t) return;
  TADecClose(t->decoder);
  orvfree(t);
}
