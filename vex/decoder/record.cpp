// Loading a frame record and finding its palette, audio and video parts.
#include <cstring>

#include "platform/endian.h"
#include "vex/decoder/state.h"

namespace vexor {
namespace {

// Finds the parts of the loaded record; a record whose chunks do not fit is damaged
// and shows nothing.
void ParseRecord(DecoderState &p) {
  Vex &v = *p.vex;
  const uint8_t *rec = p.record;
  uint32_t size = v.CurrentFrameSize;
  uint8_t type = p.types[v.CurrentFrame];
  uint32_t at = 0;
  p.record_damaged = false;
  p.palette_differs = false;
  p.chunks = {};
  v.PaletteChanged = 0;
  if (type & kTypePalette) {
    // The first byte gives the palette chunk's whole length in units, itself included. An empty
    // record has no such byte, so it counts as damaged.
    uint32_t chunk = size ? rec[0] * kPaletteChunkUnit : 0;
    if (chunk == 0 || chunk > size) {
      p.record_damaged = true;
    } else {
      bool changed = ApplyPaletteChunk(rec + 1, chunk - 1, v.Palette);
      p.palette_differs = changed;
      // The caller is told of a change only when this frame is not the one in last_palette_frame;
      // palette_differs keeps the plain answer.
      v.PaletteChanged =
          changed && static_cast<int64_t>(v.CurrentFrame) != p.last_palette_frame ? 1 : 0;
      at = chunk;
    }
  }
  for (int k = 0; k < kTrackCount && !p.record_damaged; ++k) {
    if (!(type & (2u << k))) continue;
    // at never passes size, so size - at cannot wrap. A chunk's length counts its own four bytes:
    // in a 100-byte record with a 12-byte palette chunk, a single track length of 40 moves at to
    // 52 and leaves 48 bytes of video.
    uint32_t len = size - at >= 4 ? orv::platform::LoadLe32(rec + at) : 0;
    if (len < 4 || len > size - at) {
      p.record_damaged = true;
      break;
    }
    p.chunks[k] = {rec + at, len};
    at += len;
  }
  if (p.record_damaged) {
    p.chunks = {};
    // The whole record counts as non-video here, with an empty video part at its end. Palette
    // codes already applied stay applied.
    v.SoundPaletteSize = size;
    p.video = rec + size;
    p.video_size = 0;
    return;
  }
  v.SoundPaletteSize = at;
  p.video = rec + at;
  p.video_size = size - at;
}

}  // namespace

uint32_t DecoderState::SizeOf(uint32_t index) const {
  return orv::platform::LoadLe32(tables.data() + records + 4 * static_cast<size_t>(index)) & kFrameSizeMask;
}

bool LoadCurrent(DecoderState &p) {
  Vex &v = *p.vex;
  uint32_t size = p.SizeOf(v.CurrentFrame);
  const uint8_t *rec = p.stream.Load(p.record_offset, size);
  p.shown_this_record = false;
  if (!rec) {
    v.ReadError = 1;
    p.record = nullptr;
    p.video = nullptr;
    p.video_size = 0;
    return false;
  }
  p.record = rec;
  v.CurrentFrameSize = size;
  ParseRecord(p);
  return true;
}

void SeekFrame(DecoderState &p, uint32_t frame, bool reset_sound) {
  Vex &v = *p.vex;
  if (frame == 0) {
    std::memset(v.Palette, 0, sizeof v.Palette);
    if (reset_sound) ResetTracks(p);
  }
  uint64_t offset = 0;
  // The tables hold sizes, not offsets, so every earlier size is added up and the cost grows with
  // the frame number.
  for (uint32_t i = 0; i < frame; ++i) offset += p.SizeOf(i);
  p.record_offset = offset;
  v.CurrentFrame = frame;
  LoadCurrent(p);
}

}  // namespace vexor
