// The sound of one track as the compressed sound writer produces it: leading
// silence, the input (rewound when it should loop), silence up to the track's
// length, and the whole again when the track repeats.
#pragma once

#include <cstdint>
#include <span>

#include "orvutil.h"
#include "orvutil/output/sound_chunk_coder.h"

namespace orv::media {

struct TrackShape {
  uint32_t delay = 0;   // bytes of leading silence
  uint32_t length = 0;  // bytes in all, the delay included
  bool loop_input = false;
  bool repeat = false;
  uint8_t silence = 0;
};

class TrackFiller final : public SoundSource {
 public:
  // record: the writer's public record, whose delay and length counters it keeps.
  TrackFiller(SFile *input, CSFile *record, const TrackShape &shape);
  uint32_t Read(std::span<uint8_t> out) override;

 private:
  uint32_t ReadInput(uint8_t *out, uint32_t want);

  SFile *input_;
  CSFile *record_;
  TrackShape shape_;
};

}  // namespace orv::media
