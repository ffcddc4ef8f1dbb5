// The sound back end: what plays a track's ring of PCM, reports how far it has got
// (the audio clock that paces the picture) and says when it ran dry.
//
// The decoder owns each track's ring and writes decoded PCM at `write`; the bytes
// between `read` and `read + pending` (with wrap) are written and not yet taken by
// the back end. The back end takes them from `read` on, possibly from another thread
// (a timer), so `read`, `pending` and `starved` are atomic: the decoder only ever
// writes ahead of the pending region and adds to `pending` after the bytes are in.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <span>

namespace vexor {

// A back end's own data for one track.
class BackEndTrack {
 public:
  virtual ~BackEndTrack() = default;
};

struct SoundTrack {
  int index = 0;                  // track number 0..6
  std::span<uint8_t> ring;
  uint32_t bytes_per_second = 0;  // of the data in the ring
  uint32_t playback_rate = 0;     // samples per second the device plays
  uint32_t channels = 1;
  uint32_t bits = 8;
  uint8_t silence = 0x80;         // the silent byte value: 0x80 for 8-bit, 0 for 16-bit

  std::atomic<uint32_t> read{0};      // where the back end takes the next byte
  uint32_t write = 0;                 // where the decoder writes the next byte
  std::atomic<uint32_t> pending{0};   // written, not yet taken by the back end
  std::atomic<bool> starved{false};   // set by the back end when the device ran dry

  uint32_t dropped = 0;               // bytes the last DropPending took back

  std::unique_ptr<BackEndTrack> back_end;

  uint32_t frame_bytes() const { return channels * (bits / 8); }
  // Bytes per second the device consumes (the playback rate may differ from the
  // track's rate when the frame rate was replaced).
  uint32_t device_bytes_per_second() const { return playback_rate * frame_bytes(); }
};

// Takes up to out.size() pending bytes (whole sample frames) from the ring into out;
// returns the count. Called by back ends only.
uint32_t TakePending(SoundTrack &track, std::span<uint8_t> out);

// Takes back every pending byte (the write position returns to where the back end
// has read) and notes their count in `dropped`. Called by back ends from Pause and
// Reset, while none of their service passes runs.
void DropPending(SoundTrack &track);

// Gives back the bytes the last DropPending took (still in the ring when nothing was
// written since): they become pending again from where they were. Called by the
// decoder while the back end is paused.
void RestoreDropped(SoundTrack &track);

// The seven operations the decoder calls. Positions count ring bytes that the device
// has played (or, for devices that must be fed ahead, is committed to play), from
// the open or the last reset; they never decrease between resets. Pause and Reset
// stop the device from taking bytes and call DropPending before they return.
class SoundBackEnd {
 public:
  virtual ~SoundBackEnd() = default;
  virtual bool Open(SoundTrack &track, uint32_t open_flags) = 0;
  virtual uint64_t PlayedPosition(SoundTrack &track) = 0;
  virtual void Reset(SoundTrack &track) = 0;
  virtual void Close(SoundTrack &track) = 0;
  virtual void Service() = 0;
  virtual void Pause(SoundTrack &track) = 0;
  virtual bool Resume(SoundTrack &track) = 0;
};

// Each open movie holds one back end that serves all its tracks to the end. A movie
// opened without one takes the program's default back end when one is set (a player
// sets its sound output's, whose devices play one movie at a time), else a clock back
// end of its own: movies opened that way share nothing and may play in separate
// threads.
//
// Sets the program's default (null: none). The caller keeps it alive while any movie
// opened with it is open.
void SetDefaultSoundBackEnd(SoundBackEnd *back_end);
SoundBackEnd *DefaultSoundBackEnd();

// A back end without a device: the ring is played by the clock at the track's
// playback rate, so pacing and timing behave as with a real device.
std::unique_ptr<SoundBackEnd> MakeClockSoundBackEnd();

}  // namespace vexor
