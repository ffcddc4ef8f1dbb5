// Compressed-video movies: the header, the track table, the frame index, and the
// audio packet sizes at the front of each frame record. The coded pictures are not
// read.
#include <algorithm>
#include <array>
#include <vector>

#include "orvinfo/file_bytes.h"
#include "orvinfo/movie_facts.h"
#include "platform/endian.h"
#include "zelm/format/container.h"
#include "zelm/format/messages.h"

namespace orvinfo {

bool ReadCompressedVideoFacts(FileBytes &file, MovieFacts &f, std::string &error) {
  using namespace zelm;
  std::array<uint8_t, kHeaderBytes> h;
  FileHeader header;
  if (!file.Read(0, h)) {
    error = "truncated compressed-video header";
    return false;
  }
  if (!ParseHeader(h, header)) {
    error = kMsgNotZelm;
    return false;
  }
  f.kind = MovieKind::kCompressedVideo;
  f.frames = header.frame_count;
  f.index_capacity = header.index_capacity;
  f.width = header.width;
  f.height = header.height;
  f.rate_num = header.rate_num;
  f.rate_den = header.rate_den;
  f.video_flags = header.video_flags;
  const uint32_t tracks = header.track_count;
  f.grey = f.video_flags & kVideoGrey;
  f.alpha = f.video_flags & kVideoAlpha;
  f.scaling_mode = ScaleModeOf(f.video_flags);
  f.display_width = ScaleDoublesWidth(f.scaling_mode) ? f.width * 2 : f.width;
  f.display_height = ScaleDoublesHeight(f.scaling_mode) ? f.height * 2 : f.height;
  if (f.frames == 0) {
    error = kMsgNoFrames;
    return false;
  }
  if (f.frames > f.index_capacity || f.rate_num == 0 || f.rate_den == 0) {
    error = f.frames > f.index_capacity ? "more frames than index entries" : "no frame rate";
    return false;
  }
  f.frames_per_second = static_cast<double>(f.rate_num) / f.rate_den;
  f.seconds = static_cast<double>(f.frames) * f.rate_den / f.rate_num;

  // Track table and index must fit the file before anything is sized from them.
  const uint64_t index_at = IndexOffset(tracks);
  const uint64_t table_bytes = index_at - kTrackTableOffset;
  const uint64_t first_record = FirstFrameOffset(tracks, f.index_capacity);
  if (first_record > file.size()) {
    error = "track table or frame index runs past the end of the file";
    return false;
  }
  std::vector<uint8_t> table(static_cast<size_t>(table_bytes));
  // Only the entries of the frames present are needed.
  std::vector<uint8_t> index(static_cast<size_t>(4 * (uint64_t{f.frames} + 1)));
  if (!file.Read(kTrackTableOffset, table) || !file.Read(index_at, index)) {
    error = "cannot read the track table or the frame index";
    return false;
  }
  auto entry = [&](uint64_t k) { return orv::platform::LoadLe32(&index[4 * k]); };

  std::vector<uint64_t> sizes;
  sizes.reserve(f.frames);
  // Grown only as records are found sound: records do not overlap, so a file holds at
  // least four bytes per track and frame.
  std::vector<std::vector<uint64_t>> packets(tracks);
  uint64_t previous_end = first_record;
  for (uint32_t k = 0; k < f.frames; ++k) {
    const uint64_t start = entry(k) & kIndexOffsetMask, end = entry(k + 1) & kIndexOffsetMask;
    if (start < previous_end || end < start || end > file.size() || end - start < uint64_t{4} * tracks) {
      error = "frame " + std::to_string(k + 1) + " has a damaged index entry";
      return false;
    }
    previous_end = end;
    if (entry(k) & kIndexKeyFrame) ++f.key_frames;
    sizes.push_back(end - start);
    uint64_t at = start;
    for (uint32_t t = 0; t < tracks; ++t) {
      uint32_t packet = 0;
      if (at + 4 > end || !file.U32(at, packet) || packet > end - at - 4) {
        error = "frame " + std::to_string(k + 1) + " has a damaged audio packet";
        return false;
      }
      at += 4 + uint64_t{packet};
      packets[t].push_back(packet ? 4 + uint64_t{packet} : 0);
    }
  }
  // The reader's frames per second for its one-second figures.
  const uint32_t window = std::max<uint32_t>(
      1, static_cast<uint32_t>((uint64_t{f.rate_num} + f.rate_den / 2) / f.rate_den));
  f.data = MeasureRates(sizes, window, f.seconds);
  for (uint32_t t = 0; t < tracks; ++t) {
    TrackFacts tf;
    tf.number = t;
    tf.largest_decoded = orv::platform::LoadLe32(&table[4 * t]);
    tf.format_word = orv::platform::LoadLe32(&table[4 * (tracks + t)]);
    tf.id = orv::platform::LoadLe32(&table[4 * (2 * tracks + t)]);
    tf.coding = (tf.format_word & kTrackTransform) ? "transform" : "unknown";
    tf.sample_rate = tf.format_word & kTrackRateMask;
    tf.bits = (tf.format_word & kTrack16Bit) ? 16 : 8;
    tf.channels = (tf.format_word & kTrackStereo) ? 2 : 1;
    tf.data = MeasureRates(packets[t], window, f.seconds);
    f.tracks.push_back(std::move(tf));
  }
  return true;
}

}  // namespace orvinfo
