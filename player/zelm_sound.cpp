#include "player/zelm_sound.h"

#include <algorithm>
#include <cstring>

#include "platform/clock.h"
#include "zelm/format/container.h"

namespace orv::player {
namespace {

constexpr int kChoosableTracks = 7;  // /T names tracks 0 to 6
constexpr uint32_t kMinRate = 1000;
constexpr uint32_t kMaxRate = 192000;
// Sound decoded ahead of the device: enough to ride out slow frames; a frame whose
// sound is half of it past is late.
constexpr uint32_t kAheadMillis = 1000;
constexpr uint32_t kRingStep = 4096;
// A frame's sound beyond this many seconds of the track is damage, not sound.
constexpr uint32_t kMaxFrameSeconds = 4;
// The sound a movie's first frame may carry ahead of the picture, at most.
constexpr uint32_t kLeadMillis = 1000;
// Frames whose sound is decoded ahead of the picture, at most (frames without sound
// fill no ring).
constexpr uint64_t kMaxFramesAhead = 512;
constexpr uint64_t kNanosPerSecond = 1'000'000'000;

// The room for one frame's decoded sound: the lead a movie's first frame carries
// plus two frame times, at most kMaxFrameSeconds. A frame whose sound would not fit is
// damage and is passed over.
uint32_t FrameRoom(uint32_t bytes_per_second, uint32_t frame_bytes, uint64_t frame_num, uint64_t frame_den) {
  const unsigned __int128 frame_time = static_cast<unsigned __int128>(bytes_per_second) * frame_num / frame_den;
  const unsigned __int128 lead = uint64_t{bytes_per_second} * kLeadMillis / 1000;
  const unsigned __int128 wanted = lead + 2 * frame_time / kNanosPerSecond;
  const unsigned __int128 limit = uint64_t{bytes_per_second} * kMaxFrameSeconds;
  const auto room = static_cast<uint32_t>(std::min(wanted, limit));
  return std::max(room - room % frame_bytes, frame_bytes);
}

}  // namespace

std::unique_ptr<ZelmSound> ZelmSound::Open(const MovieFile &file, vexor::SoundBackEnd *back_end,
                                           uint32_t track_bits, uint64_t frame_num,
                                           uint64_t frame_den, uint64_t speed_num, uint64_t speed_den) {
  if (speed_num == 0 || speed_den == 0 || frame_den == 0) return nullptr;
  std::unique_ptr<ZelmSound> s(new ZelmSound());
  if (file.whole_file) {
    s->reader_ = CVOpen(file.path.c_str(), CV_OPEN_FOREGROUND);
  } else {
    s->fd_ = Descriptor(file.OpenAtMovie());
    if (s->fd_.get() < 0) return nullptr;
    s->reader_ = CVOpen(reinterpret_cast<const char *>(static_cast<intptr_t>(s->fd_.get())),
                        CV_OPEN_FOREGROUND | CV_OPEN_HANDLE);
  }
  if (!s->reader_) return nullptr;
  CVSetVideo(s->reader_, 0);
  // The player's sound output when it has one, else a clock of this movie's own.
  s->back_end_ = back_end ? back_end : vexor::DefaultSoundBackEnd();
  if (!s->back_end_) {
    s->own_back_end_ = vexor::MakeClockSoundBackEnd();
    s->back_end_ = s->own_back_end_.get();
  }
  const uint32_t tracks = std::min<uint32_t>(s->reader_->track_count, kChoosableTracks);
  for (uint32_t k = 0; k < tracks; ++k) {
    if (!(track_bits & (1u << k))) continue;
    const uint32_t format = CVTrackFormat(s->reader_, k);
    const uint32_t rate = format & zelm::kTrackRateMask;
    const uint64_t playback_rate = uint64_t{rate} * speed_num / speed_den;
    if (!(format & zelm::kTrackTransform) || rate < kMinRate || playback_rate < kMinRate ||
        playback_rate > kMaxRate)
      continue;
    auto t = std::make_unique<Track>();
    t->decoder = CVTrackOpen(s->reader_, k);
    if (!t->decoder) continue;
    vexor::SoundTrack &o = t->out;
    o.index = static_cast<int>(k);
    o.channels = format & zelm::kTrackStereo ? 2 : 1;
    o.bits = format & zelm::kTrack16Bit ? 16 : 8;
    o.silence = o.bits == 16 ? 0 : 0x80;
    o.bytes_per_second = rate * o.frame_bytes();
    o.playback_rate = static_cast<uint32_t>(playback_rate);
    t->frame.resize(FrameRoom(o.bytes_per_second, o.frame_bytes(), frame_num, frame_den));
    const uint64_t ahead = uint64_t{o.bytes_per_second} * kAheadMillis / 1000;
    const uint64_t ring = (ahead + 2ull * t->frame.size() + kRingStep - 1) / kRingStep * kRingStep;
    t->ring.assign(static_cast<size_t>(ring), o.silence);
    o.ring = t->ring;
    if (!s->back_end_->Open(o, 0)) {
      CVTrackClose(t->decoder);
      continue;  // a device that cannot open drops its track; the movie plays on
    }
    s->tracks_.push_back(std::move(t));
  }
  if (s->tracks_.empty()) return nullptr;
  s->frame_count_ = s->reader_->frame_count;
  s->frame_bytes_num_ = static_cast<unsigned __int128>(frame_num) * s->tracks_.front()->out.bytes_per_second;
  s->frame_bytes_den_ = static_cast<unsigned __int128>(frame_den) * kNanosPerSecond;
  return s;
}

ZelmSound::~ZelmSound() {
  for (auto &t : tracks_) {
    back_end_->Close(t->out);
    CVTrackClose(t->decoder);
  }
  CVClose(reader_);
}

void ZelmSound::Write(Track &t, const uint8_t *bytes, uint32_t n) {
  const uint32_t size = static_cast<uint32_t>(t.ring.size());
  uint32_t at = t.out.write;
  for (uint32_t done = 0; done < n;) {
    const uint32_t part = std::min(n - done, size - at);
    std::memcpy(t.ring.data() + at, bytes + done, part);
    done += part;
    at = (at + part) % size;
  }
  t.out.write = at;
  t.written += n;
  t.out.pending.fetch_add(n, std::memory_order_release);
}

bool ZelmSound::DecodeOneFrame() {
  for (const auto &t : tracks_) {
    const uint32_t free = static_cast<uint32_t>(t->ring.size()) - t->out.pending.load(std::memory_order_acquire);
    if (free < t->frame.size()) return false;
  }
  if (reader_->frame == 1) {
    play_starts_.push_back(tracks_.front()->written);
    // Each play sounds as the track decodes from its start: the decoder's overlap
    // with the end of the last play is not carried over.
    if (decoded_frames_ > 0) {
      for (auto &t : tracks_) {
        CVTrackClose(t->decoder);
        t->decoder = CVTrackOpen(reader_, static_cast<uint32_t>(t->out.index));
      }
    }
  }
  for (auto &t : tracks_) {
    uint32_t n = t->decoder ? CVTrackDecodeBounded(t->decoder, t->frame.data(),
                                                   static_cast<uint32_t>(t->frame.size()), nullptr)
                            : 0;
    n -= n % t->out.frame_bytes();
    Write(*t, t->frame.data(), n);
  }
  ++decoded_frames_;
  const uint32_t count = reader_->frame_count;
  if (reader_->frame >= count && rounds_ > 0 && decoded_frames_ >= uint64_t{count} * static_cast<uint32_t>(rounds_)) {
    finished_ = true;
    return false;
  }
  CVNextFrame(reader_);  // after the last frame, the first
  return true;
}

void ZelmSound::Feed() {
  if (paused_) return;
  const uint64_t start = platform::MonotonicNanos();
  while (!finished_ && decoded_frames_ < picture_at_ + kMaxFramesAhead && DecodeOneFrame()) {
  }
  decode_nanos_ += platform::MonotonicNanos() - start;
  back_end_->Service();
  // The device ran dry before the end: the decoder fell behind.
  if (tracks_.front()->out.starved.exchange(false) && !finished_) ++sound_skips_;
}

uint64_t ZelmSound::Played() { return back_end_->PlayedPosition(tracks_.front()->out); }

std::optional<uint64_t> ZelmSound::StartOf(uint64_t sequence) const {
  const uint64_t play = sequence / frame_count_;
  const uint64_t written = tracks_.front()->written;
  if (play < first_play_) return std::nullopt;
  const uint64_t i = play - first_play_;
  if (i >= play_starts_.size()) {
    // The end of the last play: when its sound is over.
    if (finished_ && sequence == decoded_frames_) return written;
    return std::nullopt;
  }
  const uint64_t into = static_cast<uint64_t>(frame_bytes_num_ * (sequence % frame_count_) / frame_bytes_den_);
  uint64_t due = play_starts_[i] + into;
  // A play whose sound is shorter than its frames: its later frames keep to the clock
  // from the end of its sound.
  if (i + 1 < play_starts_.size()) due = std::min(due, play_starts_[i + 1]);
  if (i + 1 == play_starts_.size() && finished_) due = std::min(due, written);
  return due;
}

void ZelmSound::Reached(uint64_t sequence) {
  picture_at_ = sequence;
  const uint64_t play = sequence / frame_count_;
  while (first_play_ < play && play_starts_.size() > 1) {
    play_starts_.pop_front();
    ++first_play_;
  }
}

bool ZelmSound::Exhausted() { return finished_ && Played() >= tracks_.front()->written; }

uint32_t ZelmSound::bytes_per_second() const { return tracks_.front()->out.device_bytes_per_second(); }

void ZelmSound::Pause() {
  if (paused_) return;
  paused_ = true;
  for (auto &t : tracks_) back_end_->Pause(t->out);
}

bool ZelmSound::Resume() {
  if (!paused_) return true;
  bool ok = true;
  for (auto &t : tracks_) {
    vexor::RestoreDropped(t->out);
    ok = back_end_->Resume(t->out) && ok;
  }
  paused_ = false;
  return ok;
}

}  // namespace orv::player
