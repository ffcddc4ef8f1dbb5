/*
 * Drives a CVReader through the playback loop's calls and decides when the next frame is due.
 * DecodeFrame, CopyToDisplay and Advance take a frame through, and Wait is polled until it returns
 * false. Frames are counted by sequence_, which keeps growing across plays, so sound positions and
 * clock times refer to the same number. While sound is playing, pacing follows the bytes the
 * device has played; otherwise it follows a monotonic clock anchored to a frame. Opening hands the
 * reader and its descriptor to the movie first and tries the sound afterwards.
 */
#include "player/zelm_movie.h"

#include <algorithm>
#include <optional>

#include "platform/clock.h"
#include "platform/ticks.h"
#include "player/zelm_sound.h"
#include "zelm/format/container.h"
#include "zelmdec.h"

namespace orv::player {
namespace {

namespace pf = orv::platform;

constexpr uint32_t kCopy32 = 3;
constexpr uint32_t kCopy32Alpha = 5;
constexpr uint64_t kNanosPerSecond = 1'000'000'000;
constexpr uint64_t kTicksPerSecond = pf::kTicksPerSecond;
constexpr uint64_t kNanosPerTick = kNanosPerSecond / kTicksPerSecond;

// Saturates at the largest 32-bit value instead of wrapping.
uint32_t Millis(uint64_t nanos) { return static_cast<uint32_t>(std::min<uint64_t>(nanos / 1'000'000, 0xFFFFFFFFu)); }

// The time of one frame as a fraction of nanoseconds; 0 plays as fast as possible.
struct FramePeriod {
  uint64_t num = 0, den = 1;
  // Multiplies before dividing, so rounding never adds up over the frames. With num = 1001 * 10^9
  // and den = 30000, frame 1 falls at 33366666 ns and frame 30000 at exactly 1001 s. That product
  // would outgrow 64 bits after some 18 million frames, hence the 128-bit step.
  uint64_t At(uint64_t frames) const {
    return static_cast<uint64_t>(static_cast<unsigned __int128>(frames) * num / den);
  }
  // Rounded to the nearest tick: 33366666 ns gives 3337 ticks of 10 microseconds.
  uint32_t Ticks() const { return static_cast<uint32_t>(std::min<uint64_t>((num / den + kNanosPerTick / 2) / kNanosPerTick, 0xFFFFFFFFu)); }
};

// The player's rate replaces the file's with /F, as for palette video: f > 0 frames
// per second, otherwise a negated frame time in 10-microsecond ticks (0: as fast as
// possible).
FramePeriod PeriodOf(const CVReader &r, const Settings &settings) {
  if (settings.open_flags & open_flag::kSetRate) {
    const int32_t f = settings.frame_rate;
    // With 100000 ticks a second, 25 gives 4000 ticks, or 40 ms, and so does -4000. The negation
    // is done in 64 bits because the lowest int32_t has no positive counterpart in 32.
    const uint64_t ticks = f > 0 ? kTicksPerSecond / static_cast<uint64_t>(f) : static_cast<uint64_t>(-int64_t{f});
    return {ticks * kNanosPerTick, 1};
  }
  if (r.rate_num == 0 || r.rate_den == 0) return {kNanosPerSecond, r.rate};
  return {uint64_t{r.rate_den} * kNanosPerSecond, r.rate_num};
}

// The summary's data-rate figures from the frame index: the average record and the
// busiest run of one second's frames (all of them in a movie shorter than a second).
struct RateFigures {
  uint32_t average = 0, highest = 0, highest_frame = 1;
};

// Slides a window of `second` frames over the index. With a window of 3 and sizes 5, 1, 4, 6, 2
// the sums are 5, 6, 10, 11, 12, so the highest is 12, starting at frame 3. Frame numbers here
// start at 1, and on a tie the earliest window stays.
RateFigures RatesOf(CVReader &r) {
  RateFigures f;
  const uint32_t n = r.frame_count, second = std::max(1u, r.rate);
  uint64_t total = 0, window = 0, best = 0;
  for (uint32_t k = 1; k <= n; ++k) {
    total += CVFrameSize(&r, k);
    window += CVFrameSize(&r, k);
    if (k > second) window -= CVFrameSize(&r, k - second);
    if (window > best) {
      best = window;
      f.highest_frame = k > second ? k - second + 1 : 1;
    }
  }
  if (n) f.average = static_cast<uint32_t>(total / n);
  f.highest = static_cast<uint32_t>(std::min<uint64_t>(best, 0xFFFFFFFFu));
  return f;
}

// Owns the reader. DecodeFrame records in shown_ which frame is up, so Wait asks about the same
// next frame whether or not Advance has already moved sequence_ on.
class ZelmMovie final : public MovieSource {
 public:
  ZelmMovie(CVReader *reader, Descriptor fd, const Settings &settings, uint64_t open_nanos)
      : reader_(reader),
        fd_(std::move(fd)),
        period_(PeriodOf(*reader, settings)),
        rates_(RatesOf(*reader)),
        open_nanos_(open_nanos) {
    never_skip_ = (settings.open_flags & open_flag::kNeverSkip) != 0;
    alpha_ = (reader->video_flags & zelm::kVideoAlpha) != 0;
    if (settings.sound_only) CVSetVideo(reader_, 0);
  }
  // The reader is closed here in the body, while fd_, destroyed after it as a member, is still
  // open under it.
  ~ZelmMovie() override {
    sound_.reset();
    CVClose(reader_);
  }

  void OpenSound(const MovieFile &file, const Settings &settings, vexor::SoundBackEnd *back_end) {
    const FramePeriod file_period = PeriodOf(*reader_, Settings{});
    if (period_.num == 0) return;  // as fast as possible: no sound to keep to
    const uint32_t tracks = (settings.open_flags >> open_flag::kFirstTrackBit) & open_flag::kTrackMask;
    if (tracks == 0) return;
    // The sound plays faster or slower with the frames when the player's rate
    // replaces the file's.
    unsigned __int128 n = static_cast<unsigned __int128>(file_period.num) * period_.den;
    // n / d is the file's frame time over the player's. A 25 fps file played at 50 gives 40 ms /
    // 20 ms = 2, which doubles the device rate.
    unsigned __int128 d = static_cast<unsigned __int128>(file_period.den) * period_.num;
    // Halving both sides keeps the ratio, less the bits shifted out, until each fits the 64-bit
    // parameters. ZelmSound::Open returns null if either side arrives as zero.
    while (n > UINT64_MAX || d > UINT64_MAX) {
      n >>= 1;
      d >>= 1;
    }
    // The frame time passed is the file's even when the player's rate replaces it: a frame covers
    // the same number of sound bytes at any speed, and only the device rate changes.
    sound_ = ZelmSound::Open(file, back_end, tracks, file_period.num, file_period.den, static_cast<uint64_t>(n),
                             static_cast<uint64_t>(d));
  }

  int width() const override { return static_cast<int>(reader_->width); }
  int height() const override { return static_cast<int>(reader_->height); }
  uint32_t frame_count() const override { return reader_->frame_count; }
  // The reader counts frames from 1, the playback loop from 0.
  uint32_t current_frame() const override { return reader_->frame - 1; }
  bool true_colour() const override { return true; }
  void SetRounds(int32_t rounds) override {
    if (sound_) sound_->SetRounds(rounds);
  }
  // Centres the picture; a movie larger than the display starts at 0 rather than at a negative
  // offset. Until this has run, CopyToDisplay draws nothing and no frame is skipped.
  void Attach(Display &display) override {
    display_ = &display;
    x_ = static_cast<uint32_t>(std::max(0, (display.width() - width()) / 2));
    y_ = static_cast<uint32_t>(std::max(0, (display.height() - height()) / 2));
  }
  const uint8_t *ChangedPalette() const override { return nullptr; }

  void DecodeFrame() override {
    const uint64_t start = pf::MonotonicNanos();
    StopBlitClock(start);
    if (!first_frame_nanos_) first_frame_nanos_ = start;
    shown_ = sequence_;
    due_passed_ = false;
    ++frames_decoded_;
    CVDecodeFrame(reader_);
    const uint64_t decoded = pf::MonotonicNanos();
    video_nanos_ += decoded - start;
    // Judged after decoding, so the time the decode took counts towards being late. `decoded` is
    // taken before this because Late also feeds the sound, which must not be booked as video time.
    skip_ = display_ && !never_skip_ && period_.num != 0 && Late();
    if (skip_) ++frames_skipped_;
    NoteDuration(decoded - start);
  }

  void CopyToDisplay(Display &display) override {
    if (skip_ || display_ != &display || !display.true_colour()) return;
    // The blit clock is left running on return and stopped by the next Wait, Advance or
    // DecodeFrame, so it also covers what the caller does with the copied picture in between.
    blit_start_ = pf::MonotonicNanos();
    blit_running_ = true;
    CVCopyToBuffer(reader_, display.bits(), display.pitch(), static_cast<uint32_t>(display.height()), x_, y_,
                   alpha_ ? kCopy32Alpha : kCopy32);
    // Blends in place, which works because the conversion above has just rewritten these pixels. A
    // second pass over blended pixels would turn them black, since their alpha is then 0.
    if (alpha_) {
      for (int row = 0; row < height(); ++row)
        BlendOverBlack(reinterpret_cast<uint32_t *>(display.bits() + static_cast<size_t>(y_ + row) * display.pitch()) + x_,
                       static_cast<size_t>(width()));
    }
    display.Copy({static_cast<int>(x_), static_cast<int>(y_), width(), height()});
  }

  void Advance() override {
    const uint64_t start = pf::MonotonicNanos();
    StopBlitClock(start);
    CVNextFrame(reader_);
    read_nanos_ += pf::MonotonicNanos() - start;
    ++sequence_;
    // Lets the sound drop its records of earlier plays and moves on the limit to how far ahead it
    // decodes.
    if (sound_) sound_->Reached(sequence_);
  }

  // True means keep waiting. Once the next frame is due, due_passed_ holds the answer at false
  // until DecodeFrame clears it.
  bool Wait() override {
    const uint64_t now = pf::MonotonicNanos();
    StopBlitClock(now);
    if (due_passed_) return false;
    const uint64_t next = shown_ + 1;
    if (SoundPaces()) {
      // Feeding first may decode the sound of the next frame, without which StartOf has no answer
      // and the clock below takes over.
      sound_->Feed();
      if (const auto start = sound_->StartOf(next)) {
        // Drops the old anchor, so that if the sound ends or is switched off the clock starts from
        // that moment and not from a stale time.
        anchored_ = false;
        if (sound_->Played() < *start) return true;
        due_passed_ = true;
        return false;
      }
    }
    if (period_.num == 0) return false;
    if (!anchored_) {
      anchored_ = true;
      anchor_nanos_ = now;
      anchor_sequence_ = shown_;
    }
    // Counted from the anchor, not from the previous frame, so late polls don't add up. With 40 ms
    // frames and frame 10 anchored at 1000 ms, frame 11 is due at 1040 and frame 12 at 1080.
    const uint64_t due = anchor_nanos_ + period_.At(next - anchor_sequence_);
    if (now < due) return true;
    // More than a frame behind: the clock starts again from here.
    if (now > due + period_.At(1)) {
      // In that example, a poll at 1070 keeps the anchor and frame 12 stays due at 1080, which
      // makes up the delay. A poll at 1100 anchors frame 11 there, so frame 12 is due at 1140 and
      // no burst of frames follows.
      anchor_nanos_ = now;
      anchor_sequence_ = next;
    }
    due_passed_ = true;
    return false;
  }

  // With the sound off, SoundPaces is false and Wait falls back to the clock. False is returned
  // only when resuming the sound fails.
  bool SetSound(bool on) override {
    sound_on_ = on;
    if (!sound_) return true;
    if (!on) {
      sound_->Pause();
      return true;
    }
    return sound_->Resume();
  }

  // Times are summed in nanoseconds and turned into milliseconds only here, so steps shorter than
  // a millisecond still count. The screen colours and blitter name in f are left as they are.
  void FillSummary(SummaryFigures &f) override {
    VexSummary &s = f.summary;
    const uint64_t now = pf::MonotonicNanos();
    s = VexSummary{};
    s.TotalTime = first_frame_nanos_ ? Millis(now - first_frame_nanos_) : 0;
    s.FrameTime = period_.Ticks();
    s.OpenTime = Millis(open_nanos_);
    s.FramesPlayed = frames_decoded_;
    s.FramesSkipped = frames_skipped_;
    s.SoundSkips = sound_ ? sound_->sound_skips() : 0;
    s.BlitTime = Millis(blit_nanos_);
    s.ReadTime = Millis(read_nanos_);
    s.VideoTime = Millis(video_nanos_);
    s.AudioTime = sound_ ? Millis(sound_->decode_nanos()) : 0;
    s.SlowestFrameTime = slowest_ms_[0];
    s.SecondSlowestFrameTime = slowest_ms_[1];
    s.SlowestFrame = slowest_frame_[0];
    s.SecondSlowestFrame = slowest_frame_[1];
    s.AverageFrameSize = rates_.average;
    f.highest_rate = rates_.highest;
    f.highest_rate_frame = rates_.highest_frame;
  }

 private:
  bool SoundPaces() {
    return sound_ && sound_on_ && !sound_->Exhausted();
  }

  // Its sound is half a second past.
  bool Late() {
    if (!SoundPaces()) return false;
    sound_->Feed();
    const auto start = sound_->StartOf(sequence_);
    return start && sound_->Played() > *start + sound_->bytes_per_second() / 2;
  }

  void StopBlitClock(uint64_t now) {
    if (!blit_running_) return;
    blit_nanos_ += now - blit_start_;
    blit_running_ = false;
  }

  // Keeps the two longest decodes. Times of 5, 9 and 7 ms for frames 1 to 3 leave frame 2 first
  // and frame 3 second. Frame number 0 marks an empty place, so a decode of 0 ms can still fill
  // one. Must run before Advance changes the current frame.
  void NoteDuration(uint64_t nanos) {
    const uint32_t ms = Millis(nanos);
    const uint32_t frame = current_frame() + 1;
    if (ms > slowest_ms_[0] || !slowest_frame_[0]) {
      slowest_ms_[1] = slowest_ms_[0];
      slowest_frame_[1] = slowest_frame_[0];
      slowest_ms_[0] = ms;
      slowest_frame_[0] = frame;
    } else if (ms > slowest_ms_[1] || !slowest_frame_[1]) {
      slowest_ms_[1] = ms;
      slowest_frame_[1] = frame;
    }
  }

  CVReader *reader_;
  Descriptor fd_;  // the file a movie at an offset is read from
  std::unique_ptr<ZelmSound> sound_;
  FramePeriod period_;
  RateFigures rates_;
  Display *display_ = nullptr;
  uint32_t x_ = 0, y_ = 0;
  bool alpha_ = false;
  bool never_skip_ = false;
  bool sound_on_ = true;
  bool skip_ = false;
  // Frames counted from the open across plays: the one being decoded, the one shown.
  uint64_t sequence_ = 0;
  uint64_t shown_ = 0;
  bool due_passed_ = false;  // the next frame's time has come
  bool anchored_ = false;
  uint64_t anchor_nanos_ = 0;
  uint64_t anchor_sequence_ = 0;
  // The summary's figures.
  uint64_t open_nanos_;
  uint64_t first_frame_nanos_ = 0;
  uint64_t video_nanos_ = 0, blit_nanos_ = 0, read_nanos_ = 0;
  uint64_t blit_start_ = 0;
  bool blit_running_ = false;
  uint32_t frames_decoded_ = 0, frames_skipped_ = 0;
  uint32_t slowest_ms_[2] = {0, 0};
  uint32_t slowest_frame_[2] = {0, 0};
};

}  // namespace

// The stem must match and the fourth byte must be one of the listed revisions; any other revision
// is refused.
bool IsZelmMagic(const std::array<char, 4> &magic) {
  if (!std::equal(zelm::kMagicStem.begin(), zelm::kMagicStem.end(), magic.begin())) return false;
  switch (static_cast<zelm::Revision>(magic[3])) {
    case zelm::Revision::kF:
    case zelm::Revision::kG:
    case zelm::Revision::kH:
    case zelm::Revision::kI: return true;
  }
  return false;
}

std::unique_ptr<MovieSource> OpenZelmMovie(const MovieFile &file, const Settings &settings,
                                           vexor::SoundBackEnd *sound) {
  const uint64_t start = pf::MonotonicNanos();
  CVReader *reader = nullptr;
  Descriptor fd;
  if (file.whole_file) {
    reader = CVOpen(file.path.c_str(), CV_OPEN_FOREGROUND | CV_OPEN_ALPHA);
  } else {
    fd = Descriptor(file.OpenAtMovie());
    if (fd.get() < 0) return nullptr;
    // With CV_OPEN_HANDLE the path argument carries the descriptor's number instead of a pointer
    // to a name.
    reader = CVOpen(reinterpret_cast<const char *>(static_cast<intptr_t>(fd.get())),
                    CV_OPEN_FOREGROUND | CV_OPEN_ALPHA | CV_OPEN_HANDLE);
  }
  if (!reader) return nullptr;
  auto movie = std::make_unique<ZelmMovie>(reader, std::move(fd), settings, pf::MonotonicNanos() - start);
  // The result is not checked: when no track can play, sound_ stays null and the movie runs on the
  // clock.
  movie->OpenSound(file, settings, sound);
  return movie;
}

void BlendOverBlack(uint32_t *pixels, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    const uint32_t p = pixels[i];
    const uint32_t a = p >> 24;
    // c * a / 255 rounded to the nearest, for each colour.
    auto scale = [a](uint32_t c) {
      // Divides by 255 without a division. For c = 200 and a = 128, t is 25728, t >> 8 is 100, and
      // 25828 >> 8 gives 100 (exactly 100.39). Full alpha leaves 255 at 255.
      const uint32_t t = c * a + 128;
      return (t + (t >> 8)) >> 8;
    };
    pixels[i] = scale(p >> 16 & 0xFF) << 16 | scale(p >> 8 & 0xFF) << 8 | scale(p & 0xFF);
  }
}

}  // namespace orv::player
