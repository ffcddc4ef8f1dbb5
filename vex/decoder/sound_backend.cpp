// Handing ring bytes to a back end, the installed back end, and the default back end
// that plays by the clock.
#include "vex/decoder/sound_backend.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include "platform/clock.h"

namespace vexor {
namespace {

// Read once per open; set by a program before it opens movies.
std::atomic<SoundBackEnd *> g_default{nullptr};

// Plays every track of its movie by the clock: bytes count as played at the device
// rate from the moment they are taken, and the track is starved once all it took
// has been played. Only the movie's own thread calls it.
class ClockBackEnd final : public SoundBackEnd {
 public:
  bool Open(SoundTrack &track, uint32_t) override {
    auto state = std::make_unique<State>();
    state->last_nanos = orv::platform::MonotonicNanos();
    track.back_end = std::move(state);
    tracks_.push_back(&track);
    return true;
  }
  uint64_t PlayedPosition(SoundTrack &track) override {
    Service();
    return Of(track).played;
  }
  void Reset(SoundTrack &track) override {
    DropPending(track);
    State &s = Of(track);
    s = State{};
    s.last_nanos = orv::platform::MonotonicNanos();
  }
  void Close(SoundTrack &track) override {
    std::erase(tracks_, &track);
    track.back_end.reset();
  }
  void Service() override {
    const uint64_t now = orv::platform::MonotonicNanos();
    for (SoundTrack *t : tracks_) {
      State &s = Of(*t);
      if (!s.paused) {
        uint64_t bytes = (now - s.last_nanos) * t->device_bytes_per_second() / 1000000000ull;
        if (bytes > 0) {
          s.played = std::min(s.fed, s.played + bytes);
          s.last_nanos = now;
        }
        if (s.played == s.fed) {
          if (s.fed > 0 && t->pending.load() == 0) t->starved = true;
          s.last_nanos = now;  // a dry device does not bank time for later data
        }
      }
      std::array<uint8_t, 4096> sink;
      while (uint32_t n = TakePending(*t, sink)) s.fed += n;
    }
  }
  void Pause(SoundTrack &track) override {
    Service();
    State &s = Of(track);
    s.paused = true;
    s.played = s.fed;  // what was handed over is gone
    DropPending(track);
  }
  bool Resume(SoundTrack &track) override {
    State &s = Of(track);
    s.paused = false;
    s.last_nanos = orv::platform::MonotonicNanos();
    return true;
  }

 private:
  struct State : BackEndTrack {
    uint64_t fed = 0;
    uint64_t played = 0;
    uint64_t last_nanos = 0;
    bool paused = false;
  };
  static State &Of(SoundTrack &t) { return static_cast<State &>(*t.back_end); }

  std::vector<SoundTrack *> tracks_;
};

}  // namespace

uint32_t TakePending(SoundTrack &track, std::span<uint8_t> out) {
  const uint32_t frame = track.frame_bytes();
  uint32_t want = std::min<uint32_t>(track.pending.load(std::memory_order_acquire),
                                     static_cast<uint32_t>(out.size()));
  want -= want % frame;
  const uint32_t size = static_cast<uint32_t>(track.ring.size());
  uint32_t at = track.read.load(std::memory_order_relaxed);
  uint32_t done = 0;
  while (done < want) {
    uint32_t n = std::min(want - done, size - at);
    std::memcpy(out.data() + done, track.ring.data() + at, n);
    done += n;
    at += n;
    if (at == size) at = 0;
  }
  track.read.store(at, std::memory_order_relaxed);
  track.pending.fetch_sub(done, std::memory_order_release);
  return done;
}

void DropPending(SoundTrack &track) {
  track.dropped = track.pending.exchange(0, std::memory_order_acq_rel);
  track.read.store(track.write, std::memory_order_release);
}

void RestoreDropped(SoundTrack &track) {
  const uint32_t size = static_cast<uint32_t>(track.ring.size());
  const uint32_t n = std::min(track.dropped, size - track.pending.load(std::memory_order_acquire));
  if (n == 0) return;
  track.read.store((track.read.load(std::memory_order_relaxed) + size - n) % size, std::memory_order_release);
  track.pending.fetch_add(n, std::memory_order_release);
  track.dropped = 0;
}

void SetDefaultSoundBackEnd(SoundBackEnd *back_end) { g_default.store(back_end, std::memory_order_release); }

SoundBackEnd *DefaultSoundBackEnd() { return g_default.load(std::memory_order_acquire); }

std::unique_ptr<SoundBackEnd> MakeClockSoundBackEnd() { return std::make_unique<ClockBackEnd>(); }

}  // namespace vexor
