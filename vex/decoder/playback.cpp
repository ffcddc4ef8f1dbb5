// Stepping through a movie: waiting, decoding, advancing, seeking and the summary.
#include <algorithm>
#include <cstring>

#include "platform/clock.h"
#include "vex/decoder/state.h"

namespace vexor {
namespace {

namespace pf = orv::platform;

// Paces and steps playback: a caller polls VexWait until it returns 0, decodes with
// VexDecodeFrame, copies the picture out and moves on with VexAdvance. Waiting follows the master
// sound track when one is running and the clock otherwise, and spare time goes to reading ahead.
// Advancing loads the next record, while loops and VexGoto go through SeekFrame. The calls share
// the timing fields in the decoder state, and each step stops the copy clock that the previous
// frame may have left running.
uint32_t Millis(uint64_t nanos) {
  return static_cast<uint32_t>(std::min<uint64_t>(nanos / 1000000, 0xFFFFFFFFu));
}

// Read-ahead while waiting, only while later records remain to be read.
void ReadAhead(DecoderState &p) {
  if (p.vex->CurrentFrame + 1 < p.records) p.stream.ReadAhead();
}

// Keeps the two slowest frames, numbered from 1. Durations of 5, 9 and 7 ms leave 9 and 7. Ties
// keep the earlier frame, and a frame under 1 ms is never entered.
void NoteFrameDuration(Stats &s, uint32_t frame, uint64_t nanos) {
  uint32_t ms = Millis(nanos);
  if (!s.slowest_measured) {
    s.slowest_measured = true;
    s.slowest_ms = {0, 0};
  }
  if (ms > s.slowest_ms[0]) {
    // The old slowest moves down before it is overwritten.
    s.slowest_ms[1] = s.slowest_ms[0];
    s.slowest_frame[1] = s.slowest_frame[0];
    s.slowest_ms[0] = ms;
    s.slowest_frame[0] = frame + 1;
  } else if (ms > s.slowest_ms[1]) {
    s.slowest_ms[1] = ms;
    s.slowest_frame[1] = frame + 1;
  }
}

// Copying to the screen runs from the first VexNextRect after a decode until the
// caller moves on: the next wait, advance or decode.
void StopBlitClock(Stats &s, uint64_t now) {
  if (!s.blit_running) return;
  s.blit_nanos += now - s.blit_start;
  s.blit_running = false;
}

}  // namespace

// Cut to whole milliseconds first, so the result advances in millisecond steps although its unit
// is the same as that of frame_time.
uint64_t ClockTicks() { return pf::MonotonicNanos() / 1000000 * kTicksPerMillisecond; }

// Accepts a plain index from 0 to 6 or open-style track bits. With several bits set the lowest
// track wins; -1 means none was named.
int RequestedTrack(uint32_t track) {
  if (track < static_cast<uint32_t>(kTrackCount)) return static_cast<int>(track);
  for (int k = 0; k < kTrackCount; ++k) {
    if (track & (VEX_OPEN_TRACK(0) << k)) return k;
  }
  return -1;
}

}  // namespace vexor

using vexor::DecoderState;

// Returns 1 while the caller should keep waiting and 0 when the frame may be shown.
extern "C" ORV_API uint32_t VexWait(Vex *vex) noexcept {
  if (!vex || !vex->Private) return 0;
  DecoderState &p = *vex->Private;
  vexor::StopBlitClock(p.stats, orv::platform::MonotonicNanos());
  if (p.sound.master_track() && !p.sound.paused) {
    if (p.sound.frame_pending && !vexor::MayShow(p)) {
      vexor::ReadAhead(p);
      return 1;
    }
    // Once released, the frame stays released: repeated calls return 0 without asking the sound
    // again.
    p.sound.frame_pending = false;
    return 0;
  }
  // Without sound (no track, or sound switched off) the clock paces the frames.
  uint64_t now = vexor::ClockTicks();
  // The first call only starts the schedule, one frame time from now, and therefore asks the
  // caller to wait.
  if (!p.wait_started) {
    p.wait_started = true;
    p.next_show = now + p.frame_time;
    vexor::ReadAhead(p);
    return 1;
  }
  // Keeps a second poll for the same record from moving the schedule on again.
  if (p.shown_this_record) return 0;
  if (now < p.next_show) {
    vexor::ReadAhead(p);
    return 1;
  }
  uint64_t due = p.next_show;
  // A small delay keeps the cadence, a larger one restarts it from now. With a frame time of 4000
  // and 10000 due, arriving at 11000 gives 14000, but arriving at 15000 gives 19000, so missed
  // frames are not rushed through.
  p.next_show = now > due + p.frame_time ? now + p.frame_time : due + p.frame_time;
  if (p.frame_time != 0) p.shown_this_record = true;
  return 0;
}

extern "C" ORV_API uint32_t VexDecodeFrame(Vex *vex) noexcept {
  if (!vex || !vex->Private) return 0;
  DecoderState &p = *vex->Private;
  if (vex->ReadError) return 0;
  vexor::Stats &s = p.stats;
  uint64_t start = orv::platform::MonotonicNanos();
  vexor::StopBlitClock(s, start);
  if (!s.first_frame_seen) {
    s.first_frame_seen = true;
    s.first_frame_nanos = start;
  }
  if (p.palette_differs) p.last_palette_frame = vex->CurrentFrame;
  ++s.frames_decoded;
  uint64_t audio_start = orv::platform::MonotonicNanos();
  // Sound is decoded before the lateness test, so a frame whose video is skipped still delivers
  // its audio.
  vexor::DecodeAudio(p);
  s.audio_nanos += orv::platform::MonotonicNanos() - audio_start;
  // Lateness is returned even when VEX_OPEN_NEVER_SKIP has the frame drawn anyway. An untimed
  // movie is never late.
  uint32_t late = p.frame_time != 0 && vexor::FrameIsLate(p) ? 1 : 0;
  const bool skip = late && !(vex->OpenFlags & VEX_OPEN_NEVER_SKIP);
  if (p.target.attached && skip) {
    ++s.frames_skipped;
    p.rects = vexor::RectIteration{};  // nothing drawn, nothing to copy
  } else if (p.target.attached) {
    p.rects = vexor::RectIteration{};
    uint64_t t0 = orv::platform::MonotonicNanos();
    if (p.video && !p.record_damaged) {
      vexor::DecodeVideo(p);
    } else if (p.target.map) {
      // Without this the map would still describe an earlier frame's changes.
      std::memset(p.target.map.data(), 0, p.target.map.size());  // nothing was drawn
    }
    p.rects.armed = true;
    s.video_nanos += orv::platform::MonotonicNanos() - t0;
  }
  vexor::NoteFrameDuration(s, vex->CurrentFrame, orv::platform::MonotonicNanos() - start);
  return late;
}

extern "C" ORV_API void VexAdvance(Vex *vex) noexcept {
  if (!vex || !vex->Private) return;
  DecoderState &p = *vex->Private;
  vexor::StopBlitClock(p.stats, orv::platform::MonotonicNanos());
  if (vex->ReadError) {
    // After a read error only the position moves; nothing is loaded until VexGoto clears the
    // error.
    ++vex->CurrentFrame;
    return;
  }
  if (const vexor::Track *m = p.sound.master_track()) m->back_end->Service();
  const uint32_t count = vex->Header.FrameCount;
  const bool ring = (vex->Header.Flags & vexor::kFlagRingFrame) != 0;
  uint32_t next = vex->CurrentFrame + 1;
  // With 10 frames and no ring frame, index 9 is followed by a seek to 0. With one, index 10 is
  // played as the extra record and the loop continues at 1, because that record already took the
  // place of frame 0. The remainder turns 1 into 0 for a single-frame movie.
  if (next > count || (next == count && !ring)) {
    // A loop: the sound goes on without a break into the next round.
    vexor::SeekFrame(p, ring && next > count ? 1 % count : 0, false);
    return;
  }
  // Must use the size of the current record before LoadCurrent moves on to the next.
  p.record_offset += vex->CurrentFrameSize;
  vex->CurrentFrame = next;
  vexor::LoadCurrent(p);
}

// Frames are numbered from 1 here; 0 counts as 1 and numbers past the end go to the last counted
// frame, so the ring frame cannot be reached.
extern "C" ORV_API void VexGoto(Vex *vex, uint32_t frame) noexcept {
  if (!vex || !vex->Private) return;
  uint32_t index = (frame == 0 ? 1 : frame) - 1;
  if (index >= vex->Header.FrameCount) index = vex->Header.FrameCount - 1;
  // Going to the current frame does nothing, except after a read error, when the seek is the way
  // to recover.
  if (index == vex->CurrentFrame && !vex->ReadError) return;
  vex->ReadError = 0;
  vexor::SeekFrame(*vex->Private, index);
}

extern "C" ORV_API uint32_t VexGetTrackDataBounded(Vex *vex, uint32_t track, void *destination,
                                                   uint32_t capacity) noexcept {
  if (!vex || !vex->Private || !destination) return 0;
  const int k = vexor::RequestedTrack(track);
  if (k < 0) return 0;
  return vexor::DecodeChunkInto(*vex->Private, k, {static_cast<uint8_t *>(destination), capacity});
}

extern "C" ORV_API uint32_t VexGetTrackData(Vex *vex, void *buffer, uint32_t tracks) noexcept {
  if (!vex || !vex->Private || !buffer) return 0;
  // Callers size the buffer at two seconds of the track (whatever a damaged chunk
  // claims, nothing goes past that).
  const int k = vexor::RequestedTrack(tracks);
  if (k < 0) return 0;
  // The buffer must hold this much, because no smaller limit can be passed through this call.
  const uint64_t capacity = 2 * vexor::HeaderBytesPerSecond(vex->Header.TrackInfo[k]);
  return VexGetTrackDataBounded(vex, tracks, buffer, static_cast<uint32_t>(std::min<uint64_t>(capacity, 0xFFFFFFFFu)));
}

extern "C" ORV_API uint32_t VexSetSound(Vex *vex, uint32_t on) noexcept {
  if (!vex || !vex->Private) return 0;
  // Any non-zero value switches sound on; values above 1 also set the last argument.
  return vexor::SetSound(*vex->Private, on != 0, on > 1) ? 1 : 0;
}

extern "C" ORV_API void VexGetSummary(Vex *vex, VexSummary *summary) noexcept {
  if (!vex || !vex->Private || !summary) return;
  const DecoderState &p = *vex->Private;
  const vexor::Stats &s = p.stats;
  const vexor::ReadStats &r = p.stream.stats();
  uint64_t now = orv::platform::MonotonicNanos();
  VexSummary out{};
  // Runs from the first decode to this call, so it includes waiting and pauses, and is 0 before
  // any frame was decoded.
  out.TotalTime = s.first_frame_seen ? vexor::Millis(now - s.first_frame_nanos) : 0;
  out.FrameTime = p.frame_time;
  out.OpenTime = vexor::Millis(s.open_nanos);
  out.FramesPlayed = s.frames_decoded;
  out.FramesSkipped = s.frames_skipped;
  const vexor::Track *master = p.sound.master_track();
  out.SoundSkips = master ? master->sound_skips : 0;
  // A copy still in progress is not included, as its time is added only when the clock stops.
  out.BlitTime = vexor::Millis(s.blit_nanos);
  out.ReadTime = vexor::Millis(r.foreground_nanos);
  out.VideoTime = vexor::Millis(s.video_nanos);
  out.AudioTime = vexor::Millis(s.audio_nanos);
  out.BackgroundReadTime = vexor::Millis(r.background_nanos);
  // Both times are summed before the division, so two halves of a millisecond are not lost.
  uint64_t read_ms = (r.foreground_nanos + r.background_nanos) / 1000000;
  uint64_t bytes = r.foreground_bytes + r.background_bytes;
  // Bytes per second: 300000 bytes in 150 ms give 2000000. Less than 1 ms of reading gives 0,
  // which avoids dividing by zero.
  out.DeviceSpeed = read_ms ? static_cast<uint32_t>(std::min<uint64_t>(bytes * 1000 / read_ms, 0xFFFFFFFFu)) : 0;
  out.SlowestFrameTime = s.slowest_ms[0];
  out.SecondSlowestFrameTime = s.slowest_ms[1];
  out.SlowestFrame = s.slowest_frame[0];
  out.SecondSlowestFrame = s.slowest_frame[1];
  out.AverageFrameSize = s.average_frame_size;
  out.MemoryUsed = static_cast<uint32_t>(std::min<uint64_t>(p.memory.peak, 0xFFFFFFFFu));
  out.ExtraBuffer = p.stream.preloaded() ? 0 : p.stream.ring_size();
  out.HighestExtraBufferUsed = r.ring_peak;
  *summary = out;
}
