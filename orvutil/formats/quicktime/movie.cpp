/*
 * Finds the movie atom of a QuickTime file and turns it into Movie and Track records. ReadMovie
 * steps over the top-level atoms on disk, reading just their heads, and loads only the movie atom
 * into memory. From there the work goes down from movie to track to sample table, each level
 * walked with Atoms. The spans passed along view that one loaded buffer, while the records hold
 * copies and outlive it. A read that ends in false may leave movie partly filled.
 */
#include "orvutil/formats/quicktime/movie.h"

#include <cstdio>

#include "orvutil/formats/quicktime/qt_format.h"

namespace orv::qt {

namespace {

using Bytes = std::span<const uint8_t>;

struct Atom {
  uint32_t type;
  Bytes body;
};

// Walks the atoms of one level. A malformed atom sets bad and ends the walk; fewer
// than 8 bytes left over (some writers end a list with a zero word) end it quietly.
class Atoms {
 public:
  explicit Atoms(Bytes level) : rest_(level) {}
  bool Next(Atom &atom) {
    if (rest_.size() < 8) return false;
    uint64_t size = Load32(rest_.data());
    size_t header = 8;
    if (size == 1) {
      if (rest_.size() < 16) return Fail();
      size = Load64(rest_.data() + 8);
      header = 16;
    } else if (size == 0) {
      size = rest_.size();
    }
    // A size of at least the header keeps the walk moving forward, and the upper bound keeps the
    // spans below within rest_. An atom of size 24 yields a 16-byte body and moves rest_ on by 24.
    if (size < header || size > rest_.size()) return Fail();
    atom = {Load32(rest_.data() + 4), rest_.subspan(header, static_cast<size_t>(size) - header)};
    rest_ = rest_.subspan(static_cast<size_t>(size));
    return true;
  }
  bool bad() const { return bad_; }

 private:
  bool Fail() {
    bad_ = true;
    return false;
  }
  Bytes rest_;
  bool bad_ = false;
};

// A full-box table: version and flags, an entry count, entries of a fixed size. The
// count must fit the atom.
bool TableEntries(Bytes body, size_t header, size_t entry_bytes, Bytes &entries, uint32_t &count) {
  if (body.size() < header) return false;
  count = Load32(body.data() + header - 4);
  // Dividing avoids a product that could overflow. A 32-byte body with an 8-byte header holds (32
  // - 8) / 12 = 2 entries of 12 bytes, so a count of 3 is refused.
  if (count > (body.size() - header) / entry_bytes) return false;
  entries = body.subspan(header, count * entry_bytes);
  return true;
}

// mvhd and mdhd share the time scale and duration layout.
bool ReadTimes(Bytes body, uint32_t &time_scale, uint64_t &duration) {
  if (body.size() < 4) return false;
  // Version 1 widens the two dates before the time scale from 4 to 8 bytes each, which moves the
  // scale from offset 12 to 20, and its duration is 64-bit.
  if (body[0] == 1) {
    if (body.size() < 32) return false;
    time_scale = Load32(&body[20]);
    duration = Load64(&body[24]);
  } else {
    if (body.size() < 20) return false;
    time_scale = Load32(&body[12]);
    duration = Load32(&body[16]);
  }
  return true;
}

// Fills track from the tables in whatever order they come. Description, sizes and chunk offsets
// are required; a track without the time table or the chunk map still passes, with that vector
// empty.
bool ReadSampleTable(Bytes stbl, Track &track) {
  Atoms atoms(stbl);
  Atom atom;
  bool have_description = false, have_sizes = false, have_offsets = false;
  while (atoms.Next(atom)) {
    Bytes entries;
    uint32_t count = 0;
    switch (atom.type) {
      case kSampleDescriptions: {
        // Entries have sizes of their own; only the first is needed.
        if (!TableEntries(atom.body, 8, 1, entries, count) || count == 0) return false;
        entries = atom.body.subspan(8);
        if (entries.size() < 8) return false;
        const uint32_t size = Load32(entries.data());
        if (size < kSampleEntryHeaderBytes || size > entries.size()) return false;
        track.description.assign(entries.begin(), entries.begin() + size);
        track.format = Load32(entries.data() + 4);
        have_description = true;
        break;
      }
      case kTimeToSample:
        if (!TableEntries(atom.body, 8, 8, entries, count)) return false;
        for (uint32_t i = 0; i < count; ++i) track.times.push_back({Load32(&entries[8 * i]), Load32(&entries[8 * i + 4])});
        break;
      case kSampleToChunk:
        if (!TableEntries(atom.body, 8, 12, entries, count)) return false;
        for (uint32_t i = 0; i < count; ++i) {
          // The third word, the description number, is dropped because only the first description
          // is kept.
          track.chunks_map.push_back({Load32(&entries[12 * i]), Load32(&entries[12 * i + 4])});
        }
        break;
      case kSampleSizes:
        if (atom.body.size() < 12) return false;
        track.constant_sample_size = Load32(&atom.body[4]);
        track.sample_count = Load32(&atom.body[8]);
        // A non-zero size holds for all samples and no table is read, so sample_sizes stays empty.
        if (track.constant_sample_size == 0) {
          if (!TableEntries(atom.body, 12, 4, entries, count)) return false;
          track.sample_sizes.resize(count);
          for (uint32_t i = 0; i < count; ++i) track.sample_sizes[i] = Load32(&entries[4 * i]);
        }
        have_sizes = true;
        break;
      case kChunkOffsets:
        if (!TableEntries(atom.body, 8, 4, entries, count)) return false;
        for (uint32_t i = 0; i < count; ++i) track.chunk_offsets.push_back(Load32(&entries[4 * i]));
        have_offsets = true;
        break;
      case kChunkOffsets64:
        if (!TableEntries(atom.body, 8, 8, entries, count)) return false;
        for (uint32_t i = 0; i < count; ++i) track.chunk_offsets.push_back(Load64(&entries[8 * i]));
        have_offsets = true;
        break;
      default:
        break;
    }
  }
  // Next also returns false on a malformed atom, so bad tells a damaged table from a finished one.
  return !atoms.bad() && have_description && have_sizes && have_offsets;
}

// One level down: the first child of a type, or an empty span.
bool Child(Bytes parent, uint32_t type, Bytes &child) {
  Atoms atoms(parent);
  Atom atom;
  while (atoms.Next(atom)) {
    if (atom.type == type) {
      child = atom.body;
      return true;
    }
  }
  return false;
}

// A track the readers cannot use is skipped; one whose atoms are malformed spoils the
// movie.
bool ReadTrack(Bytes trak, Movie &movie) {
  Track track;
  Bytes tkhd, mdia, mdhd, hdlr, minf, stbl;
  if (!Child(trak, kTrackHeader, tkhd) || tkhd.size() < 4 || !Child(trak, kMedia, mdia)) return true;
  track.enabled = (Load32(tkhd.data()) & kTrackEnabled) != 0;
  if (!Child(mdia, kMediaHeader, mdhd) || !ReadTimes(mdhd, track.time_scale, track.duration)) return false;
  if (!Child(mdia, kHandler, hdlr) || hdlr.size() < 12) return false;
  track.media_type = Load32(&hdlr[8]);
  // Tested before the media information is looked up, so tracks of other kinds need no sample
  // table.
  if (track.media_type != kVideoMedia && track.media_type != kSoundMedia) return true;
  if (!Child(mdia, kMediaInfo, minf) || !Child(minf, kSampleTable, stbl)) return false;
  if (!ReadSampleTable(stbl, track)) return false;
  movie.tracks.push_back(std::move(track));
  return true;
}

bool ReadMovieAtom(Bytes moov, Movie &movie) {
  Atoms atoms(moov);
  Atom atom;
  bool have_header = false;
  while (atoms.Next(atom)) {
    if (atom.type == kMovieHeader) {
      have_header = ReadTimes(atom.body, movie.time_scale, movie.duration);
      if (!have_header) return false;
    } else if (atom.type == kTrack) {
      if (!ReadTrack(atom.body, movie)) return false;
    } else if (atom.type == kCompressedMovie) {
      return false;
    }
  }
  return !atoms.bad() && have_header && movie.time_scale != 0;
}

}  // namespace

// Writes a type as its four characters, highest byte first, so 0x76696465 gives vide. A single
// byte outside 32 to 126 switches the whole text to hex, whose 10 characters and terminator fit
// the 12.
void TypeText(uint32_t type, char (&text)[12]) {
  bool printable = true;
  for (int i = 0; i < 4; ++i) {
    const uint8_t c = static_cast<uint8_t>(type >> (24 - 8 * i));
    printable = printable && c >= 32 && c < 127;
  }
  if (printable) {
    for (int i = 0; i < 4; ++i) text[i] = static_cast<char>(type >> (24 - 8 * i));
    text[4] = 0;
  } else {
    std::snprintf(text, sizeof text, "0x%08X", type);
  }
}

bool ReadMovie(formats::InputFile &file, Movie &movie) {
  const uint64_t end = file.size();
  uint64_t at = 0;
  while (at + 8 <= end) {
    uint8_t head[16];
    if (!file.ReadAt(at, head, 8)) return false;
    uint64_t size = Load32(head);
    uint64_t header = 8;
    if (size == 1) {
      if (!file.ReadAt(at + 8, head + 8, 8)) return false;
      size = Load64(head + 8);
      header = 16;
    } else if (size == 0) {
      size = end - at;
    }
    if (size < header) return false;
    const uint32_t type = Load32(head + 4);
    if (type == kMovie) {
      // Both limits are tested before the allocation, so a wrong size cannot ask for a huge
      // buffer.
      if (size > end - at || size - header > kMaxMovieHeaderBytes) return false;
      std::vector<uint8_t> moov(static_cast<size_t>(size - header));
      if (!file.ReadAt(at + header, moov.data(), moov.size())) return false;
      return ReadMovieAtom(moov, movie);
    }
    // Compared with end - at because at + size could wrap for a 64-bit size.
    if (size > end - at) return false;
    at += size;
  }
  return false;
}

const Track *FindTrack(const Movie &movie, uint32_t media_type, uint32_t nth) {
  for (const Track &t : movie.tracks) {
    // The order of the tests makes nth drop only on an enabled track of the right type: with nth 1
    // the first match makes it 0 and the second is returned. The pointer lasts only while
    // movie.tracks is unchanged.
    if (t.media_type == media_type && t.enabled && nth-- == 0) return &t;
  }
  return nullptr;
}

}  // namespace orv::qt
