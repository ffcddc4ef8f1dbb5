/*
 * Produces a track's sound piece by piece: leading silence, input, then silence up to the track's
 * length. Read presets its output to silence, so silent stretches only advance the counters and
 * input overwrites the rest. The position between calls lives in the record's delay_left and
 * length_left, which the constructor does not set.
 */
#include "orvutil/output/track_filler.h"

#include <algorithm>
#include <cstring>

namespace orv::media {

TrackFiller::TrackFiller(SFile *input, CSFile *record, const TrackShape &shape)
    : input_(input), record_(record), shape_(shape) {}

uint32_t TrackFiller::ReadInput(uint8_t *out, uint32_t want) {
  uint32_t got = 0;
  while (got < want) {
    // A short read is not the end of the input; only a count of 0 is.
    const uint32_t n = SFileGet(input_, out + got, want - got);
    if (n == 0) break;
    got += n;
  }
  return got;
}

uint32_t TrackFiller::Read(std::span<uint8_t> out) {
  const uint32_t frame = std::max<uint32_t>(input_->bytes_per_frame, 1);
  const uint32_t wanted = static_cast<uint32_t>(out.size()) / frame * frame;
  std::memset(out.data(), shape_.silence, wanted);
  uint32_t made = 0;
  uint32_t &delay_left = record_->delay_left;
  uint32_t &length_left = record_->length_left;
  while (made < wanted) {
    if (length_left == 0) {
      // A repeating track starts over; one of length 0 has nothing to repeat.
      if (!shape_.repeat || shape_.length == 0) break;
      SFileReset(input_);
      delay_left = shape_.delay;
      length_left = shape_.length;
    }
    // The delay counts towards the length: delay 100 and length 1000 leave 900 bytes for the
    // input.
    const uint32_t silent = std::min({delay_left, length_left, wanted - made});
    made += silent;
    delay_left -= silent;
    length_left -= silent;
    if (made == wanted || length_left == 0) continue;
    const uint32_t want = std::min(wanted - made, length_left);
    uint32_t got = ReadInput(out.data() + made, want);
    if (got < want && shape_.loop_input) {
      SFileReset(input_);
      // An input with nothing in it right after a rewind has ended for good.
      const uint32_t again = ReadInput(out.data() + made + got, want - got);
      got += again;
      if (again == 0) shape_.loop_input = false;
    }
    made += got;
    length_left -= got;
    // The input is over: the remaining bytes are already silent and only need counting. While
    // looping still works, the outer loop rewinds again instead, so a short input can repeat many
    // times.
    if (got < want && !shape_.loop_input) {
      const uint32_t rest = std::min(wanted - made, length_left);
      made += rest;
      length_left -= rest;
    }
  }
  return made;
}

}  // namespace orv::media
