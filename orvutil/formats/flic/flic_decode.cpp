// Sub-chunk decoders. A byte cursor returns 0 past the end of the data and sets a sticky
// flag that ends every loop, so damaged data costs no more than its own length; every
// write goes through the clipping helpers below.
#include "orvutil/formats/flic/flic_decode.h"

#include <algorithm>
#include <cstring>

namespace orv::flic {
namespace {

// With pos_ equal to the size, all data has been read and Ok still holds; only a read beyond that
// moves pos_ to size + 1, where it stays. Callers can therefore read several values and test Ok
// once before using them.
class Cursor {
 public:
  explicit Cursor(std::span<const uint8_t> data) : data_(data) {}
  bool Ok() const { return pos_ <= data_.size(); }
  size_t Left() const { return pos_ < data_.size() ? data_.size() - pos_ : 0; }
  uint8_t U8() {
    if (pos_ < data_.size()) return data_[pos_++];
    pos_ = data_.size() + 1;
    return 0;
  }
  uint16_t U16() {
    const uint8_t lo = U8();
    // The low byte is read in its own statement because the operands of | have no fixed order of
    // evaluation.
    return static_cast<uint16_t>(lo | U8() << 8);
  }
  // Up to n bytes from here; fewer at the end of the data.
  std::span<const uint8_t> Take(size_t n) {
    const size_t got = std::min(n, Left());
    auto part = data_.subspan(pos_, got);
    pos_ += got;
    // The short piece is still handed out, so the last bytes of cut-off data are drawn before the
    // loops stop.
    if (got < n) pos_ = data_.size() + 1;
    return part;
  }

 private:
  std::span<const uint8_t> data_;
  size_t pos_ = 0;
};

// Copies bytes to row y from column x, dropping what falls outside the frame.
void PutBytes(const FrameView &f, uint32_t y, uint64_t x, std::span<const uint8_t> bytes) {
  // Callers move x on by the full packet length even when it was clipped, so x may lie well past
  // the row. Rejecting that first keeps width - x from wrapping.
  if (y >= f.height || x >= f.width) return;
  const size_t n = std::min<uint64_t>(bytes.size(), f.width - x);
  std::memcpy(f.pixels + static_cast<size_t>(y) * f.pitch + x, bytes.data(), n);
}

void FillBytes(const FrameView &f, uint32_t y, uint64_t x, uint64_t count, uint8_t value) {
  if (y >= f.height || x >= f.width) return;
  const size_t n = std::min<uint64_t>(count, f.width - x);
  std::memset(f.pixels + static_cast<size_t>(y) * f.pitch + x, value, n);
}

// Works in bytes because the right edge may cut a word in half. The order counts from x, not from
// column 0: lo 1, hi 2, x 3 and two words give 1 2 1 2 in columns 3 to 6.
void FillWords(const FrameView &f, uint32_t y, uint64_t x, uint64_t words, uint8_t lo, uint8_t hi) {
  if (y >= f.height || x >= f.width) return;
  uint8_t *row = f.pixels + static_cast<size_t>(y) * f.pitch;
  const uint64_t end = std::min<uint64_t>(x + 2 * words, f.width);
  for (uint64_t i = x; i < end; ++i) row[i] = (i - x) & 1 ? hi : lo;
}

}  // namespace

// Each packet holds a number of entries to skip, a number to set and their triples; entry carries
// on from one packet to the next.
void ApplyPalette(std::span<const uint8_t> data, uint8_t *palette, bool six_bit) {
  Cursor in(data);
  uint32_t packets = in.U16();
  uint32_t entry = 0;
  while (packets-- && in.Ok() && entry < 256) {
    entry += in.U8();
    uint32_t count = in.U8();
    if (count == 0) count = 256;
    for (; count && in.Ok(); --count, ++entry) {
      uint8_t rgb[3] = {in.U8(), in.U8(), in.U8()};
      // The triple is already consumed here, so the cursor stays in step with the packets even
      // when the entry is dropped.
      if (!in.Ok() || entry >= 256) continue;  // entries past 256 are dropped
      for (int c = 0; c < 3; ++c) {
        // For example 63 becomes 252 + 3 = 255 and 32 becomes 128 + 2 = 130.
        const uint8_t v = six_bit ? static_cast<uint8_t>((rgb[c] & 63) * 4 + (rgb[c] & 63) / 16) : rgb[c];
        palette[entry * 3 + c] = v;
      }
    }
  }
}

// The line count covers only rows that carry packets: a skip word moves y without using up a line.
void ApplyDeltaFlc(std::span<const uint8_t> data, const FrameView &f) {
  Cursor in(data);
  uint32_t lines = in.U16();
  uint32_t y = 0;
  while (lines && in.Ok() && y < f.height) {
    uint16_t word = in.U16();
    if ((word & 0xC000) == 0xC000) {  // skip lines
      // The word is a negative 16-bit number: 0xFFFD skips 0x10000 - 0xFFFD = 3 rows.
      y += 0x10000u - word;
      continue;
    }
    if ((word & 0xC000) == 0x8000) {  // last pixel of an odd-width line, then the count
      FillBytes(f, y, f.width - 1, 1, static_cast<uint8_t>(word));
      word = in.U16();
    }
    uint64_t x = 0;
    for (uint32_t packets = word; packets && in.Ok(); --packets) {
      x += in.U8();
      const auto count = static_cast<int8_t>(in.U8());
      if (count > 0) {
        PutBytes(f, y, x, in.Take(2u * count));
        x += 2u * count;
      } else if (count < 0) {
        const uint8_t lo = in.U8(), hi = in.U8();
        // Testing after both reads keeps the zeros of an overrun out of the frame.
        if (in.Ok()) FillWords(f, y, x, -count, lo, hi);
        x += 2u * -count;
      }
    }
    ++y;
    --lines;
  }
}

// Unlike the word form, this one covers consecutive rows from a starting row and counts in bytes.
// A positive count copies, a negative one repeats a value, and zero only moves x.
void ApplyDeltaFli(std::span<const uint8_t> data, const FrameView &f) {
  Cursor in(data);
  uint32_t y = in.U16();
  const uint32_t lines = in.U16();
  for (uint32_t end = y + lines; y < end && y < f.height && in.Ok(); ++y) {
    uint64_t x = 0;
    for (uint32_t packets = in.U8(); packets && in.Ok(); --packets) {
      x += in.U8();
      const auto count = static_cast<int8_t>(in.U8());
      if (count > 0) {
        PutBytes(f, y, x, in.Take(count));
        x += count;
      } else if (count < 0) {
        const uint8_t v = in.U8();
        if (in.Ok()) FillBytes(f, y, x, -count, v);
        x += -count;
      }
    }
  }
}

// Clears row by row, so bytes between width and pitch are left alone.
void ApplyBlack(const FrameView &f) {
  for (uint32_t y = 0; y < f.height; ++y) std::memset(f.pixels + static_cast<size_t>(y) * f.pitch, 0, f.width);
}

void ApplyByteRun(std::span<const uint8_t> data, const FrameView &f) {
  Cursor in(data);
  for (uint32_t y = 0; y < f.height && in.Ok(); ++y) {
    in.U8();  // the old packet count, unreliable in real files
    // The row ends once width is covered; a packet reaching beyond it is clipped, not carried into
    // the next row. A zero count draws nothing but uses up a byte, so the loop still ends with the
    // data.
    for (uint64_t x = 0; x < f.width && in.Ok();) {
      const auto count = static_cast<int8_t>(in.U8());
      // The signs are the reverse of the delta forms: positive repeats, negative copies.
      if (count > 0) {
        const uint8_t v = in.U8();
        if (in.Ok()) FillBytes(f, y, x, count, v);
        x += count;
      } else if (count < 0) {
        PutBytes(f, y, x, in.Take(-count));
        x += -count;
      }
    }
  }
}

// Source rows are width bytes each with nothing between them, whatever the pitch of the frame.
void ApplyCopy(std::span<const uint8_t> data, const FrameView &f) {
  Cursor in(data);
  for (uint32_t y = 0; y < f.height && in.Ok(); ++y) PutBytes(f, y, 0, in.Take(f.width));
}

}  // namespace orv::flic
