/*
 * Builds reference pictures from arithmetic patterns and encodes them in memory as BMP, TGA or PCX
 * bytes. A caller makes a Picture first and passes it to a writer with a depth that suits its
 * channel count; the writers do not check that match. The Picture stays top-down and blue first
 * with a red-first palette, and each writer reorders rows, columns, planes and palette entries as
 * its format needs. No state is kept between calls, so equal arguments give equal bytes.
 */
#include "still_writers.h"

#include <algorithm>

namespace orv::test {
namespace {

// Writes the low byte first. Bits above the sixteenth are dropped silently, so sizes passed here
// must stay below 65536.
void Put16(std::vector<uint8_t> &out, uint32_t v) {
  out.push_back(static_cast<uint8_t>(v));
  out.push_back(static_cast<uint8_t>(v >> 8));
}
void Put32(std::vector<uint8_t> &out, uint32_t v) {
  Put16(out, v & 0xFFFF);
  Put16(out, v >> 16);
}
// Overwrites four bytes that are already in the buffer, low byte first. It does not grow the
// vector, so at + 4 must not pass its end.
void Set32(std::vector<uint8_t> &out, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) out[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

// Takes blue, green, red and puts red in bits 10 to 14, green in 5 to 9 and blue in 0 to 4, with
// the top bit clear. Blue 255, green 0, red 8 gives 0x041F.
uint16_t Pack555(const uint8_t *bgr) {
  return static_cast<uint16_t>((bgr[2] >> 3) << 10 | (bgr[1] >> 3) << 5 | (bgr[0] >> 3));
}

// RLE8/RLE4 of one row: runs of equal indices (pairs for RLE4), literal runs otherwise.
void RleRow(const uint8_t *row, uint32_t width, bool four, std::vector<uint8_t> &out) {
  uint32_t x = 0;
  while (x < width) {
    // The run length has to fit one byte, hence the limit of 255.
    uint32_t run = 1;
    while (x + run < width && run < 255 && row[x + run] == row[x]) ++run;
    // A literal run needs at least three pixels, because a zero followed by 0, 1 or 2 is an end of
    // line, an end of bitmap or a move. One or two pixels left at the row end therefore go out as
    // a repeat run, even of length 1.
    if (run >= 3 || width - x < 3) {
      out.push_back(static_cast<uint8_t>(run));
      // In RLE4 one byte holds two pixels, so the index is stored in both halves. Indices must be
      // below 16, or their high bits spill into the neighbour.
      out.push_back(four ? static_cast<uint8_t>(row[x] << 4 | row[x]) : row[x]);
      x += run;
      continue;
    }
    // The literal run takes whatever is left of the row, up to 200 pixels, without looking for
    // repeats inside it. At least three pixels remain here, so the count cannot be mistaken for an
    // escape code.
    uint32_t n = std::min<uint32_t>(width - x, 200);
    out.push_back(0);
    out.push_back(static_cast<uint8_t>(n));
    size_t bytes = 0;
    // The count byte gives pixels, while this loop counts bytes. Five RLE4 pixels make three
    // bytes, the last with an empty low half.
    for (uint32_t i = 0; i < n; i += four ? 2 : 1, ++bytes)
      out.push_back(four ? static_cast<uint8_t>(row[x + i] << 4 | (i + 1 < n ? row[x + i + 1] : 0))
                         : row[x + i]);
    // Literal data must end on a 16-bit boundary: those three bytes get a fourth that the count
    // does not include.
    if (bytes & 1) out.push_back(0);
    x += n;
  }
}

}  // namespace

// Drops the low three bits, then scales 0..31 to 0..255. Adding 15 before dividing by 31 rounds to
// the nearest value: 200 becomes 25, then 6390 / 31 = 206.
uint8_t Widen5(uint8_t value) {
  const uint32_t five = value >> 3;
  return static_cast<uint8_t>((five * 255 + 15) / 31);
}

// The remainder keeps each index below colours, which must not be zero. With 16 colours, the pixel
// at x 6, y 2 gets 7 + 6 + 2 = 15.
Picture IndexedPicture(uint32_t width, uint32_t height, uint32_t colours) {
  Picture p{width, height, 1, std::vector<uint8_t>(static_cast<size_t>(width) * height), {}};
  for (uint32_t y = 0; y < height; ++y)
    for (uint32_t x = 0; x < width; ++x)
      // Stripes make runs for the run-length writers, the mix makes literal runs.
      p.pixels[y * width + x] = static_cast<uint8_t>(((x / 5) * 7 + y * 3 + (x % 5 == 1 ? y : 0)) % colours);
  // All 256 entries are filled even for fewer colours, because the TGA and 8-bit PCX writers store
  // the whole palette. Blue alone differs for each entry; entry 200 is red 232, green 155, blue
  // 55, so swapped channels are noticed.
  for (uint32_t i = 0; i < 256; ++i) {
    p.palette[i * 3] = static_cast<uint8_t>(i * 5);
    p.palette[i * 3 + 1] = static_cast<uint8_t>(i * 11 + 3);
    p.palette[i * 3 + 2] = static_cast<uint8_t>(255 - i);
  }
  return p;
}

// The pixel at x 3, y 2 becomes blue 27, green 14, red 5 and, with four channels, alpha 6; larger
// products wrap at 256. Three values are always stored, so channels must be 3 or 4.
Picture TrueColourPicture(uint32_t width, uint32_t height, uint32_t channels) {
  Picture p{width, height, channels, std::vector<uint8_t>(static_cast<size_t>(width) * height * channels), {}};
  for (uint32_t y = 0; y < height; ++y)
    for (uint32_t x = 0; x < width; ++x) {
      uint8_t *d = &p.pixels[(static_cast<size_t>(y) * width + x) * channels];
      d[0] = static_cast<uint8_t>(x * 9);
      d[1] = static_cast<uint8_t>(y * 7);
      d[2] = static_cast<uint8_t>((x ^ y) * 5);
      if (channels == 4) d[3] = static_cast<uint8_t>(x * y);
    }
  return p;
}

std::vector<uint8_t> WriteBmp(const Picture &p, uint32_t bits, bool rle, bool top_down) {
  std::vector<uint8_t> out{'B', 'M'};
  // Holds the place of the file size, which is known only at the end.
  Put32(out, 0);
  Put32(out, 0);
  Put32(out, 0);  // pixel offset, set below
  Put32(out, 40);
  Put32(out, p.width);
  // A negative height marks rows stored from the top: 23 rows become 0xFFFFFFE9.
  Put32(out, top_down ? static_cast<uint32_t>(-static_cast<int32_t>(p.height)) : p.height);
  Put16(out, 1);
  Put16(out, bits);
  Put32(out, rle ? (bits == 8 ? 1 : 2) : 0);
  Put32(out, 0);
  Put32(out, 2835);
  Put32(out, 2835);
  const uint32_t entries = bits <= 8 ? 1u << bits : 0;
  Put32(out, entries);
  Put32(out, 0);
  for (uint32_t i = 0; i < entries; ++i) {
    out.push_back(p.palette[i * 3 + 2]);
    out.push_back(p.palette[i * 3 + 1]);
    out.push_back(p.palette[i * 3]);
    out.push_back(0);
  }
  // The pixels start right after the palette, so the offset can be set now: 54 header bytes plus
  // 1024 palette bytes give 1078 at 8 bits.
  Set32(out, 10, static_cast<uint32_t>(out.size()));
  // Rows are rounded up to whole 32-bit words: 37 pixels at 24 bits are 888 bits, which makes 28
  // words or 112 bytes.
  const uint32_t row_bytes = (p.width * bits + 31) / 32 * 4;
  for (uint32_t i = 0; i < p.height; ++i) {
    const uint32_t y = top_down ? i : p.height - 1 - i;
    const uint8_t *src = &p.pixels[static_cast<size_t>(y) * p.width * p.channels];
    if (rle) {
      RleRow(src, p.width, bits == 4, out);
      out.push_back(0);
      out.push_back(0);
      continue;
    }
    std::vector<uint8_t> row(row_bytes, 0);
    for (uint32_t x = 0; x < p.width; ++x) {
      const uint8_t *s = src + x * p.channels;
      switch (bits) {
        case 1:
        // The leftmost pixel takes the highest bits. At 1 bit, x 10 lands in byte 1 with a shift
        // of 5. The OR relies on the row starting as zeros.
        case 4: row[x * bits / 8] |= static_cast<uint8_t>(s[0] << (8 - bits - x * bits % 8)); break;
        case 8: row[x] = s[0]; break;
        case 16: row[x * 2] = static_cast<uint8_t>(Pack555(s)); row[x * 2 + 1] = static_cast<uint8_t>(Pack555(s) >> 8); break;
        case 24: std::copy_n(s, 3, &row[x * 3]); break;
        case 32: std::copy_n(s, 3, &row[x * 4]); row[x * 4 + 3] = p.channels == 4 ? s[3] : 0; break;
      }
    }
    out.insert(out.end(), row.begin(), row.end());
  }
  if (rle) {
    out.push_back(0);
    out.push_back(1);
  }
  Set32(out, 2, static_cast<uint32_t>(out.size()));
  return out;
}

std::vector<uint8_t> WriteTga(const Picture &p, uint32_t type, uint32_t bits, bool rle, uint8_t origin) {
  const bool mapped = type == 1;
  std::vector<uint8_t> out{3, static_cast<uint8_t>(mapped), static_cast<uint8_t>(type | (rle ? 8 : 0))};
  Put16(out, 0);
  Put16(out, mapped ? 256 : 0);
  out.push_back(mapped ? 24 : 0);
  Put16(out, 0);
  Put16(out, 0);
  Put16(out, p.width);
  Put16(out, p.height);
  out.push_back(static_cast<uint8_t>(bits));
  out.push_back(static_cast<uint8_t>(origin | (bits == 32 ? 8 : 0)));
  out.insert(out.end(), {'o', 'r', 'v'});  // picture id
  if (mapped)
    for (uint32_t i = 0; i < 256; ++i)
      out.insert(out.end(), {p.palette[i * 3 + 2], p.palette[i * 3 + 1], p.palette[i * 3]});
  const uint32_t bytes = (bits + 7) / 8;
  std::vector<uint8_t> packed;
  // All pixels are first laid out in file order, so the packet loop below needs to know nothing of
  // rows or origin.
  for (uint32_t i = 0; i < p.height; ++i) {
    const uint32_t y = (origin & 0x20) ? i : p.height - 1 - i;
    for (uint32_t j = 0; j < p.width; ++j) {
      const uint32_t x = (origin & 0x10) ? p.width - 1 - j : j;
      const uint8_t *s = &p.pixels[(static_cast<size_t>(y) * p.width + x) * p.channels];
      if (bytes == 2) {
        const uint16_t v = Pack555(s);
        packed.insert(packed.end(), {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8)});
      } else {
        // Copies the file's bytes per pixel straight from the picture, so the channel count must
        // be at least that: a 32-bit file needs a four-channel picture.
        packed.insert(packed.end(), s, s + bytes);
      }
    }
  }
  if (!rle) {
    out.insert(out.end(), packed.begin(), packed.end());
    return out;
  }
  // Run packets across row ends, as writers may.
  const size_t count = packed.size() / bytes;
  // A packet header has seven bits for the count less one, which limits both packet kinds to 128
  // pixels. A run of five is written as 0x84 and one pixel.
  for (size_t i = 0; i < count;) {
    size_t run = 1;
    while (i + run < count && run < 128 &&
           std::equal(&packed[i * bytes], &packed[i * bytes] + bytes, &packed[(i + run) * bytes]))
      ++run;
    if (run > 1) {
      out.push_back(static_cast<uint8_t>(0x80 | (run - 1)));
      out.insert(out.end(), &packed[i * bytes], &packed[i * bytes] + bytes);
    } else {
      // The literal packet grows until a pixel equals the one before it. For A B C C it takes A B
      // C, and the second C starts the next packet.
      size_t n = 1;
      while (i + n < count && n < 128 &&
             !std::equal(&packed[(i + n) * bytes], &packed[(i + n) * bytes] + bytes,
                         &packed[(i + n - 1) * bytes]))
        ++n;
      out.push_back(static_cast<uint8_t>(n - 1));
      out.insert(out.end(), &packed[i * bytes], &packed[(i + n) * bytes]);
      run = n;
    }
    i += run;
  }
  return out;
}

std::vector<uint8_t> WritePcx(const Picture &p, uint32_t bits) {
  // Sixteen colours are stored as four planes of one bit, and true colour as three planes of
  // eight.
  const uint32_t planes = bits == 24 ? 3 : bits == 4 ? 4 : 1;
  const uint32_t plane_bits = bits == 24 ? 8 : bits == 4 ? 1 : bits;
  uint32_t line = (p.width * plane_bits + 7) / 8;
  line += line & 1;
  std::vector<uint8_t> out(128, 0);
  out[0] = 10;
  out[1] = 5;
  out[2] = 1;
  out[3] = static_cast<uint8_t>(plane_bits);
  // The header holds the last column and row, not the size: a width of 41 is stored as 40. The
  // first column and row stay zero.
  out[8] = static_cast<uint8_t>(p.width - 1);
  out[9] = static_cast<uint8_t>((p.width - 1) >> 8);
  out[10] = static_cast<uint8_t>(p.height - 1);
  out[11] = static_cast<uint8_t>((p.height - 1) >> 8);
  std::copy_n(p.palette.data(), 48, &out[16]);
  out[65] = static_cast<uint8_t>(planes);
  out[66] = static_cast<uint8_t>(line);
  out[67] = static_cast<uint8_t>(line >> 8);
  std::vector<uint8_t> scan(line * planes);
  for (uint32_t y = 0; y < p.height; ++y) {
    // Needed for each row, since the bit planes are built with OR and would otherwise keep bits of
    // the row above.
    std::fill(scan.begin(), scan.end(), 0);
    for (uint32_t x = 0; x < p.width; ++x) {
      const uint8_t *s = &p.pixels[(static_cast<size_t>(y) * p.width + x) * p.channels];
      if (bits == 24) {
        // Planes go out red, green, blue, the reverse of the picture's channel order.
        for (uint32_t c = 0; c < 3; ++c) scan[c * line + x] = s[2 - c];
      } else if (bits == 8) {
        scan[x] = s[0];
      } else {
        // Each bit of the index goes to its own plane, leftmost pixel highest. Index 5 at x 10
        // sets 0x20 in byte 1 of planes 0 and 2.
        for (uint32_t pl = 0; pl < planes; ++pl)
          scan[pl * line + x / 8] |= static_cast<uint8_t>(((s[0] >> pl) & 1) << (7 - x % 8));
      }
    }
    // Runs may cross from one plane to the next but not from one row to the next, because scan
    // holds exactly one row. Six bits hold the count, hence the limit of 63.
    for (size_t i = 0; i < scan.size();) {
      size_t run = 1;
      while (i + run < scan.size() && run < 63 && scan[i + run] == scan[i]) ++run;
      // A single byte of 0xC0 or more would read as a count, so it needs a count of one in front:
      // 0xC8 is written as 0xC1 0xC8.
      if (run > 1 || scan[i] >= 0xC0) out.push_back(static_cast<uint8_t>(0xC0 | run));
      out.push_back(scan[i]);
      i += run;
    }
  }
  // The marker byte 12 and the full palette close an 8-bit file; the header has room for the first
  // 16 entries only.
  if (bits == 8) {
    out.push_back(12);
    out.insert(out.end(), p.palette.begin(), p.palette.end());
  }
  return out;
}

}  // namespace orv::test
