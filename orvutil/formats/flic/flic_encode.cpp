// Coders for the FLIC writer. Output goes through a bounded emitter with a sticky
// overflow flag, so a coder simply runs to the end and reports 0 when it outgrew out.
#include "orvutil/formats/flic/flic_encode.h"

#include <algorithm>
#include <cstring>

namespace orv::flic {
namespace {

constexpr uint32_t kMaxPacket = 127;        // signed 8-bit counts
constexpr uint32_t kMaxFlcSkipBytes = 254;  // word-aligned byte skips
constexpr uint32_t kMaxFliSkip = 255;

// The position keeps counting after out is full while the writes are dropped, which is how Result
// can tell that the output did not fit. A Result of 0 stands for overflow and for no output alike.
class Emitter {
 public:
  explicit Emitter(std::span<uint8_t> out) : out_(out) {}
  void U8(uint32_t v) {
    if (pos_ < out_.size()) out_[pos_] = static_cast<uint8_t>(v);
    ++pos_;
  }
  void U16(uint32_t v) {
    U8(v);
    U8(v >> 8);
  }
  void Bytes(const uint8_t *p, size_t n) {
    // A block is written whole or not at all; the position passes it either way, so whatever
    // follows a dropped block is dropped too.
    if (pos_ + n <= out_.size()) std::memcpy(&out_[pos_], p, n);
    pos_ += n;
  }
  // For counts known only after their packets are written.
  size_t Mark() const { return pos_; }
  void PatchU8(size_t at, uint32_t v) {
    if (at < out_.size()) out_[at] = static_cast<uint8_t>(v);
  }
  void PatchU16(size_t at, uint32_t v) {
    PatchU8(at, v);
    PatchU8(at + 1, v >> 8);
  }
  size_t Result() const { return pos_ <= out_.size() ? pos_ : 0; }

 private:
  std::span<uint8_t> out_;
  size_t pos_ = 0;
};

// The leading 0 fills the packet count that ApplyByteRun reads over. The row 5 5 5 7 8 8 becomes 3
// 5 (run), 0xFF 7 (one literal), 2 8 (run).
void ByteRunRow(const uint8_t *row, uint32_t width, Emitter &out) {
  out.U8(0);
  for (uint32_t x = 0; x < width;) {
    uint32_t run = 1;
    while (x + run < width && run < kMaxPacket && row[x + run] == row[x]) ++run;
    if (run >= 2) {
      out.U8(run);
      out.U8(row[x]);
      x += run;
      continue;
    }
    // Literals end where two equal bytes begin, leaving those to a run packet.
    uint32_t n = 1;
    while (x + n < width && n < kMaxPacket && !(x + n + 1 < width && row[x + n] == row[x + n + 1])) ++n;
    // A negative count as a byte: n = 3 gives 0xFD, which reads back as -3.
    out.U8(0x100 - n);
    out.Bytes(row + x, n);
    x += n;
  }
}

uint16_t WordAt(const uint8_t *row, uint32_t x) { return static_cast<uint16_t>(row[x] | row[x + 1] << 8); }

// One line of word packets; returns the packet count.
uint32_t DeltaFlcLine(const uint8_t *old_row, const uint8_t *row, uint32_t width, Emitter &out) {
  uint32_t packets = 0, x = 0;
  const auto changed = [&](uint32_t at) { return WordAt(old_row, at) != WordAt(row, at); };
  for (;;) {
    // Unchanged words are passed over two bytes at a time; when they reach the end of the row
    // nothing is written for them.
    uint32_t at = x;
    while (at < width && !changed(at)) at += 2;
    if (at >= width) return packets;
    // A gap of 600 bytes becomes two empty packets of 254 and a skip of 92. The limit is even, so
    // x stays on a word boundary.
    while (at - x > kMaxFlcSkipBytes) {  // a long skip becomes empty packets
      out.U8(kMaxFlcSkipBytes);
      out.U8(0);
      x += kMaxFlcSkipBytes;
      ++packets;
    }
    out.U8(at - x);
    ++packets;
    const uint16_t word = WordAt(row, at);
    // The run compares new words only, so it may cross words that have not changed; they are
    // rewritten with the value they already have.
    uint32_t run = 1;
    while (at + 2 * run < width && run < kMaxPacket && WordAt(row, at + 2 * run) == word) ++run;
    if (run >= 2) {
      out.U8(0x100 - run);
      out.U16(word);
      x = at + 2 * run;
      continue;
    }
    uint32_t n = 1;
    for (uint32_t next = at + 2; next < width && n < kMaxPacket && changed(next); next += 2, ++n) {
      // A run packet takes 4 bytes (skip, count, word) against 2 for each literal word, so ending
      // the literals pays only from three equal words on.
      const bool three_equal = next + 4 < width && WordAt(row, next) == WordAt(row, next + 2) &&
                               WordAt(row, next) == WordAt(row, next + 4);
      if (three_equal) break;
    }
    out.U8(n);
    out.Bytes(row + at, 2 * n);
    x = at + 2 * n;
  }
}

// The byte form of the line coder, returning the number of packets, empty ones included. Its
// counts are signed as in ApplyDeltaFli: positive for literals, negative for a run.
uint32_t DeltaFliLine(const uint8_t *old_row, const uint8_t *row, uint32_t width, Emitter &out) {
  uint32_t packets = 0, x = 0;
  const auto run_at = [&](uint32_t at) {
    uint32_t run = 1;
    while (at + run < width && run < kMaxPacket && row[at + run] == row[at]) ++run;
    return run;
  };
  for (;;) {
    uint32_t at = x;
    while (at < width && old_row[at] == row[at]) ++at;
    if (at >= width) return packets;
    while (at - x > kMaxFliSkip) {
      out.U8(kMaxFliSkip);
      out.U8(0);
      x += kMaxFliSkip;
      ++packets;
    }
    out.U8(at - x);
    ++packets;
    const uint32_t run = run_at(at);
    // A run packet takes 3 bytes, so shorter runs gain nothing over literals and would split them
    // into more packets.
    if (run >= 4) {
      out.U8(0x100 - run);
      out.U8(row[at]);
      x = at + run;
      continue;
    }
    // Literals stop at an unchanged byte or just before a run long enough for its own packet.
    uint32_t n = 1;
    while (at + n < width && n < kMaxPacket && old_row[at + n] != row[at + n] && run_at(at + n) < 4) ++n;
    out.U8(n);
    out.Bytes(row + at, n);
    x = at + n;
  }
}

// The width of a serves for both images, so they must have the same size, with rows stored without
// gaps.
bool RowChanged(const FrameImage &a, const FrameImage &b, uint32_t y) {
  return std::memcmp(a.pixels + static_cast<size_t>(y) * a.width, b.pixels + static_cast<size_t>(y) * b.width,
                     a.width) != 0;
}

}  // namespace

// Writes the format ApplyPalette reads with six_bit false, as components go out unscaled. Returns
// 0 when nothing changed as well as when out is too small.
size_t EncodePaletteChanges(const uint8_t *previous, const uint8_t *palette, std::span<uint8_t> out) {
  Emitter e(out);
  const auto differs = [&](uint32_t i) { return std::memcmp(previous + 3 * i, palette + 3 * i, 3) != 0; };
  const size_t count_at = e.Mark();
  e.U16(0);
  uint32_t packets = 0, last_end = 0;
  for (uint32_t i = 0; i < 256;) {
    if (!differs(i)) {
      ++i;
      continue;
    }
    uint32_t end = i;
    while (end < 256 && differs(end)) ++end;
    // The skip counts from the end of the last packet, as the reader does: changes in entries 10,
    // 11 and 20 give skip 10 count 2, then skip 8 count 1.
    e.U8(i - last_end);
    e.U8((end - i) & 0xFF);  // 256 entries are written as 0
    e.Bytes(palette + 3 * i, 3 * (end - i));
    ++packets;
    last_end = i = end;
  }
  e.PatchU16(count_at, packets);
  return packets ? e.Result() : 0;
}

// Needs no previous frame, since every pixel of each row is coded.
size_t EncodeByteRun(const FrameImage &frame, std::span<uint8_t> out) {
  Emitter e(out);
  for (uint32_t y = 0; y < frame.height; ++y) ByteRunRow(frame.pixels + static_cast<size_t>(y) * frame.width, frame.width, e);
  return e.Result();
}

size_t EncodeDeltaFlc(const FrameImage &previous, const FrameImage &frame, std::span<uint8_t> out) {
  // Trims unchanged rows at both ends. The second search needs no lower bound of its own because
  // row first is known to differ.
  uint32_t first = 0, last = frame.height;
  while (first < frame.height && !RowChanged(previous, frame, first)) ++first;
  if (first == frame.height) return 0;
  while (!RowChanged(previous, frame, last - 1)) --last;
  Emitter e(out);
  const size_t count_at = e.Mark();
  e.U16(0);
  // Starting from first turns the trimmed rows at the top into an ordinary skip word before the
  // first coded row.
  uint32_t lines = 0, skipped = first;
  for (uint32_t y = first; y < last; ++y) {
    if (!RowChanged(previous, frame, y)) {
      ++skipped;
      continue;
    }
    // Three skipped rows are written as 0xFFFD. Skip words are left out of the line count, as
    // ApplyDeltaFlc expects.
    if (skipped) e.U16(0x10000u - skipped);
    skipped = 0;
    const size_t packets_at = e.Mark();
    e.U16(0);
    const size_t offset = static_cast<size_t>(y) * frame.width;
    // The count stands before the packets but is known only after they are coded, so its place is
    // reserved and filled in here.
    e.PatchU16(packets_at, DeltaFlcLine(previous.pixels + offset, frame.pixels + offset, frame.width, e));
    ++lines;
  }
  e.PatchU16(count_at, lines);
  return e.Result();
}

// There is no way to skip rows inside the range, so an unchanged row there costs one zero byte.
// Changes in rows 5 and 9 alone give first 5 and 5 rows. Returns 0 for equal frames and for
// overflow.
size_t EncodeDeltaFli(const FrameImage &previous, const FrameImage &frame, std::span<uint8_t> out) {
  uint32_t first = 0, last = frame.height;
  while (first < frame.height && !RowChanged(previous, frame, first)) ++first;
  if (first == frame.height) return 0;
  while (!RowChanged(previous, frame, last - 1)) --last;
  Emitter e(out);
  e.U16(first);
  e.U16(last - first);
  for (uint32_t y = first; y < last; ++y) {
    const size_t packets_at = e.Mark();
    e.U8(0);
    const size_t offset = static_cast<size_t>(y) * frame.width;
    e.PatchU8(packets_at, DeltaFliLine(previous.pixels + offset, frame.pixels + offset, frame.width, e));
  }
  return e.Result();
}

}  // namespace orv::flic
