/*
 * Turns samples pulled from a callback into one audio packet per video frame. Open fixes the
 * track's total decoded length and its lead, and CodeFrame then codes transform-audio frames until
 * a running total reaches the frame's target. Because the total carries over, overshoot in one
 * packet shortens later ones. Once the remaining length is zero, packets consist of just a zero
 * size.
 */
#include "zelm/encoder/audio_track.h"

#include <algorithm>
#include <cstring>

#include "zelm/format/container.h"
#include "zelm/format/frame_record.h"

namespace zelm::encoder {
namespace {

// 16-bit PCM: two bytes per sample and channel.
constexpr uint32_t kPcmBytesPerSample = 2;
// The lead of the decoded audio over the video: 3/2 of a second's samples of one byte,
// i.e. 0.75 s of 16-bit PCM.
constexpr uint32_t kLeadNumerator = 3;
constexpr uint32_t kLeadDenominator = 2;

using u128 = unsigned __int128;

uint32_t SaturateU32(u128 v) { return v > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<uint32_t>(v); }

}  // namespace

uint64_t FrameStartBytes(uint32_t bytes_per_second, uint64_t frame, uint32_t rate_num, uint32_t rate_den) {
  if (rate_num == 0) return 0;
  // The 128-bit product cannot overflow, and dividing last keeps the precision: 176400 bytes per
  // second, frame 1 at 30000/1001 gives 5885.
  const u128 position = u128{bytes_per_second} * frame * rate_den / rate_num;
  return position > UINT64_MAX ? UINT64_MAX : static_cast<uint64_t>(position);
}

bool AudioTrack::Open(const ZelmTrackDesc &desc, uint32_t frames, uint32_t rate_num, uint32_t rate_den) {
  Close();
  if (desc.sample_rate == 0 || (desc.channels != 1 && desc.channels != 2) || rate_num == 0) return false;
  id_ = desc.track_id;
  sample_rate_ = desc.sample_rate;
  bits_ = desc.bits;
  channels_ = desc.channels;
  source_consumed_ = kSourceConsumedStart;
  compressed_ = kCompressedStart;
  format_ = (desc.sample_rate & kTrackRateMask) | kTrackTransform | (channels_ == 2 ? kTrackStereo : 0) |
            (bits_ == 16 ? kTrack16Bit : 0);
  largest_decoded_ = 0;
  // For 44100 Hz stereo this is 132300 bytes, three quarters of the 176400 bytes per second
  // computed below.
  lead_ = sample_rate_ * channels_ * kLeadNumerator / kLeadDenominator;
  bytes_per_second_ = sample_rate_ * channels_ * kPcmBytesPerSample;
  const u128 length = u128{bytes_per_second_} * frames * rate_den / rate_num;
  // Rounds up to a multiple of four bytes, so 5885 becomes 5888. A saturated length is not such a
  // multiple, hence the masking that follows.
  remaining_ = SaturateU32((length + 3) & ~u128{3});
  if (remaining_ == 0xFFFFFFFFu) remaining_ &= ~3u;
  decoded_ = 0;
  level_ = desc.level;
  user_ = saved_user_ = desc.user;
  samples_ = saved_samples_ = desc.samples;
  leading_silence = 0;
  encoder_ = TAEncOpen(sample_rate_, channels_);
  return encoder_ != nullptr;
}

void AudioTrack::Close() {
  TAEncClose(encoder_);
  encoder_ = nullptr;
}

uint32_t AudioTrack::Pull(void *owner, void *where, uint32_t wanted, bool *dry) {
  uint32_t delivered = samples_ ? samples_(owner, user_, where, wanted) : 0;
  delivered = std::min(delivered, wanted);
  // Delivered bytes are counted as 16-bit samples, so an 8-bit track has consumed half as many
  // source bytes.
  source_consumed_ += bits_ == 8 ? delivered / 2 : delivered;
  uint32_t bytes = delivered;
  if (delivered < wanted) {
    // A source that runs dry leaves silence, up to the track's length.
    bytes = std::max(delivered, std::min(wanted, remaining_));
    // With 4096 wanted, 1000 delivered and 3000 remaining, 2000 bytes of silence are added and the
    // source counts as dry; with 10000 remaining the buffer is filled and coding goes on.
    std::memset(static_cast<uint8_t *>(where) + delivered, 0, bytes - delivered);
    *dry = bytes < wanted;
  }
  return bytes;
}

bool AudioTrack::CodeFrame(void *owner, uint64_t frame, uint32_t rate_num, uint32_t rate_den) {
  packet_.Clear();
  if (!packet_.AppendU32(0)) return false;
  const uint64_t target = FrameStartBytes(bytes_per_second_, frame, rate_num, rate_den) + lead_;
  if (!encoder_ || decoded_ >= target || remaining_ == 0) return true;
  // Placeholder for the decoded size; both leading fields are patched once the loop has finished.
  if (!packet_.AppendU32(0)) return false;
  uint32_t packet_decoded = 0;
  for (;;) {
    void *where = nullptr;
    uint32_t wanted = 0;
    TAEncGetInput(encoder_, &where, &wanted);
    bool dry = false;
    const uint32_t bytes = Pull(owner, where, wanted, &dry);
    uint32_t length = 0, represented = 0;
    const void *coded = TAEncFrame(encoder_, level_, bytes, &length, &represented);
    if (!coded || !packet_.Append(coded, length)) return false;
    compressed_ += length;
    // The last transform-audio frame may represent more than the track has left; the surplus is
    // not counted, so remaining_ cannot wrap below zero.
    const uint32_t counted = std::min(represented, remaining_);
    decoded_ += counted;
    remaining_ -= counted;
    packet_decoded += counted;
    // Ending the track here also stops the loop when a pass takes no input and yields no decoded
    // bytes, which would otherwise repeat forever.
    if (dry || (bytes == 0 && counted == 0)) {
      remaining_ = 0;
      break;
    }
    if (decoded_ >= target || remaining_ == 0) break;
  }
  // The size field does not count itself, but does include the decoded-size field.
  packet_.PatchU32(0, packet_.size() - kAudioSizeBytes);
  packet_.PatchU32(kAudioSizeBytes, packet_decoded);
  largest_decoded_ = std::max(largest_decoded_, packet_decoded);
  return true;
}

}  // namespace zelm::encoder
