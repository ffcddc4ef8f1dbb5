// Compressed-video tracks: each frame's audio packet is decoded and handed on.
#include <algorithm>
#include <cstring>
#include <vector>

#include "orvutil/input/sound_source.h"
#include "orvutil/input/sound_texts.h"
#include "zelm/decoder/reader.h"
#include "zelm/format/container.h"
#include "zelmdec.h"

namespace orv::input {
namespace {

using zelm::kTrackRateMask;
using zelm::kTrackStereo;
constexpr uint64_t kTicksPerSecond = 100000;  // frame times are in 10-microsecond units
// A packet is one frame's sound; a track whose table claims more than this many
// seconds per packet is read with this much (the rest of such a packet is dropped),
// so that a small file cannot make the reader take memory it never fills.
constexpr uint64_t kMaxPacketSeconds = 4;
constexpr uint32_t kMinPacketBuffer = 1 << 16;

struct ReaderCloser {
  void operator()(CVReader *reader) const { CVClose(reader); }
};
struct TrackCloser {
  void operator()(CVTrack *track) const { CVTrackClose(track); }
};
using ReaderPtr = std::unique_ptr<CVReader, ReaderCloser>;
using TrackPtr = std::unique_ptr<CVTrack, TrackCloser>;

class ZelmSource final : public SoundSource {
 public:
  ZelmSource(ReaderPtr reader, TrackPtr track, uint32_t index, std::shared_ptr<void> keep_alive)
      : keep_alive_(std::move(keep_alive)), reader_(std::move(reader)), track_(std::move(track)), index_(index),
        packet_(track_->buffer_size) {}

  uint32_t Read(uint8_t *destination, uint32_t max) override {
    uint32_t done = 0;
    while (done < max) {
      if (at_ == filled_ && !DecodeNextFrame()) break;
      const uint32_t take = std::min(max - done, filled_ - at_);
      std::memcpy(destination + done, packet_.data() + at_, take);
      at_ += take;
      done += take;
    }
    return done;
  }

  // The codec carries each frame's overlap into the next: a fresh one starts again.
  void Rewind() override {
    CVGoto(reader_.get(), 1);
    track_.reset(CVTrackOpen(reader_.get(), index_));
    if (track_) track_->buffer_size = std::min(track_->buffer_size, static_cast<uint32_t>(packet_.size()));
    frames_read_ = 0;
    at_ = filled_ = 0;
  }

  uint32_t BufferSize() const override { return static_cast<uint32_t>(packet_.size()); }

 private:
  // The current frame's packet, then on to the next frame; false after the last.
  bool DecodeNextFrame() {
    CVReader *reader = reader_.get();
    while (frames_read_ < reader->frame_count) {
      filled_ = !track_ || packet_.empty() ? 0 : CVTrackDecode(track_.get(), packet_.data());
      filled_ = std::min<uint32_t>(filled_, static_cast<uint32_t>(packet_.size()));
      at_ = 0;
      ++frames_read_;
      // The reader wraps to the first frame after the last: stop short of that.
      if (frames_read_ < reader->frame_count) CVNextFrame(reader);
      if (filled_) return true;
    }
    return false;
  }

  std::shared_ptr<void> keep_alive_;  // before the reader: it goes after it
  ReaderPtr reader_;
  TrackPtr track_;
  uint32_t index_;
  std::vector<uint8_t> packet_;
  uint32_t frames_read_ = 0;
  uint32_t at_ = 0;
  uint32_t filled_ = 0;
};

void Report(ORVMessageFn callback, std::string_view text) {
  if (callback) callback(std::string(text).c_str(), kMessageError);
}

SoundFormat TrackFormat(uint32_t word, const CVTrack &track) {
  SoundFormat format;
  format.rate = word & kTrackRateMask;
  format.bits = track.bits;
  format.channels = word & kTrackStereo ? 2 : 1;
  return format;
}

}  // namespace

std::optional<OpenedSound> OpenZelmSound(const ZelmOpener &open, uint32_t track, ORVMessageFn callback,
                                         bool *refused, std::shared_ptr<void> keep_alive) {
  *refused = false;
  ReaderPtr reader(open(CV_OPEN_FOREGROUND));
  if (!reader) return std::nullopt;
  CVSetVideo(reader.get(), 0);
  TrackPtr opened_track(CVTrackOpen(reader.get(), track));
  const uint32_t word = CVTrackFormat(reader.get(), track);
  if (!opened_track || (word & kTrackRateMask) == 0) {
    Report(callback, kNoSoundInZelm);
    *refused = true;
    return std::nullopt;
  }
  const SoundFormat format = TrackFormat(word, *opened_track);
  const uint64_t per_second = uint64_t{format.rate} * format.bytes_per_frame();
  const uint64_t cap = std::max<uint64_t>(kMinPacketBuffer, per_second * kMaxPacketSeconds);
  opened_track->buffer_size = static_cast<uint32_t>(std::min<uint64_t>(opened_track->buffer_size, cap));
  // The duration gives the estimate; the track is read to the movie's last frame.
  const CVReader &r = *reader;
  const uint64_t frame_time = r.rate_num ? kTicksPerSecond * r.rate_den / r.rate_num : 0;
  uint64_t total = r.rate_num ? uint64_t{r.frame_count} * r.rate_den * per_second / r.rate_num : 0;
  total = std::min<uint64_t>(total, UINT32_MAX);
  total -= total % format.bytes_per_frame();
  OpenedSound sound{std::make_unique<ZelmSource>(std::move(reader), std::move(opened_track), track,
                                                 std::move(keep_alive)),
                    SoundKind::kZelmTrack,
                    "",
                    format,
                    static_cast<uint32_t>(total),
                    static_cast<uint32_t>(std::min<uint64_t>(frame_time, UINT32_MAX))};
  return sound;
}

}  // namespace orv::input
