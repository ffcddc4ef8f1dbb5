// A sound back end for decoder tests: the test says how far each track has played;
// service passes take every pending byte into a per-track record.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "vex/decoder/sound_backend.h"

namespace vexor::testing {

// Records what the decoder hands to its sound back end and lets a test steer the pacing through
// the played array. It is the default back end from construction to destruction, so build it
// before opening a movie and close the movie first. Open stores the track pointer, Service drains
// the tracks stored there, and Close clears the pointer.
class FakeBackEnd final : public SoundBackEnd {
 public:
  FakeBackEnd() { SetDefaultSoundBackEnd(this); }
  ~FakeBackEnd() override { SetDefaultSoundBackEnd(nullptr); }

  bool Open(SoundTrack &t, uint32_t) override {
    if (refuse_track[static_cast<size_t>(t.index)]) return false;
    opened.push_back(t.index);
    rate[static_cast<size_t>(t.index)] = t.playback_rate;
    tracks[static_cast<size_t>(t.index)] = &t;
    return true;
  }
  uint64_t PlayedPosition(SoundTrack &t) override { return played[static_cast<size_t>(t.index)]; }
  void Reset(SoundTrack &t) override {
    ++resets;
    DropPending(t);
  }
  void Close(SoundTrack &t) override {
    ++closes;
    tracks[static_cast<size_t>(t.index)] = nullptr;
  }
  void Service() override {
    for (SoundTrack *t : tracks) {
      if (!t || paused[static_cast<size_t>(t->index)]) continue;
      std::array<uint8_t, 4096> buf;
      // Loops until nothing is pending, since one call yields at most the 4096 bytes of buf.
      while (uint32_t n = TakePending(*t, buf)) {
        auto &out = taken[static_cast<size_t>(t->index)];
        out.insert(out.end(), buf.begin(), buf.begin() + n);
      }
    }
  }
  void Pause(SoundTrack &t) override {
    // Service skips the track from here on; bytes already in taken stay.
    paused[static_cast<size_t>(t.index)] = true;
    DropPending(t);
  }
  bool Resume(SoundTrack &t) override {
    // Cleared even when the call then reports failure, so Service drains the track again.
    paused[static_cast<size_t>(t.index)] = false;
    return !refuse_resume;
  }

  std::vector<int> opened;
  std::array<SoundTrack *, 7> tracks{};
  std::array<uint32_t, 7> rate{};
  std::array<uint64_t, 7> played{};
  std::array<bool, 7> paused{};
  std::array<bool, 7> refuse_track{};
  std::array<std::vector<uint8_t>, 7> taken;
  bool refuse_resume = false;
  int resets = 0;
  int closes = 0;
};

}  // namespace vexor::testing
