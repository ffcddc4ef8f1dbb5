// ZelmMakePutVideo: frames into the window, and the oldest frame out of it into the
// file: index entry, audio packets of every track, the video packet.
#include <algorithm>
#include <bit>

#include "platform/clock.h"
#include "zelm/encoder/colour_convert.h"
#include "zelm/encoder/encoder_state.h"
#include "zelm/encoder/frame_coder.h"
#include "zelm/encoder/messages.h"
#include "zelm/encoder/noise_gate.h"
#include "zelm/encoder/rate_control.h"
#include "zelm/encoder/workers.h"

namespace zelm::encoder {
namespace {

static_assert(std::endian::native == std::endian::little, "packets are written as little-endian words");

// Rows of 2x2 squares converted per work item.
constexpr uint32_t kPairsPerItem = 8;

void ConvertFrame(const EncoderState &s, const void *pixels, FrameSlot &slot) {
  const FramePlanes out{slot.planes[kPlaneY], slot.planes[kPlaneCr], slot.planes[kPlaneCb], slot.planes[kPlaneAlpha]};
  const uint32_t pairs = (s.height + 1) / 2;
  const uint32_t items = (pairs + kPairsPerItem - 1) / kPairsPerItem;
  RunParallel(items, [&](uint32_t k) {
    ConvertRows(static_cast<const uint8_t *>(pixels), s.pitch, s.width, s.height, s.geometry, out, k * kPairsPerItem,
                std::min(pairs, (k + 1) * kPairsPerItem));
  });
  PadPlanes(s.height, s.geometry, out);
}

// The key-frame rule: frame 0 always; with an interval k, a countdown that runs out
// makes a key frame, and every key frame (forced or asked for) restarts it at k.
bool IsKeyFrame(EncoderState &s, bool requested) {
  bool key = requested || s.frames_put == 0;
  if (s.key_interval > 0) {
    if (s.key_countdown-- <= 1) key = true;
    if (key) s.key_countdown = s.key_interval;
  }
  return key;
}

void PutPacket(ORVFile *file, const BitSink &packet) {
  ORVFilePut(file, packet.words().data(), static_cast<uint32_t>(packet.words().size() * 4));
}

// The bytes of the frame's video packet: each plane packet, and the size fields in
// front of the alpha and Y packets.
uint32_t VideoBytes(const EncoderState &s) {
  uint64_t bytes = 0;
  for (uint32_t p = 0; p < kPlaneCount; ++p)
    if (s.Codes(p)) bytes += s.packets[p].words().size() * 4;
  bytes += 4 * (s.alpha() ? 2 : 1);
  return static_cast<uint32_t>(bytes);
}

// The frame's record: an audio packet per track, then the video packet.
bool WriteRecord(ZelmMakeHandle *h, uint32_t f) {
  EncoderState &s = *BlockOf(h)->state;
  for (uint32_t t = 0; t < s.track_count; ++t) {
    if (!s.tracks[t].CodeFrame(h, f, s.rate_num, s.rate_den)) return false;
    const auto packet = s.tracks[t].packet();
    ORVFilePut(s.file, packet.data(), static_cast<uint32_t>(packet.size()));
  }
  auto with_skip = [&](uint32_t p) {
    ORVFilePut32(s.file, static_cast<uint32_t>(s.packets[p].words().size() * 4 + 4));
    PutPacket(s.file, s.packets[p]);
  };
  if (s.alpha()) with_skip(kPlaneAlpha);
  with_skip(kPlaneY);
  if (!s.grey()) {
    PutPacket(s.file, s.packets[kPlaneCr]);
    PutPacket(s.file, s.packets[kPlaneCb]);
  }
  return true;
}

}  // namespace

void AcquireBusy(EncoderState &s) {
  for (;;) {
    while (s.flushing.load() != 0) orv::platform::SleepMillis(1);
    s.busy.fetch_add(1);
    if (s.flushing.load() == 0) return;
    s.busy.fetch_sub(1);
  }
}

namespace {

// One frame of a window compression; the first one also begins it.
bool WriteOldestFrame(ZelmMakeHandle *h, bool first_of_window) {
  EncoderState &s = *BlockOf(h)->state;
  FrameSlot &slot = s.window[s.window_first];
  const uint32_t f = h->frames_done;
  AcquireBusy(s);
  s.index[f] = ORVFileGetPos(s.file) | (slot.key ? kIndexKeyFrame : 0);
  ReleaseBusy(s);

  h->progress_frame = static_cast<int32_t>(f);
  if (Report(h, 1, kMsgCompressing)) s.cancel.store(1);
  if (f > 0) {
    for (uint32_t p = 0; p < kPlaneCount; ++p) {
      if (!s.Codes(p)) continue;
      const size_t size = size_t{s.PlaneWidth(p)} * s.PlaneHeight(p);
      NoiseGate({slot.planes[p], size}, {s.reference[p], size}, kNoiseThreshold[p]);
    }
  }
  if (first_of_window) BeginWindowCompression(s);
  if (!CodeFramePlanes(h, slot, OldestFrameBudget(s))) {
    h->error = 1;
    return false;
  }

  AcquireBusy(s);
  const uint32_t start = ORVFileGetPos(s.file);
  const bool coded = WriteRecord(h, f);
  const uint32_t end = ORVFileGetPos(s.file);
  s.index[f + 1] = end;
  s.stats[f] = end - start;
  s.largest_frame = std::max(s.largest_frame, end - start);
  h->file_size = end;
  const bool written = coded && s.file->write_error == 0;
  if (written) h->frames_done = f + 1;
  ReleaseBusy(s);
  // The first frame's audio preload is not charged to the video budget.
  ChargeOldestFrame(s, f == 0 ? VideoBytes(s) : end - start);
  if (!written) {
    h->error = 1;
    return false;
  }
  s.window_first = (s.window_first + 1) % s.batch;
  --s.window_count;
  return s.cancel.load() == 0;
}

}  // namespace

bool CompressWindow(ZelmMakeHandle *h, bool every_frame) {
  EncoderState &s = *BlockOf(h)->state;
  const uint32_t frames = every_frame ? s.window_count : std::min<uint32_t>(s.window_count, 1);
  bool ok = true;
  for (uint32_t i = 0; ok && i < frames; ++i) ok = WriteOldestFrame(h, i == 0);
  if (frames) EndWindowCompression(s);
  return ok;
}

void PutVideo(ZelmMakeHandle *h, uint32_t target, uint32_t maximum, uint32_t key, const void *pixels) {
  EncoderState &s = *BlockOf(h)->state;
  if (h->frames_done == h->frames_declared || s.frames_put >= h->frames_declared || s.cancel.load() || h->error ||
      !pixels)
    return;
  FrameSlot &slot = s.window[(s.window_first + s.window_count) % s.batch];
  ConvertFrame(s, pixels, slot);
  slot.target = target;
  slot.maximum = maximum;
  slot.key = IsKeyFrame(s, key != 0);
  slot.measured = false;
  ++s.window_count;
  ++s.frames_put;

  const bool last = s.frames_put == h->frames_declared;
  if (s.window_count < s.batch && !last) return;
  CompressWindow(h, last);

  const uint32_t now = ORVTimerRead();
  if (h->file_size > s.next_flush_size || now > s.next_flush_time) {
    s.next_flush_size = h->file_size + kFlushEveryBytes;
    s.next_flush_time = now + kFlushEveryMillis;
    ZelmMakeFlush(h);
  }
}

}  // namespace zelm::encoder

extern "C" ORV_API void ZelmMakePutVideo(ZelmMakeHandle *h, uint32_t target, uint32_t maximum, uint32_t key,
                                         const void *pixels) noexcept {
  if (!h) return;
  try {
    zelm::encoder::PutVideo(h, target, maximum, key, pixels);
  } catch (...) {
    h->error = 1;
  }
}
