// One audio track of a movie being made: its sound cut into the chunks of the
// frames, coded as the track asks.
//
// Interleaving. The player's ring for a track holds two frames plus one second of
// sound, and it starts playing once the first frame's chunk is in. So the first
// frame carries one second of lead plus its own share, and every later frame its own
// share: by the end of frame i (counting from 0) the track has delivered
//
//     min(length, rate + floor((i + 1) x frame time x rate / 100000))
//
// sample frames, where length is the movie's duration in sample frames. The player
// takes frame i + 1 once the sound of frames 0..i has played, so one second stays
// queued ahead of the device and a frame's chunk always fits the room the device has
// made. Sound shorter than the movie is padded with silence, longer sound is cut. A
// transform-coded track delivers whole codec frames and trails this count by less
// than one codec frame, never running ahead of it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "orvutil.h"
#include "orvutil/output/sound_chunk_format.h"

namespace vexenc {

// Sample frames due by the end of frame `index` (the formula above).
uint64_t SoundDueBy(uint32_t index, uint32_t frame_count, uint32_t frame_time, uint32_t rate);

class SoundTrack {
 public:
  // The sound of any input the sound reader opened, in its output format, coded by the
  // compressed sound writer. frame_rate: the movie's frame-rate word, which must give
  // a frame time. Takes over the input, also on failure; null with `error` set when
  // the track cannot be made.
  static std::unique_ptr<SoundTrack> FromInput(SFile *input, orv::media::SoundCoding coding, uint32_t quality,
                                               int32_t frame_rate, uint32_t frame_count, std::string &error);
  ~SoundTrack();

  // The chunk of the next frame as the encoder takes it (after the length word);
  // empty when the frame carries none. False with `error` set on failure.
  bool Next(std::vector<uint8_t> &body, std::string &error);

  uint32_t track_info() const;

 private:
  struct Key {};

 public:
  SoundTrack(Key, uint32_t frame_count, uint32_t frame_time);

 private:
  orv::media::SoundFormat format_;
  CSFile *writer_ = nullptr;
  ORVFile *scratch_ = nullptr;  // one chunk at a time, read back into memory
  uint32_t frame_count_;
  uint32_t frame_time_;
  uint32_t next_ = 0;
  uint64_t delivered_ = 0;      // bytes
};

}  // namespace vexenc
