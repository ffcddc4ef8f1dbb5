#include "player/sound/queue_back_end.h"

#include <algorithm>
#include <array>

#include "platform/clock.h"
#include "player/sound/debug_text.h"
#include "player/sound/sound_texts.h"

namespace orv::player::sound {

namespace pf = orv::platform;

// A block handed to the device: where it ends in the bytes sent since the priming.
struct QueueBlock {
  uint64_t end = 0;
};

struct QueueBackEnd::State : vexor::BackEndTrack {
  std::unique_ptr<QueueDevice> device;
  AudioFormat format;
  uint32_t bytes_per_second = 0;
  uint32_t block_size = 0;
  std::vector<uint8_t> block;        // staging for one block, allocated at open
  std::array<QueueBlock, 2> in_device{};
  uint32_t blocks = 0;               // blocks the device has not yet taken
  uint64_t handed = 0;               // ring bytes given to the device
  uint64_t device_total = 0;         // everything queued to the device, priming included
  uint64_t device_start = 0;         // device_total when the ring bytes began
  // The timeline: `anchor_bytes` had been played at `anchor_nanos`, the device has
  // played on at its rate since, up to `handed`.
  uint64_t anchor_bytes = 0;
  uint64_t anchor_nanos = 0;
  uint32_t feed_ahead = 0;
  bool paused = false;

  // By the clock from the blocks' start, or further when the device has taken more
  // (devices need not keep exact time); `waiting` is what the device has not taken.
  uint64_t PlayedAt(uint64_t now, uint64_t waiting) const {
    uint64_t run = (now - anchor_nanos) * bytes_per_second / 1000000000ull;
    uint64_t taken = handed > waiting ? handed - waiting : 0;
    uint64_t chunk = device ? device->chunk_bytes() : 0;
    uint64_t by_device = taken > chunk ? taken - chunk : 0;
    return std::min(handed, std::max(anchor_bytes + run, by_device));
  }
};

QueueBackEnd::State &QueueBackEnd::Of(vexor::SoundTrack &t) { return static_cast<State &>(*t.back_end); }

bool QueueBackEnd::OpenDevice(vexor::SoundTrack &track, State &s) {
  int error = 0;
  s.device = port_.OpenQueue(s.format, &error);
  if (!s.device) {
    DebugNumber(kMsgWaveOutFailed, error);
    return false;
  }
  // Prime with one block of silence; a device that does not take it within the
  // timeout is no device.
  std::fill(s.block.begin(), s.block.end(), track.silence);
  const uint64_t start = pf::MonotonicNanos();
  bool taken = s.device->Queue(s.block);
  while (taken && s.device->QueuedBytes() > 0) {
    if (pf::MonotonicNanos() - start >= uint64_t{kPrimeTimeoutMillis} * 1000000) {
      taken = false;
      break;
    }
    pf::SleepMillis(1);
  }
  if (!taken) {
    s.device.reset();
    return false;
  }
  s.device_total = s.device_start = s.block.size();
  s.blocks = 0;
  s.anchor_bytes = s.handed;
  s.anchor_nanos = pf::MonotonicNanos();
  s.feed_ahead = s.device->chunk_bytes() + s.bytes_per_second / 1000 * kFeedAheadMillis;
  return true;
}

bool QueueBackEnd::Open(vexor::SoundTrack &track, uint32_t) {
  auto s = std::make_unique<State>();
  s->format = {track.playback_rate, track.channels, track.bits};
  s->bytes_per_second = track.device_bytes_per_second();
  uint32_t quarter = static_cast<uint32_t>(track.ring.size() / 4);
  s->block_size = (quarter + kBlockStep - 1) / kBlockStep * kBlockStep;
  s->block.resize(s->block_size);
  DebugText(kMsgUsingWaveOut);
  if (!OpenDevice(track, *s)) return false;
  track.back_end = std::move(s);
  tracks_.push_back(&track);
  return true;
}

void QueueBackEnd::Feed(vexor::SoundTrack &track, State &s, uint64_t now) {
  // Blocks the device has taken are free again.
  const uint64_t sent = s.device_total - s.device_start;
  const uint64_t waiting = s.device->QueuedBytes();
  const uint64_t taken = sent > waiting ? sent - waiting : 0;
  while (s.blocks > 0 && s.in_device[0].end <= taken) {
    s.in_device[0] = s.in_device[1];
    --s.blocks;
  }
  const uint64_t played = s.PlayedAt(now, waiting);
  // Dry with nothing waiting: the decoder is behind and may put silence first.
  if (s.blocks == 0 && s.handed > 0 && played >= s.handed && track.pending.load() == 0) track.starved = true;
  while (s.blocks < s.in_device.size() && track.pending.load() > 3) {
    uint32_t n = vexor::TakePending(track, s.block);
    if (n == 0) break;
    if (played >= s.handed) {
      // The device ran dry: its timeline starts again now.
      s.anchor_bytes = s.handed;
      s.anchor_nanos = now;
    }
    s.device->Queue({s.block.data(), n});
    s.handed += n;
    s.device_total += n;
    s.in_device[s.blocks++].end = s.device_total - s.device_start;
  }
}

void QueueBackEnd::Service() {
  const uint64_t now = pf::MonotonicNanos();
  for (vexor::SoundTrack *t : tracks_) {
    State &s = Of(*t);
    if (!s.paused && s.device) Feed(*t, s, now);
  }
}

uint64_t QueueBackEnd::PlayedPosition(vexor::SoundTrack &track) {
  Service();
  State &s = Of(track);
  if (s.paused || !s.device) return s.handed;
  return s.PlayedAt(pf::MonotonicNanos(), s.device->QueuedBytes()) + s.feed_ahead;
}

void QueueBackEnd::Reset(vexor::SoundTrack &track) {
  State &s = Of(track);
  if (s.device) s.device->Clear();
  vexor::DropPending(track);
  s.handed = s.anchor_bytes = 0;
  s.anchor_nanos = pf::MonotonicNanos();
  s.blocks = 0;
  if (s.device) s.device_start = s.device_total = 0;
}

void QueueBackEnd::Pause(vexor::SoundTrack &track) {
  State &s = Of(track);
  s.paused = true;
  if (s.device) s.device->Clear();
  s.device.reset();
  s.blocks = 0;
  s.anchor_bytes = s.handed;  // what was handed is gone with the device
  vexor::DropPending(track);
}

bool QueueBackEnd::Resume(vexor::SoundTrack &track) {
  State &s = Of(track);
  if (!s.paused) return true;
  if (!OpenDevice(track, s)) return false;
  s.paused = false;
  return true;
}

void QueueBackEnd::Close(vexor::SoundTrack &track) {
  if (!track.back_end) return;
  Pause(track);
  std::erase(tracks_, &track);
  track.back_end.reset();
}

}  // namespace orv::player::sound
