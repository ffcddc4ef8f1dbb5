// The sound of a compressed-video movie: a second reader of the same file, with its
// pictures off, decodes the chosen transform-audio tracks ahead of the picture into
// rings that the movie's sound back end plays. The first chosen track is the clock:
// frame k of a play is due once the device has played k frame times of that play's
// sound. (Frames carry their sound in whole coded audio frames, so a frame's own
// packet says little about when it is due; the frame time never drifts.)
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <vector>

#include "player/movie_file.h"
#include "vex/decoder/sound_backend.h"
#include "zelmdec.h"

namespace orv::player {

class ZelmSound {
 public:
  // The tracks whose index has its bit set in track_bits (bit k: track k), played
  // through back_end (null: the program's default, else a clock of its own); a frame of
  // the file lasts frame_num / frame_den nanoseconds; speed_num / speed_den scales the
  // device rate when the player's frame rate replaces the file's. Null when no chosen
  // track can play.
  static std::unique_ptr<ZelmSound> Open(const MovieFile &file, vexor::SoundBackEnd *back_end,
                                         uint32_t track_bits, uint64_t frame_num,
                                         uint64_t frame_den, uint64_t speed_num, uint64_t speed_den);
  ~ZelmSound();
  ZelmSound(const ZelmSound &) = delete;
  ZelmSound &operator=(const ZelmSound &) = delete;

  // Plays of the movie to prepare without a break (-1: endless).
  void SetRounds(int32_t rounds) { rounds_ = rounds; }
  // Decodes ahead while the rings have room and hands the bytes to the back end.
  void Feed();
  // Bytes of the clock track the device has played.
  uint64_t Played();
  // Clock-track bytes before the sound of frame `sequence` (frames counted from the
  // open across plays); none when that frame's sound is not decoded (yet, or ever).
  std::optional<uint64_t> StartOf(uint64_t sequence) const;
  // The picture has reached frame `sequence`: earlier plays are forgotten, and the
  // sound is decoded at most so many frames ahead of it.
  void Reached(uint64_t sequence);
  // Everything decoded has been played and nothing more will come.
  bool Exhausted();
  uint32_t bytes_per_second() const;

  void Pause();
  bool Resume();

  uint32_t sound_skips() const { return sound_skips_; }
  uint64_t decode_nanos() const { return decode_nanos_; }

 private:
  struct Track {
    CVTrack *decoder = nullptr;
    std::vector<uint8_t> ring;
    std::vector<uint8_t> frame;  // one frame's decoded sound
    vexor::SoundTrack out;
    uint64_t written = 0;
  };

  ZelmSound() = default;
  bool DecodeOneFrame();
  void Write(Track &t, const uint8_t *bytes, uint32_t n);

  Descriptor fd_;
  CVReader *reader_ = nullptr;
  std::unique_ptr<vexor::SoundBackEnd> own_back_end_;
  vexor::SoundBackEnd *back_end_ = nullptr;
  std::vector<std::unique_ptr<Track>> tracks_;  // the first is the clock
  std::deque<uint64_t> play_starts_;  // clock-track bytes before each play from first_play_
  uint64_t first_play_ = 0;
  uint32_t frame_count_ = 0;
  // Clock-track bytes of one frame time: frame_bytes_num_ / frame_bytes_den_.
  unsigned __int128 frame_bytes_num_ = 0, frame_bytes_den_ = 1;
  uint64_t decoded_frames_ = 0;  // frames whose sound is decoded, across plays
  uint64_t picture_at_ = 0;      // the frame the picture has reached
  int32_t rounds_ = 1;
  bool finished_ = false;        // the last play's last frame is decoded
  bool paused_ = false;
  uint32_t sound_skips_ = 0;
  uint64_t decode_nanos_ = 0;
};

}  // namespace orv::player
