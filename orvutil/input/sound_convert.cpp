// Source frames in, output frames out: the sample format, channel and rate
// conversion of the sound reader, with the reader's exact arithmetic.
#include <algorithm>
#include <cstring>

#include "orvutil/input/sound_file.h"

namespace orv::input {
namespace {

constexpr int32_t kFixedOne = 1024;  // upward conversion holds values x 1024

// Moves what is left to the front and reads more, at most the remaining total.
void Refill(SoundFile &f) {
  const uint32_t left = f.buffer_fill - f.buffer_at;
  std::memmove(f.buffer.data(), f.buffer.data() + f.buffer_at, left);
  f.buffer_at = 0;
  f.buffer_fill = left;
  // Without cap_reads the loop goes on after remaining reaches zero, since a movie's total is an
  // estimate; the source's own end stops it.
  while (f.pub.remaining > 0 || !f.cap_reads) {
    uint32_t space = static_cast<uint32_t>(f.buffer.size()) - f.buffer_fill;
    if (f.cap_reads) space = std::min(space, f.pub.remaining);
    if (space == 0) break;
    const uint32_t got = f.source->Read(f.buffer.data() + f.buffer_fill, space);
    if (got == 0) {
      f.pub.remaining = 0;  // a short source ends the input
      break;
    }
    // Trimming a movie drops the decoded bytes before the range.
    const uint32_t dropped = std::min(got, f.skip);
    // The skip can span several reads: with 20000 bytes to drop and reads of 16384, the first is
    // dropped whole and the loop reads again, then the second loses its first 3616 bytes. Dropped
    // bytes do not count against remaining.
    f.skip -= dropped;
    if (dropped) std::memmove(f.buffer.data() + f.buffer_fill, f.buffer.data() + f.buffer_fill + dropped, got - dropped);
    const uint32_t kept = got - dropped;
    f.buffer_fill += kept;
    f.pub.remaining -= std::min(f.pub.remaining, kept);
    if (kept) break;
  }
}

bool ReadSourceFrame(SoundFile &f, StereoValue *value) {
  const uint32_t frame_bytes = f.pub.source_bytes_per_frame;
  if (f.buffer_fill - f.buffer_at < frame_bytes) Refill(f);
  if (f.buffer_fill - f.buffer_at < frame_bytes) {
    f.pub.end_reached = 1;
    return false;
  }
  const uint8_t *p = f.buffer.data() + f.buffer_at;
  f.buffer_at += frame_bytes;
  if (f.pub.source_bits == 16) {
    value->left = static_cast<int16_t>(p[0] | p[1] << 8);
    value->right = f.pub.source_channels == 2 ? static_cast<int16_t>(p[2] | p[3] << 8) : value->left;
  } else {
    // Unsigned 8-bit samples centre on 128, so 0 becomes -32768 and 255 becomes 32512.
    value->left = (p[0] - 128) * 256;
    value->right = f.pub.source_channels == 2 ? (p[1] - 128) * 256 : value->left;
  }
  ++f.frames_read;
  // Ended once less than a frame is buffered and less than a frame is left to read.
  if (f.cap_reads && f.buffer_fill - f.buffer_at < frame_bytes && f.pub.remaining < frame_bytes) f.pub.end_reached = 1;
  return true;
}

// Mono output takes the mean of both sides. 8-bit output divides by 256 and recentres on 128, so
// -32768 gives 0 and 32767 gives 255.
void Store(const SoundFile &f, uint8_t *out, StereoValue v) {
  if (f.pub.channels == 1 && v.left != v.right) v.left = v.right = (v.left + v.right) / 2;
  const int32_t values[2] = {v.left, v.right};
  for (uint32_t ch = 0; ch < f.pub.channels; ++ch) {
    if (f.pub.bits == 16) {
      const uint16_t sample = static_cast<uint16_t>(static_cast<int16_t>(values[ch]));
      *out++ = static_cast<uint8_t>(sample);
      *out++ = static_cast<uint8_t>(sample >> 8);
    } else {
      *out++ = static_cast<uint8_t>(values[ch] / 256 + 128);
    }
  }
}

// Where the output counter meets the source frames read: output rate x r / source rate.
uint64_t Meeting(const SoundFile &f) { return uint64_t{f.pub.rate} * f.frames_read / f.pub.source_rate; }

// Averages source frames until the output counter is met. From 44100 to 11025, output frame 1
// reads until 11025 x r / 44100 reaches 1, so it is the mean of four frames. If the input ends
// midway, the mean covers the frames that were read.
bool NextDown(SoundFile &f, StereoValue *out) {
  int64_t left = 0, right = 0, count = 0;
  do {
    StereoValue v;
    if (!ReadSourceFrame(f, &v)) break;
    left += v.left;
    right += v.right;
    ++count;
  } while (Meeting(f) < f.frames_made);
  if (count == 0) return false;
  out->left = static_cast<int32_t>(left / count);
  out->right = static_cast<int32_t>(right / count);
  return true;
}

// Interpolates in a straight line, with next read one frame ahead. From 11025 to 22050, output
// frame 2 meets source frame 1: it gives that frame's value, reads source frame 2 and, with the
// next meeting at 4, sets the step to half the difference, which output frame 3 adds.
bool NextUp(SoundFile &f, StereoValue *out) {
  if (!f.primed) {
    if (!ReadSourceFrame(f, &f.next)) return false;
    f.primed = true;
  }
  if (f.frames_made >= Meeting(f)) {
    f.held = {f.next.left * kFixedOne, f.next.right * kFixedOne};
    StereoValue fresh;
    if (!ReadSourceFrame(f, &fresh)) return false;
    const int64_t distance = static_cast<int64_t>(Meeting(f)) - static_cast<int64_t>(f.frames_made);
    if (distance != 0) {
      f.step.left = static_cast<int32_t>((int64_t{fresh.left} - f.next.left) * kFixedOne / distance);
      f.step.right = static_cast<int32_t>((int64_t{fresh.right} - f.next.right) * kFixedOne / distance);
    }
    f.next = fresh;
  } else {
    f.held.left += f.step.left;
    f.held.right += f.step.right;
  }
  out->left = f.held.left / kFixedOne;
  out->right = f.held.right / kFixedOne;
  return true;
}

}  // namespace

// Partial source frames are dropped and the rate division rounds down: 10001 bytes of 8-bit mono
// at 11025 become 20002 frames at 22050, or 80008 bytes as 16-bit stereo.
uint64_t ConvertedBytes(uint64_t total, const SoundFormat &from, const SoundFormat &to) {
  if (from.bytes_per_frame() == 0 || from.rate == 0) return 0;
  const uint64_t frames = total / from.bytes_per_frame();
  return frames * to.rate / from.rate * to.bytes_per_frame();
}

uint32_t ConvertFrames(SoundFile &f, uint8_t *destination, uint32_t frames) {
  uint32_t made = 0;
  if (f.buffer.empty()) f.buffer.resize(std::max(f.source->BufferSize(), f.pub.source_bytes_per_frame * 2));
  bool more = !f.pub.end_reached;
  while (made < frames && more) {
    // Counted before the frame is made, because NextDown and NextUp compare this number with
    // Meeting; a failed frame is taken back below.
    ++f.frames_made;
    StereoValue value;
    bool ok;
    if (f.pub.rate == f.pub.source_rate) {
      ok = ReadSourceFrame(f, &value);
    } else if (f.pub.rate < f.pub.source_rate) {
      ok = NextDown(f, &value);
    } else {
      ok = NextUp(f, &value);
    }
    if (!ok) {
      --f.frames_made;
      f.pub.end_reached = 1;
      break;
    }
    Store(f, destination + size_t{made} * f.pub.bytes_per_frame, value);
    ++made;
    more = !f.pub.end_reached;
  }
  return made;
}

// Leaves the source position and skip alone, so the caller must rewind the source and restore skip
// as well.
void ResetConversion(SoundFile &f) {
  f.buffer_at = f.buffer_fill = 0;
  f.frames_read = f.frames_made = 0;
  f.next = f.held = f.step = {};
  f.primed = false;
}

}  // namespace orv::input
