// Palette-video movies: the header, the two frame tables, and the audio chunk lengths
// at the front of each frame record.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstring>
#include <vector>

#include "orvinfo/file_bytes.h"
#include "orvinfo/movie_facts.h"
#include "platform/endian.h"
#include "vex/format/file_layout.h"
#include "vex/format/track_info.h"

namespace orvinfo {
namespace {

// Header field offsets.
constexpr uint32_t kWidthAt = offsetof(VexHeader, Width), kHeightAt = offsetof(VexHeader, Height);
// The ring frame is not part of FrameCount, though it has its own table entry and record.
// FrameRate is read as a signed word, which FrameTimeOf turns into ticks per frame.
constexpr uint32_t kFrameCountAt = offsetof(VexHeader, FrameCount), kFrameRateAt = offsetof(VexHeader, FrameRate);
constexpr uint32_t kFlagsAt = offsetof(VexHeader, Flags), kTreeDataSizeAt = offsetof(VexHeader, TreeDataSize);
constexpr uint32_t kTrackInfoAt = offsetof(VexHeader, TrackInfo);
using vexor::kPaletteChunkUnit;
using vexor::kTableBytesPerRecord;

// The transform bit counts only when the compressed bit is set too; without that bit a track is
// raw, whatever else its word says.
std::string Coding(uint32_t info) {
  if (!(info & vexor::kTrackCompressed)) return "raw";
  return (info & vexor::kTrackTransform) ? "transform" : "dpcm";
}

}  // namespace

// Takes the header fields first, then walks the frame records for their sizes. On failure f may
// already be partly filled, so its contents count only when this returns true.
bool ReadPaletteVideoFacts(FileBytes &file, MovieFacts &f, std::string &error) {
  std::array<uint8_t, vexor::kHeaderBytes> h;
  if (!file.Read(0, h)) {
    error = "truncated palette-video header";
    return false;
  }
  f.kind = MovieKind::kPaletteVideo;
  f.width = orv::platform::LoadLe32(&h[kWidthAt]);
  f.height = orv::platform::LoadLe32(&h[kHeightAt]);
  f.frames = orv::platform::LoadLe32(&h[kFrameCountAt]);
  f.frame_rate_word = static_cast<int32_t>(orv::platform::LoadLe32(&h[kFrameRateAt]));
  const uint32_t flags = orv::platform::LoadLe32(&h[kFlagsAt]);
  f.ring = flags & vexor::kFlagRingFrame;
  f.interlaced = flags & vexor::kFlagInterlaced;
  f.doubled = flags & vexor::kFlagDoubled;
  f.display_width = f.width;
  // Either flag shows each coded line as two, and both together still double only once: 240 coded
  // lines give 480.
  f.display_height = (f.interlaced || f.doubled) ? f.height * 2 : f.height;
  f.frame_time = vexor::FrameTimeOf(f.frame_rate_word);
  // A frame time of 0 means no timing; the guard avoids a division by zero and leaves the rate and
  // duration as they came in.
  if (f.frame_time) {
    f.frames_per_second = static_cast<double>(vexor::kTicksPerSecond) / f.frame_time;
    f.seconds = static_cast<double>(f.frames) * f.frame_time / vexor::kTicksPerSecond;
  }

  // The tables must fit the file before anything is sized from them.
  const uint64_t records = static_cast<uint64_t>(f.frames) + (f.ring ? 1 : 0);
  const uint64_t tree_bytes = orv::platform::LoadLe32(&h[kTreeDataSizeAt]);
  // The sum is done in 64 bits because records is, so a huge frame count cannot wrap round and
  // pass the check below. The tree data lies between the tables and the first record.
  const uint64_t first_record = vexor::kHeaderBytes + kTableBytesPerRecord * records + tree_bytes;
  if (f.frames == 0 || first_record > file.size()) {
    error = f.frames == 0 ? "the movie has no frames" : "frame tables run past the end of the file";
    return false;
  }
  std::vector<uint8_t> tables(static_cast<size_t>(kTableBytesPerRecord * records));
  if (!file.Read(vexor::kHeaderBytes, tables)) {
    error = "cannot read the frame tables";
    return false;
  }
  // All the 4-byte size words come first, then one type byte per record: with 11 records the types
  // start at byte 44.
  const uint8_t *types = tables.data() + 4 * records;

  std::array<uint32_t, vexor::kTrackCount> info{};
  std::array<bool, vexor::kTrackCount> present{};
  for (int k = 0; k < vexor::kTrackCount; ++k) {
    info[k] = orv::platform::LoadLe32(&h[kTrackInfoAt + 4 * k]);
    // A track with the present bit but a sample rate of 0 is left out of the report.
    present[k] = (info[k] & vexor::kTrackPresent) && (info[k] & vexor::kTrackRateMask) != 0;
  }
  std::array<std::vector<uint64_t>, vexor::kTrackCount> chunks;
  std::vector<uint64_t> sizes;
  sizes.reserve(static_cast<size_t>(records));
  uint64_t offset = first_record;
  for (uint64_t r = 0; r < records; ++r) {
    const uint64_t size = orv::platform::LoadLe32(&tables[4 * r]) & vexor::kFrameSizeMask;
    // offset never exceeds the file size, thanks to the table check and this same test on earlier
    // records, so the subtraction cannot wrap.
    if (size > file.size() - offset) {
      error = "frame " + std::to_string(r + 1) + " runs past the end of the file";
      return false;
    }
    // The ring record comes last and stays out of the rate figures, but it still counts for the
    // largest size.
    if (r < f.frames) sizes.push_back(size);
    f.data.largest = std::max(f.data.largest, size);
    // Walk the record's palette and audio chunks, each within the record.
    uint64_t at = 0;
    if (types[r] & vexor::kTypePalette) {
      uint8_t units = 0;
      if (size < 1 || !file.Read(offset, {&units, 1})) units = 0;
      // The chunk's first byte gives its whole length in units, that byte included, so the audio
      // starts at this offset from the record's start.
      at = static_cast<uint64_t>(units) * kPaletteChunkUnit;
    }
    for (int k = 0; k < vexor::kTrackCount; ++k) {
      uint64_t chunk = 0;
      // Bit 1 stands for track 0, bit 2 for track 1 and so on.
      if (types[r] & (2u << k)) {
        uint32_t length = 0;
        // The length includes its own four bytes, so less than 4 is damage. Testing at + 4 first
        // keeps size - at from wrapping; at offset 40 of a 100-byte record, at most 60 is
        // accepted.
        if (at + 4 > size || !file.U32(offset + at, length) || length < 4 || length > size - at) {
          error = "frame " + std::to_string(r + 1) + " has a damaged audio chunk";
          return false;
        }
        chunk = length;
        at += length;
      }
      // A frame without a chunk adds 0, which keeps one entry per frame. Chunks of tracks not
      // reported are still stepped over above, since the next one starts behind them.
      if (r < f.frames && present[k]) chunks[k].push_back(chunk);
    }
    offset += size;
  }
  const uint32_t window = vexor::FramesPerSecondOf(f.frame_time);
  const double seconds = f.seconds;
  // The lambda reads the largest size gathered by the loop before the assignment replaces the
  // whole of f.data.
  f.data = [&] {
    DataRates d = MeasureRates(sizes, window, seconds);
    d.largest = std::max(d.largest, f.data.largest);  // the ring frame counts for the largest
    return d;
  }();
  for (int k = 0; k < vexor::kTrackCount; ++k) {
    // The number is the slot in the header, so gaps remain: slots 0 and 2 are reported as 0 and 2.
    if (!present[k]) continue;
    const uint32_t w = info[k];
    TrackFacts t;
    t.number = static_cast<uint32_t>(k);
    t.format_word = w;
    t.coding = Coding(w);
    t.sample_rate = w & vexor::kTrackRateMask;
    t.bits = (w & vexor::kTrack16Bit) ? 16 : 8;
    t.channels = (w & vexor::kTrackStereo) ? 2 : 1;
    t.data = MeasureRates(chunks[k], window, seconds);
    f.tracks.push_back(std::move(t));
  }
  return true;
}

}  // namespace orvinfo
