// One audio track of a movie being written: its entry of the track table and the
// audio packet of each frame. The decoded audio runs 0.75 s ahead of the video: the
// packet of frame k holds transform-audio frames until the track's decoded bytes reach
// the byte position of frame k's start time plus that lead, so the first frame carries
// the first 0.75 s and later frames about one frame's worth each.
//
// Samples are pulled through the track's callback with an owner pointer that the user
// of the track chooses (the encoder passes its handle, the mixer its progress record).
// A callback that runs dry early is padded with silence so that every track covers the
// whole movie.
#pragma once

#include <cstdint>
#include <span>

#include "taudio.h"
#include "zelm/encoder/byte_buffer.h"
#include "zelmmake.h"

namespace zelm::encoder {

// Starting values of the track's two byte counters (the source bytes consumed and
// the compressed bytes so far) as the format's writers have always kept them.
inline constexpr uint32_t kSourceConsumedStart = 45;
inline constexpr uint32_t kCompressedStart = 10;

class AudioTrack {
 public:
  AudioTrack() = default;
  ~AudioTrack() { Close(); }
  AudioTrack(const AudioTrack &) = delete;
  AudioTrack &operator=(const AudioTrack &) = delete;

  // Sets the track up from its descriptor for a movie of `frames` frames at
  // rate_num / rate_den frames per second and opens its transform-audio encoder.
  // False when the descriptor cannot be coded (rate 0, channels not 1 or 2) or memory
  // runs out.
  bool Open(const ZelmTrackDesc &desc, uint32_t frames, uint32_t rate_num, uint32_t rate_den);
  // Frees the transform-audio encoder; safe to call twice.
  void Close();

  // Codes the audio packet of frame `frame` (u32 size, then u32 decoded size and the
  // transform-audio frames when the size is not 0) into packet(). Samples are asked
  // of the current source with `owner` as first argument. False when memory runs out.
  bool CodeFrame(void *owner, uint64_t frame, uint32_t rate_num, uint32_t rate_den);
  std::span<const uint8_t> packet() const { return packet_.bytes(); }

  // The track table entries.
  uint32_t id() const { return id_; }
  uint32_t format() const { return format_; }
  uint32_t largest_decoded() const { return largest_decoded_; }

  // The source of samples. The mixer replaces it with a wrapper that first delivers
  // leading silence; the descriptor's own callback and value stay in saved_*.
  void SetSource(void *user, ZelmSampleFn samples) { user_ = user, samples_ = samples; }
  void *saved_user() const { return saved_user_; }
  ZelmSampleFn saved_samples() const { return saved_samples_; }
  uint32_t leading_silence = 0;  // bytes of silence the mixer still puts in front

  uint32_t sample_rate() const { return sample_rate_; }
  uint32_t channels() const { return channels_; }
  uint32_t bits() const { return bits_; }
  uint32_t bytes_per_second() const { return bytes_per_second_; }
  uint32_t lead_bytes() const { return lead_; }
  uint32_t remaining_bytes() const { return remaining_; }
  uint64_t decoded_bytes() const { return decoded_; }
  uint32_t source_consumed() const { return source_consumed_; }
  uint32_t compressed_bytes() const { return compressed_; }

 private:
  // Asks the source for up to `wanted` bytes at `where`; pads a short delivery with
  // silence up to the track's remaining length. Returns the bytes to code; *dry says
  // the source has ended.
  uint32_t Pull(void *owner, void *where, uint32_t wanted, bool *dry);

  uint32_t id_ = 0, sample_rate_ = 0, bits_ = 16, channels_ = 1;
  uint32_t source_consumed_ = kSourceConsumedStart;
  uint32_t compressed_ = kCompressedStart;
  uint32_t format_ = 0, largest_decoded_ = 0;
  uint32_t lead_ = 0, bytes_per_second_ = 0;
  uint32_t remaining_ = 0;
  uint64_t decoded_ = 0;
  uint32_t level_ = 0;
  TAEncoder *encoder_ = nullptr;
  void *user_ = nullptr, *saved_user_ = nullptr;
  ZelmSampleFn samples_ = nullptr, saved_samples_ = nullptr;
  ByteBuffer packet_;
};

// The byte position in a track's decoded audio where frame `frame` starts:
// bytes_per_second x frame x rate_den / rate_num, in 64 bits.
uint64_t FrameStartBytes(uint32_t bytes_per_second, uint64_t frame, uint32_t rate_num, uint32_t rate_den);

}  // namespace zelm::encoder
