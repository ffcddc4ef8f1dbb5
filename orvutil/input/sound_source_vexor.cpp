// Palette-video tracks: each frame's chunk is decoded and handed on.
#include <algorithm>
#include <cstring>
#include <vector>

#include "orvutil/input/sound_source.h"
#include "orvutil/input/sound_texts.h"
#include "vex/format/file_layout.h"
#include "vex/format/track_info.h"
#include "vexor.h"

namespace orv::input {
namespace {

// Turns one audio track of a Vexor movie into a plain byte stream by stepping through the movie's
// frames. Opening takes two steps: a probe without tracks gives the header, from which the track
// is chosen, and a second open asks for that track alone. Read copies out of a buffer holding one
// frame's sound and has DecodeNextFrame refill it once it is used up. The byte total is an
// estimate from the frame count and frame time, so the stream may end before or after it.
constexpr uint32_t kTrackCount = vexor::kTrackCount;
using vexor::kTicksPerSecond;
using vexor::kTrack16Bit;
using vexor::kTrackPresent;
using vexor::kTrackRateMask;
using vexor::kTrackStereo;

// A present bit with a zero rate counts as no track: the rate scales both the total and the buffer
// size, which would come out as zero.
bool TrackExists(uint32_t info) { return (info & kTrackPresent) && (info & kTrackRateMask); }

SoundFormat TrackFormat(uint32_t info) {
  SoundFormat format;
  format.rate = info & kTrackRateMask;
  format.bits = info & kTrack16Bit ? 16 : 8;
  format.channels = info & kTrackStereo ? 2 : 1;
  return format;
}

struct VexCloser {
  void operator()(Vex *vex) const { VexClose(vex); }
};

class VexorSource final : public SoundSource {
 public:
  VexorSource(std::unique_ptr<Vex, VexCloser> vex, uint32_t track, uint32_t chunk_capacity,
              std::shared_ptr<void> keep_alive)
      : keep_alive_(std::move(keep_alive)), vex_(std::move(vex)), track_bit_(VEX_OPEN_TRACK(0) << track),
        chunk_(chunk_capacity) {}

  uint32_t Read(uint8_t *destination, uint32_t max) override {
    uint32_t done = 0;
    while (done < max) {
      // Equal positions mean a used-up buffer, and also the state at the start and after Rewind,
      // when both are zero. A result below max therefore means that the movie's sound has ended.
      if (at_ == filled_ && !DecodeNextFrame()) break;
      const uint32_t take = std::min(max - done, filled_ - at_);
      std::memcpy(destination + done, chunk_.data() + at_, take);
      at_ += take;
      done += take;
    }
    return done;
  }

  void Rewind() override {
    VexGoto(vex_.get(), 1);
    frames_read_ = 0;
    at_ = filled_ = 0;
  }

  uint32_t BufferSize() const override { return static_cast<uint32_t>(chunk_.size()); }

 private:
  // The loaded frame's sound, then on to the next frame; false after the last frame.
  bool DecodeNextFrame() {
    Vex *vex = vex_.get();
    // Frames that give no sound are stepped over, so one call may pass several frames.
    while (frames_read_ < vex->Header.FrameCount) {
      filled_ = VexGetTrackDataBounded(vex, track_bit_, chunk_.data(), static_cast<uint32_t>(chunk_.size()));
      // Keeps filled_ within the buffer, which the copy in Read depends on.
      filled_ = std::min<uint32_t>(filled_, static_cast<uint32_t>(chunk_.size()));
      at_ = 0;
      ++frames_read_;
      // The last frame is not advanced past: a movie of 3 frames is decoded three times and
      // advanced twice.
      if (frames_read_ < vex->Header.FrameCount) VexAdvance(vex);
      if (filled_) return true;
    }
    return false;
  }

  std::shared_ptr<void> keep_alive_;  // before the movie: it goes after it
  std::unique_ptr<Vex, VexCloser> vex_;
  uint32_t track_bit_;
  std::vector<uint8_t> chunk_;
  uint32_t frames_read_ = 0;
  uint32_t at_ = 0;
  uint32_t filled_ = 0;
};

void Report(ORVMessageFn callback, std::string_view text) {
  if (callback) callback(std::string(text).c_str(), kMessageError);
}

}  // namespace

std::optional<OpenedSound> OpenVexorSound(const VexOpener &open, uint32_t track, ORVMessageFn callback,
                                          bool *refused, std::shared_ptr<void> keep_alive) {
  *refused = false;
  // The header is read first without tracks, to learn which track to open.
  std::unique_ptr<Vex, VexCloser> probe(open(0));
  // Here refused stays false, which tells a movie that did not open from one that opened but has
  // no usable track.
  if (!probe) return std::nullopt;
  const VexHeader header = probe->Header;
  probe.reset();
  uint32_t index = 0;
  std::string kind_name;
  if (track != 0) {
    // Track numbers start at 1, zero meaning the first track that exists. A number above
    // kTrackCount is taken as the last track.
    index = std::min(track, kTrackCount) - 1;
    if (!TrackExists(header.TrackInfo[index])) {
      Report(callback, kNoSoundInVexorTrack);
      *refused = true;
      return std::nullopt;
    }
  } else {
    while (index < kTrackCount && !TrackExists(header.TrackInfo[index])) ++index;
    if (index == kTrackCount) {
      Report(callback, kNoSoundInVexor);
      *refused = true;
      return std::nullopt;
    }
    kind_name = kVexorKindName;
  }
  std::unique_ptr<Vex, VexCloser> vex(open(VEX_OPEN_TRACK(0) << index));
  // The movie can open without the track that was asked for, so the granted flags are checked too.
  if (!vex || !(vex->OpenFlags & (VEX_OPEN_TRACK(0) << index))) return std::nullopt;
  const SoundFormat format = TrackFormat(header.TrackInfo[index]);
  const uint64_t per_second = uint64_t{format.rate} * format.bytes_per_frame();
  // The duration gives the estimate; the track is read to the movie's last frame.
  const int64_t rate_word = header.FrameRate;
  // A positive rate word is multiplied by 100 and a negative one only loses its sign, so 66 and
  // -6600 both give 6600.
  const uint64_t frame_time = rate_word > 0 ? static_cast<uint64_t>(rate_word) * 100
                                            : static_cast<uint64_t>(-rate_word);
  uint64_t total = uint64_t{header.FrameCount} * frame_time * per_second / kTicksPerSecond;
  // A multiple of 4 is a whole number of frames for every format TrackFormat can give (1, 2 or 4
  // bytes).
  total = std::min<uint64_t>(total, UINT32_MAX) & ~uint64_t{3};
  // Room for two seconds of sound: 176400 bytes for 16-bit stereo at 22050 Hz.
  const uint32_t capacity = static_cast<uint32_t>(std::min<uint64_t>(2 * per_second, UINT32_MAX));
  OpenedSound opened{std::make_unique<VexorSource>(std::move(vex), index, capacity, std::move(keep_alive)),
                     SoundKind::kVexorTrack,
                     kind_name, format, static_cast<uint32_t>(total), static_cast<uint32_t>(frame_time)};
  return opened;
}

}  // namespace orv::input
