/*
 * Lays out a QuickTime movie in one byte vector, with its numbers big-endian. An atom is opened
 * with a zero size, filled, then closed, which patches in the size once its content is known;
 * nested atoms close from the inside out. BuildMov writes the media ahead of the movie header, so
 * the chunk positions are already recorded when SampleTable writes them. VideoEntry and SoundEntry
 * make the description bytes a track brings along, and FindAtom locates an atom in the finished
 * bytes so that a caller can alter it.
 */
#include "orvutil/formats/quicktime/mini_mov.h"

#include <bit>
#include <cstring>

namespace orv::test {

namespace {

void Put16(std::vector<uint8_t> &b, uint32_t v) {
  b.push_back(static_cast<uint8_t>(v >> 8));
  b.push_back(static_cast<uint8_t>(v));
}
void Put32(std::vector<uint8_t> &b, uint32_t v) {
  Put16(b, v >> 16);
  Put16(b, v);
}
void Put64(std::vector<uint8_t> &b, uint64_t v) {
  Put32(b, static_cast<uint32_t>(v >> 32));
  Put32(b, static_cast<uint32_t>(v));
}
void PutType(std::vector<uint8_t> &b, const char *t) { b.insert(b.end(), t, t + 4); }
size_t Open(std::vector<uint8_t> &b, const char *type) {
  const size_t at = b.size();
  Put32(b, 0);
  PutType(b, type);
  return at;
}
// The size counts from the atom's own size field and so includes the 8 header bytes: an empty atom
// gets 8. Nothing may be inserted ahead of the atom between Open and Close, or the patch lands on
// the wrong bytes.
void Close(std::vector<uint8_t> &b, size_t at) {
  const uint32_t size = static_cast<uint32_t>(b.size() - at);
  b[at] = static_cast<uint8_t>(size >> 24);
  b[at + 1] = static_cast<uint8_t>(size >> 16);
  b[at + 2] = static_cast<uint8_t>(size >> 8);
  b[at + 3] = static_cast<uint8_t>(size);
}
void Times(std::vector<uint8_t> &b, const char *type, uint32_t scale, uint32_t duration) {
  const size_t at = Open(b, type);
  Put32(b, 0);
  Put32(b, 0);
  Put32(b, 0);
  Put32(b, scale);
  Put32(b, duration);
  // The second letter tells mvhd from mdhd. The longer tail brings mvhd to 108 bytes (8 + 20 +
  // 80), the shorter one mdhd to 32.
  b.insert(b.end(), type[1] == 'v' ? 80 : 4, 0);
  Close(b, at);
}

void SampleTable(std::vector<uint8_t> &b, const MiniTrack &t, const std::vector<uint64_t> &offsets) {
  const bool sound = std::strcmp(t.media_type, "soun") == 0;
  const size_t stbl = Open(b, "stbl");
  size_t at = Open(b, "stsd");
  Put32(b, 0);
  Put32(b, 1);
  b.insert(b.end(), t.description.begin(), t.description.end());
  Close(b, at);
  uint32_t samples = 0;
  // A sound sample is one frame across its channels, so a 12-byte chunk with frame_bytes 4 counts
  // as 3; a video chunk is one sample. Sound tracks need a nonzero frame_bytes, as it is the
  // divisor here.
  for (const auto &c : t.chunks) samples += sound ? static_cast<uint32_t>(c.size() / t.frame_bytes) : 1;
  at = Open(b, "stts");
  Put32(b, 0);
  Put32(b, 1);
  Put32(b, samples);
  Put32(b, sound ? 1 : t.sample_delta);
  Close(b, at);
  at = Open(b, "stsc");
  Put32(b, 0);
  Put32(b, static_cast<uint32_t>(t.chunks.size()));
  // Each chunk gets its own entry, numbered from 1 as the format counts chunks, even where
  // neighbours hold equally many samples.
  for (size_t i = 0; i < t.chunks.size(); ++i) {
    Put32(b, static_cast<uint32_t>(i + 1));
    Put32(b, sound ? static_cast<uint32_t>(t.chunks[i].size() / t.frame_bytes) : 1);
    Put32(b, 1);
  }
  Close(b, at);
  at = Open(b, "stsz");
  Put32(b, 0);
  if (sound) {
    // A nonzero size here holds for the whole track and no list follows; the video branch writes 0
    // and then one size per sample.
    Put32(b, t.sound_sizes_are_bytes ? t.frame_bytes : 1);
    Put32(b, samples);
  } else {
    Put32(b, 0);
    Put32(b, samples);
    for (const auto &c : t.chunks) Put32(b, static_cast<uint32_t>(c.size()));
  }
  Close(b, at);
  at = Open(b, t.co64 ? "co64" : "stco");
  Put32(b, 0);
  Put32(b, static_cast<uint32_t>(offsets.size()));
  for (uint64_t o : offsets) {
    if (t.co64) {
      Put64(b, o);
    } else {
      Put32(b, static_cast<uint32_t>(o));
    }
  }
  Close(b, at);
  Close(b, stbl);
}

}  // namespace

MiniMov BuildMov(uint32_t time_scale, uint32_t duration, const std::vector<MiniTrack> &tracks) {
  MiniMov mov;
  std::vector<uint8_t> &b = mov.bytes;
  std::vector<std::vector<uint64_t>> offsets(tracks.size());
  const size_t mdat = Open(b, "mdat");
  for (size_t t = 0; t < tracks.size(); ++t) {
    for (const auto &c : tracks[t].chunks) {
      // Offsets count from the start of the file, so the first chunk is at 8, right after the mdat
      // header.
      offsets[t].push_back(b.size());
      b.insert(b.end(), c.begin(), c.end());
    }
  }
  Close(b, mdat);
  mov.moov = b.size();
  const size_t moov = Open(b, "moov");
  Times(b, "mvhd", time_scale, duration);
  for (size_t t = 0; t < tracks.size(); ++t) {
    const MiniTrack &track = tracks[t];
    const size_t trak = Open(b, "trak");
    size_t at = Open(b, "tkhd");
    Put32(b, track.enabled ? 0xF : 0xE);
    b.insert(b.end(), 80, 0);
    Close(b, at);
    const size_t mdia = Open(b, "mdia");
    const bool sound = std::strcmp(track.media_type, "soun") == 0;
    uint32_t media_duration = 0;
    for (const auto &c : track.chunks) media_duration += sound ? static_cast<uint32_t>(c.size() / track.frame_bytes) : track.sample_delta;
    Times(b, "mdhd", track.time_scale, media_duration);
    at = Open(b, "hdlr");
    Put32(b, 0);
    PutType(b, "mhlr");
    PutType(b, track.media_type);
    b.insert(b.end(), 13, 0);
    Close(b, at);
    const size_t minf = Open(b, "minf");
    SampleTable(b, track, offsets[t]);
    Close(b, minf);
    Close(b, mdia);
    Close(b, trak);
  }
  Close(b, moov);
  return mov;
}

std::vector<uint8_t> VideoEntry(const char *format, uint16_t width, uint16_t height, uint16_t depth,
                                const std::vector<uint32_t> &colours) {
  std::vector<uint8_t> e;
  Put32(e, 0);
  PutType(e, format);
  e.insert(e.end(), 6, 0);
  Put16(e, 1);
  e.insert(e.end(), 16, 0);  // version, revision, vendor, qualities
  Put16(e, width);
  Put16(e, height);
  Put32(e, 0x00480000);
  Put32(e, 0x00480000);
  Put32(e, 0);
  Put16(e, 1);
  e.insert(e.end(), 32, 0);
  Put16(e, depth);
  Put16(e, colours.empty() ? 0xFFFF : 0);
  if (!colours.empty()) {
    Put32(e, 0);
    Put16(e, 0x8000);
    Put16(e, static_cast<uint32_t>(colours.size() - 1));
    for (size_t i = 0; i < colours.size(); ++i) {
      Put16(e, static_cast<uint32_t>(i));
      // Widens 8 bits to 16 by repeating the byte: 0x80 becomes 0x8080 and 0xFF becomes 0xFFFF.
      for (int shift : {16, 8, 0}) Put16(e, (colours[i] >> shift & 0xFF) * 0x101);
    }
  }
  e[0] = static_cast<uint8_t>(e.size() >> 24);
  e[1] = static_cast<uint8_t>(e.size() >> 16);
  e[2] = static_cast<uint8_t>(e.size() >> 8);
  e[3] = static_cast<uint8_t>(e.size());
  return e;
}

std::vector<uint8_t> SoundEntry(const char *format, uint16_t channels, uint16_t bits, uint32_t rate,
                                uint32_t lpcm_flags) {
  const bool v2 = std::strcmp(format, "lpcm") == 0;
  std::vector<uint8_t> e;
  Put32(e, 0);
  PutType(e, format);
  e.insert(e.end(), 6, 0);
  Put16(e, 1);
  Put16(e, v2 ? 2 : 0);
  Put16(e, 0);
  Put32(e, 0);
  Put16(e, v2 ? 3 : channels);
  Put16(e, v2 ? 16 : bits);
  Put16(e, v2 ? 0xFFFE : 0);
  Put16(e, 0);
  // Version 0 holds the rate in 16.16 fixed point, so it has to be below 65536; version 2 carries
  // it as a double further on.
  Put32(e, v2 ? 0x00010000 : rate << 16);
  if (v2) {
    Put32(e, 72);
    Put64(e, std::bit_cast<uint64_t>(static_cast<double>(rate)));
    Put32(e, channels);
    Put32(e, 0x7F000000);
    Put32(e, bits);
    Put32(e, lpcm_flags);
    Put32(e, channels * bits / 8);
    Put32(e, 1);
  }
  e[2] = static_cast<uint8_t>(e.size() >> 8);
  e[3] = static_cast<uint8_t>(e.size());
  return e;
}

// Compares raw bytes at each position instead of walking the atoms, so sample data that spells the
// type matches too. Returns 0 when nothing matches, which is also the offset of mdat in a movie
// from BuildMov.
size_t FindAtom(const std::vector<uint8_t> &bytes, const char *type) {
  for (size_t i = 4; i + 4 <= bytes.size(); ++i) {
    if (std::memcmp(&bytes[i], type, 4) == 0) return i - 4;
  }
  return 0;
}

}  // namespace orv::test
