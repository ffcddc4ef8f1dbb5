// Opening, feeding, pacing and pausing the audio tracks.
#include "vex/decoder/tracks.h"

#include <algorithm>
#include <new>

#include "platform/endian.h"
#include "vex/decoder/state.h"

namespace vexor {
namespace {

// The movie's back end, chosen when its first track opens.
SoundBackEnd &MovieBackEnd(DecoderState &p) {
  if (!p.sound_back_end) p.sound_back_end = DefaultSoundBackEnd();
  // Without a default back end, a clock back end owned by the state steps in, so the reference is
  // valid and later tracks get the same one.
  if (!p.sound_back_end) {
    p.own_sound_back_end = MakeClockSoundBackEnd();
    p.sound_back_end = p.own_sound_back_end.get();
  }
  return *p.sound_back_end;
}

uint64_t FrameBytes1024(uint64_t bytes_per_second, uint32_t frame_time) {
  // Multiplying before dividing keeps the fraction of a byte: 44100 bytes per second at a tenth of
  // a second per frame gives 4410 bytes, held as 4410*1024.
  return bytes_per_second * kAccumulatorOne * frame_time / kTicksPerSecond;
}

// Builds the track step by step and returns null at the first thing it cannot provide; the
// unique_ptr then frees what was made so far. Allocation exceptions pass through to OpenTracks,
// which drops the track.
std::unique_ptr<Track> OpenTrack(DecoderState &p, int k, uint32_t open_flags) {
  const uint32_t info = p.vex->Header.TrackInfo[k];
  const uint32_t rate = info & kTrackRateMask;
  if (!(info & kTrackPresent) || rate < kMinTrackRate || rate > kMaxTrackRate) return nullptr;
  auto t = std::make_unique<Track>();
  t->info = info;
  t->compressed = (info & kTrackCompressed) != 0;
  t->transform = (info & kTrackTransform) != 0;
  SoundTrack &o = t->out;
  o.index = k;
  o.channels = (info & kTrackStereo) ? 2 : 1;
  o.bits = (info & kTrack16Bit) ? 16 : 8;
  o.silence = o.bits == 16 ? kSilence16 : kSilence8;
  if (t->transform) {
    // The transform codec gives 16-bit samples whatever the word says.
    o.bits = 16;
    o.silence = kSilence16;
    t->transform_decoder.reset(TADecOpen(rate, o.channels));
    if (!t->transform_decoder) return nullptr;
  } else if (t->compressed && !p.sound.packet_trees) {
    p.sound.packet_trees = std::make_unique<PacketTrees>();
  }
  uint64_t playback_rate = rate;
  // A changed frame time changes the sound's speed by the same ratio: at rate 22050, going from a
  // frame time of 100 to 50 plays at 44100, so sound and picture stay in step.
  if (p.file_frame_time != 0 && p.frame_time != 0 && p.file_frame_time != p.frame_time)
    playback_rate = uint64_t{rate} * p.file_frame_time / p.frame_time;
  if (playback_rate == 0 || playback_rate > kMaxPlaybackRate) return nullptr;
  o.playback_rate = static_cast<uint32_t>(playback_rate);
  o.bytes_per_second = rate * o.frame_bytes();
  // The accumulators count what the device plays per frame in force.
  const uint64_t device_bps = uint64_t{o.device_bytes_per_second()};
  t->bytes_per_frame_1024 = FrameBytes1024(device_bps, p.frame_time);
  // Dividing by half of kAccumulatorOne gives the bytes of two frames in one step. The cap keeps a
  // very long frame time from asking for a huge ring.
  const uint64_t two_frames = std::min<uint64_t>(t->bytes_per_frame_1024 / (kAccumulatorOne / 2),
                                                 2ull * kMaxRingFrameSeconds * o.bytes_per_second);
  const uint64_t ring = std::max<uint64_t>(RoundUp64(two_frames + o.bytes_per_second, kRingStep), kMinTrackRing);
  if (!t->ring.Allocate(static_cast<size_t>(ring), &p.memory)) return nullptr;
  // The back end sees the ring through this span, so t->ring must neither move nor be freed until
  // the track is closed.
  o.ring = {t->ring.data(), t->ring.size()};
  std::fill(o.ring.begin(), o.ring.end(), o.silence);
  t->late_acc = device_bps * kLateStartFactor;

  t->back_end = &MovieBackEnd(p);
  if (!t->back_end->Open(o, open_flags)) return nullptr;
  const uint64_t movie = device_bps * p.vex->Header.FrameCount * p.frame_time / kTicksPerSecond;
  // The lead is about one frame plus one second of sound, but no more than the ring holds or the
  // whole movie lasts. With a frame time of 0 the movie length would come out as 0, so that limit
  // is left out.
  uint64_t lead = std::min<uint64_t>(ring, RoundUp64(t->bytes_per_frame_1024 / kAccumulatorOne + device_bps, 4));
  if (p.frame_time != 0) lead = std::min<uint64_t>(lead, RoundUp64(movie, 4));
  t->silence_lead = static_cast<uint32_t>(lead - lead % o.frame_bytes());
  return t;
}

// Bytes free in the ring: everything the back end has not yet to take.
uint32_t FreeBytes(const Track &t) {
  return static_cast<uint32_t>(t.out.ring.size()) - t.out.pending.load(std::memory_order_acquire);
}

// The bytes must already be in the ring. pending is raised last, with release order, so a reader
// that acquires the new count also sees the data and the new write position.
void Publish(Track &t, uint32_t at, uint32_t n) {
  t.out.write = at;
  t.queued += n;
  t.out.pending.fetch_add(n, std::memory_order_release);
}

// The caller keeps n within FreeBytes and to whole sample frames; nothing is checked here.
void WriteSilence(Track &t, uint32_t n) {
  RingWriter w(t.out.ring, t.out.write);
  w.Fill(t.out.silence, n);
  Publish(t, w.at(), n);
}

// Decodes a chunk of s bytes into the writer.
void WriteChunk(DecoderState &p, Track &t, const Chunk &c, uint32_t s, RingWriter &w) {
  if (!t.compressed) {
    w.Copy(c.data + 4, s);
    return;
  }
  // Compressed chunks carry a second word, the decoded size, after the length word. Callers pass s
  // above 0, which ChunkOutputBytes gives a compressed chunk only from 8 bytes on, so the
  // subtraction below cannot wrap.
  const uint8_t *body = c.data + 8;
  const uint32_t body_size = c.size - 8;
  if (t.transform) {
    const uint8_t *in = body;
    const uint8_t *end = body + body_size;
    uint32_t produced = 0;
    // Codec frames are decoded until s bytes are out, and the last one is cut to fit: for s = 5000
    // and frames of 2048 bytes the copies are 2048, 2048 and 904. A null result, an overrun or a
    // pointer that does not advance ends the loop early, and silence fills the rest, so the writer
    // moves by exactly the s bytes the caller publishes.
    while (produced < s && in < end) {
      uint32_t bytes = 0, overrun = 0;
      const void *next = nullptr;
      const int16_t *pcm = TADecFrameBounded(t.transform_decoder.get(), in, static_cast<uint32_t>(end - in),
                                             &bytes, &next, &overrun);
      if (!pcm || overrun) break;
      uint32_t n = std::min(bytes, s - produced);
      w.Copy(reinterpret_cast<const uint8_t *>(pcm), n);
      produced += n;
      const uint8_t *after = static_cast<const uint8_t *>(next);
      if (after <= in) break;
      in = after;
    }
    w.Fill(t.out.silence, s - produced);
    return;
  }
  DecodeDpcmPacket({body, body_size}, s, t.out.silence, w, *p.sound.packet_trees);
}

// late_acc gets a head start over wait_acc, and both then grow by the same step per frame, so a
// frame falls due well before it counts as late.
void ResetAccumulators(Track &t) {
  t.wait_acc = 0;
  t.late_acc = uint64_t{t.out.device_bytes_per_second()} * kLateStartFactor;
  t.clock_base = 0;
}

// The master's played position at which the frame is due: a clock_base of 10000 and a wait_acc of
// 2048 give 10002.
uint64_t ExpectedWait(const Track &t) { return t.clock_base + t.wait_acc / kAccumulatorOne; }

}  // namespace

uint64_t HeaderBytesPerSecond(uint32_t info) {
  return uint64_t{info & kTrackRateMask} * ((info & kTrackStereo) ? 2 : 1) * ((info & kTrack16Bit) ? 2 : 1);
}

uint32_t ChunkOutputBytes(const Track &t, const Chunk &c) {
  if (!c.data) return 0;
  uint32_t s = 0;
  if (!t.compressed) s = c.size - 4;
  else if (c.size >= 8) s = orv::platform::LoadLe32(c.data + 4);
  // Cut to whole sample frames, so channels and bytes stay aligned: 4003 bytes of 16-bit stereo
  // become 4000.
  return s - s % t.out.frame_bytes();
}

uint32_t OpenTracks(DecoderState &p, uint32_t open_flags) {
  uint32_t opened = 0;
  for (int k = 0; k < kTrackCount; ++k) {
    if (!(open_flags & (VEX_OPEN_TRACK(0) << k))) continue;
    std::unique_ptr<Track> t;
    try {
      t = OpenTrack(p, k, open_flags);
    } catch (const std::bad_alloc &) {
      // A track is optional: without memory for it the movie plays without it.
    }
    if (!t) continue;
    p.sound.tracks[k] = std::move(t);
    // The first track that really opens becomes the master, whatever its number; its played
    // position paces the picture.
    if (p.sound.master < 0) {
      p.sound.master = k;
      p.stream.SetService(p.sound.tracks[k]->back_end);
    }
    opened |= VEX_OPEN_TRACK(0) << k;
  }
  return opened;
}

void DecodeAudio(DecoderState &p) {
  TrackSet &set = p.sound;
  Track *m = set.master_track();
  if (!m || set.paused) return;
  if (p.frame_time != 0) set.frame_pending = true;
  // Both accumulators move on by one frame per call, even when the record has no sound, so this
  // must run once for each frame loaded while sound is on.
  m->wait_acc += m->bytes_per_frame_1024;
  m->late_acc += m->bytes_per_frame_1024;
  // In a long movie whole bytes move from the accumulators to clock_base, which keeps them small.
  // Both lose the same amount, so the gap between due and late stays.
  if (m->wait_acc > kRebaseWait && m->late_acc > kRebaseLate) {
    m->wait_acc -= kRebaseWait;
    m->late_acc -= kRebaseWait;
    m->clock_base += kRebaseBytes;
  }
  for (int k = 0; k < kTrackCount; ++k) {
    Track *t = set.tracks[k].get();
    if (!t) continue;
    const Chunk &c = p.chunks[k];
    uint32_t s = ChunkOutputBytes(*t, c);
    if (t == m) m->no_data = c.data == nullptr;
    const uint32_t frame = t->out.frame_bytes();
    uint32_t free = FreeBytes(*t);
    // What does not fit is dropped, not waited for. With 1003 bytes free and 4-byte sample frames,
    // 1000 are written.
    if (s > free) {
      ++t->overflows;
      s = free - free % frame;
    }
    t->silence_inserted = false;
    const uint32_t pending = t->out.pending.load(std::memory_order_acquire);
    // After the device ran dry, silence tops the ring up to silence_lead ahead of the new data. It
    // is limited to free - s so the chunk still fits: lead 8820, pending 820, free 20000 and s
    // 4000 give 8000 bytes. A track with nothing queued yet is only starting and gets none.
    if (t->out.starved.load() && pending < t->silence_lead && t->queued > 0) {
      uint32_t n = std::min(t->silence_lead - pending, free - s);
      n -= n % frame;
      WriteSilence(*t, n);
      ++t->sound_skips;
      t->silence_inserted = true;
      // The picture waits for the sound: this frame's data now starts later.
      if (t == m) t->clock_base += n;
    }
    t->out.starved = false;
    if (s > 0) {
      // The writer is made only now because WriteSilence may have moved out.write.
      RingWriter w(t->out.ring, t->out.write);
      WriteChunk(p, *t, c, s, w);
      Publish(*t, w.at(), s);
    }
  }
  // Sound that fell behind the frames (missing or short chunks): the frames follow it.
  if (m->queued < ExpectedWait(*m)) {
    // Both thresholds drop by the shortfall. In bytes, with clock_base 0, wait 5000, late 16000
    // and 4000 queued, late becomes 11000 on a base of 4000: due moves from 5000 to 4000 and late
    // from 16000 to 15000.
    m->late_acc -= std::min(m->late_acc, m->wait_acc);
    m->wait_acc = 0;
    m->clock_base = m->queued;
  }
}

bool FrameIsLate(DecoderState &p) {
  Track *m = p.sound.master_track();
  // Without a running master clock, or when the master had no chunk for this frame, there is
  // nothing to measure lateness by.
  if (!m || p.frame_time == 0 || p.sound.paused || m->no_data) return false;
  uint64_t played = m->back_end->PlayedPosition(m->out);
  if (played < m->clock_base + m->late_acc / kAccumulatorOne) return false;
  // A late answer also withdraws the frame from waiting, so this call is more than a query.
  p.sound.frame_pending = false;
  return true;
}

bool MayShow(DecoderState &p) {
  Track *m = p.sound.master_track();
  if (!m) return true;
  // Compares with the due position, not the late one, and lets the frame through slightly early by
  // kShowSlack.
  return m->back_end->PlayedPosition(m->out) + kShowSlack >= ExpectedWait(*m);
}

void ResetTracks(DecoderState &p) {
  for (auto &t : p.sound.tracks) {
    if (!t) continue;
    t->back_end->Reset(t->out);
    // queued and clock_base are compared with the back end's played position, so they restart
    // along with it. A queued of 0 also keeps DecodeAudio from adding a silence lead before the
    // first new data.
    t->queued = 0;
    t->out.starved = false;
    ResetAccumulators(*t);
  }
  p.sound.frame_pending = false;
}

void CloseTracks(DecoderState &p) {
  for (auto &t : p.sound.tracks) {
    if (!t) continue;
    // The back end lets go of the track before the ring it plays from is freed.
    t->back_end->Close(t->out);
    t.reset();
  }
  p.sound.master = -1;
  p.sound.packet_trees.reset();
}

bool SetSound(DecoderState &p, bool on, bool force_lead) {
  TrackSet &set = p.sound;
  if (!on) {
    if (set.paused) return true;
    set.pause_frame = p.vex->CurrentFrame;
    set.paused = true;
    for (auto &t : set.tracks) {
      if (!t) continue;
      t->back_end->Pause(t->out);
      // Bytes the pause took back were never played, so they no longer count as queued; the min
      // keeps the count from going below 0.
      t->queued -= std::min<uint64_t>(t->queued, t->out.dropped);
    }
    return true;
  }
  if (!set.paused) return true;
  // Resumed where it paused, the sound goes on with what the pause took back (nothing
  // was written since). After a step to another frame that sound no longer belongs,
  // so the device starts on a lead of silence instead, unless playing starts afresh
  // at frame 0.
  const bool same_frame = p.vex->CurrentFrame == set.pause_frame && !force_lead;
  const bool lead = !same_frame && p.vex->CurrentFrame != 0;
  for (auto &t : set.tracks) {
    if (!t) continue;
    t->back_end->PlayedPosition(t->out);
    if (same_frame) {
      // Must come before the next line, which adds to queued what is pending once the sound is
      // restored.
      RestoreDropped(t->out);
      t->queued += t->out.pending.load(std::memory_order_acquire);
    } else if (lead) {
      uint32_t n = std::min(t->silence_lead, FreeBytes(*t));
      WriteSilence(*t, n - n % t->out.frame_bytes());
    }
    t->out.dropped = 0;
    // The next frame is due once what is now pending has played.
    t->late_acc = uint64_t{t->out.device_bytes_per_second()} * kLateStartFactor;
    t->wait_acc = 0;
    t->clock_base = t->queued;
    // On failure paused stays true, so DecodeAudio goes on writing nothing.
    if (!t->back_end->Resume(t->out)) return false;
  }
  set.paused = false;
  return true;
}

// Decodes through the same WriteChunk as playback but into the caller's memory, leaving the ring,
// queued and the accumulators alone. It does use the track's own transform decoder and the shared
// packet trees.
uint32_t DecodeChunkInto(DecoderState &p, int k, std::span<uint8_t> out) {
  Track *t = p.sound.tracks[k].get();
  const Chunk &c = p.chunks[k];
  if (!t || !c.data) return 0;
  uint32_t s = static_cast<uint32_t>(std::min<uint64_t>(ChunkOutputBytes(*t, c), out.size()));
  s -= s % t->out.frame_bytes();
  if (s == 0) return 0;
  RingWriter w(out.first(s), 0);
  WriteChunk(p, *t, c, s, w);
  return s;
}

}  // namespace vexor
