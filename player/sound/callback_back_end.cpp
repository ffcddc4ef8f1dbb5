#include "player/sound/callback_back_end.h"

#include <algorithm>
#include <cstring>

#include "platform/clock.h"
#include "player/sound/debug_text.h"
#include "player/sound/sound_texts.h"

namespace orv::player::sound {

namespace pf = orv::platform;

// All positions count bytes through the buffer since the open or the last reset;
// `pulled` is moved by the device's thread, the rest by service passes. Both hold the
// device's lock while they touch the buffer or `pulled`.
struct CallbackBackEnd::State : vexor::BackEndTrack {
  std::unique_ptr<PullDevice> device;
  std::vector<uint8_t> buffer;   // silence wherever no data waits
  uint8_t silence = 0;
  uint32_t bytes_per_second = 0;
  uint64_t pulled = 0;           // taken by the device
  uint64_t pull_nanos = 0;       // when it last pulled
  uint32_t last_pull = 0;        // bytes of that pull
  uint64_t data_end = 0;         // end of the ring bytes written into the buffer
  uint64_t handed = 0;           // ring bytes written into the buffer
  uint64_t gaps = 0;             // silence the device played between ring bytes
  uint64_t reported = 0;         // the highest played position reported
  uint32_t feed_ahead = 0;
  bool playing = false;
  bool paused = false;

  // Runs on the device's thread.
  void Pull(std::span<uint8_t> out) {
    const size_t size = buffer.size();
    size_t at = static_cast<size_t>(pulled % size);
    size_t done = 0;
    while (done < out.size()) {
      size_t n = std::min(out.size() - done, size - at);
      std::memcpy(out.data() + done, buffer.data() + at, n);
      std::memset(buffer.data() + at, silence, n);  // never played twice
      done += n;
      at = (at + n) % size;
    }
    pulled += out.size();
    last_pull = static_cast<uint32_t>(out.size());
    pull_nanos = pf::MonotonicNanos();
  }
};

CallbackBackEnd::State &CallbackBackEnd::Of(vexor::SoundTrack &t) { return static_cast<State &>(*t.back_end); }

CallbackBackEnd::~CallbackBackEnd() { port_.StopTimer(); }

bool CallbackBackEnd::Open(vexor::SoundTrack &track, uint32_t) {
  GuardHold hold(guard_);
  if (buffers_created_ == 0) DebugText(kMsgUsingDirectSound);
  auto s = std::make_unique<State>();
  s->silence = track.silence;
  s->bytes_per_second = track.device_bytes_per_second();
  const uint32_t half = s->bytes_per_second / 2;
  s->buffer.assign((half + kBufferStep - 1) / kBufferStep * kBufferStep, track.silence);
  State *raw = s.get();
  int error = 0;
  s->device = port_.OpenPull({track.playback_rate, track.channels, track.bits},
                             [raw](std::span<uint8_t> out) { raw->Pull(out); }, &error);
  if (!s->device) {
    DebugNumber(kMsgBufferFailed, error);
    return false;
  }
  DebugNumber(kMsgBufferCreated, ++buffers_created_);
  s->feed_ahead = s->device->chunk_bytes() + s->bytes_per_second / 1000 * kFeedAheadMillis;
  track.back_end = std::move(s);
  tracks_.push_back(&track);
  if (!timer_running_) timer_running_ = port_.StartTimer(kTimerMillis, [this] { Service(); });
  return true;
}

void CallbackBackEnd::Refill(vexor::SoundTrack &track, State &s) {
  const uint64_t size = s.buffer.size();
  if (s.data_end < s.pulled) {
    // The device caught up with the data and played silence.
    s.gaps += s.pulled - s.data_end;
    s.data_end = s.pulled;
    // With nothing waiting the decoder is behind and may put silence first.
    if (track.pending.load() == 0) track.starved = true;
  }
  const uint64_t free = size - (s.data_end - s.pulled);
  if (free * 4 <= size) return;
  uint64_t room = free;
  while (room > 0) {
    const size_t at = static_cast<size_t>(s.data_end % size);
    const size_t piece = static_cast<size_t>(std::min<uint64_t>(room, size - at));
    uint32_t n = vexor::TakePending(track, {s.buffer.data() + at, piece});
    if (n == 0) break;
    s.data_end += n;
    s.handed += n;
    room -= n;
  }
}

void CallbackBackEnd::ServiceTracks(uint64_t now) {
  last_pass_ = now;
  for (vexor::SoundTrack *t : tracks_) {
    State &s = Of(*t);
    if (s.paused || !s.device) continue;
    s.device->Lock();
    Refill(*t, s);
    s.device->Unlock();
    if (!s.playing) {
      s.device->Play(true);
      s.playing = true;
    }
  }
}

void CallbackBackEnd::Service() {
  if (!guard_.TryEnter()) {
    ++guarded_passes_;
    return;
  }
  const uint64_t now = pf::MonotonicNanos();
  if (now - last_pass_ >= kMinServiceNanos || last_pass_ == 0) ServiceTracks(now);
  guard_.Leave();
}

uint64_t CallbackBackEnd::PlayedPosition(vexor::SoundTrack &track) {
  Service();
  GuardHold hold(guard_);
  State &s = Of(track);
  if (!s.device) return s.reported;
  s.device->Lock();
  // Ring bytes the device has taken, moved on by the clock since its last pull.
  uint64_t taken = s.pulled;
  if (s.playing && !s.paused && s.pull_nanos) {
    uint64_t run = (pf::MonotonicNanos() - s.pull_nanos) * s.bytes_per_second / 1000000000ull;
    taken += std::min<uint64_t>(run, s.last_pull);
  }
  // Silence the device played between ring bytes all lies before the data in the
  // buffer, so the ring bytes taken are the buffer bytes taken less the gaps.
  const uint64_t in_data = std::min(taken, s.data_end);
  const uint64_t ring_taken = std::min(in_data > s.gaps ? in_data - s.gaps : 0, s.handed);
  s.device->Unlock();
  s.reported = std::max(s.reported, ring_taken + s.feed_ahead);
  return s.reported;
}

void CallbackBackEnd::Reset(vexor::SoundTrack &track) {
  GuardHold hold(guard_);
  State &s = Of(track);
  if (s.device) s.device->Lock();
  std::fill(s.buffer.begin(), s.buffer.end(), s.silence);
  vexor::DropPending(track);
  s.data_end = s.pulled;
  s.gaps = s.pulled;
  s.handed = 0;
  s.reported = 0;
  if (s.device) s.device->Unlock();
}

void CallbackBackEnd::Pause(vexor::SoundTrack &track) {
  GuardHold hold(guard_);
  State &s = Of(track);
  s.paused = true;
  if (s.device) s.device->Play(false);
  s.playing = false;
  vexor::DropPending(track);
}

bool CallbackBackEnd::Resume(vexor::SoundTrack &track) {
  GuardHold hold(guard_);
  State &s = Of(track);
  s.paused = false;
  s.pull_nanos = 0;
  return s.device != nullptr;
}

void CallbackBackEnd::Close(vexor::SoundTrack &track) {
  if (!track.back_end) return;
  GuardHold hold(guard_);
  State &s = Of(track);
  if (s.device) s.device->Play(false);
  s.device.reset();  // closes the device: its thread no longer pulls
  std::erase(tracks_, &track);
  track.back_end.reset();
  if (tracks_.empty() && timer_running_) {
    port_.StopTimer();
    timer_running_ = false;
  }
}

}  // namespace orv::player::sound
