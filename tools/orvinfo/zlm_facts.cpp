// Compressed-video movies: the header, the track table, the frame index, and the
// audio packet sizes at the front of each frame record. The coded pictures are not
// read.
#include <algorithm>
#include <array>
#include <vector>

#include "orvinfo/file_bytes.h"
#include "orvinfo/movie_facts.h"
#include "orvinfo/zlm_layout.h"

namespace orvinfo {

bool ReadCompressedVideoFacts(FileBytes &file, MovieFacts &f, std::string &error) {
  using namespace zlm;
  std::array<uint8_t, kHeaderBytes> h;
  if (!file.Read(0, h)) {
    error = "truncated compressed-video header";
    return false;
  }
  f.kind = MovieKind::kCompressedVideo;
  f.frames = LoadU32(&h[kFrameCountAt]);
  f.index_capacity = LoadU32(&h[kIndexCapacityAt]);
  f.width = LoadU32(&h[kWidthAt]);
  f.height = LoadU32(&h[kHeightAt]);
  f.rate_num = LoadU32(&h[kRateNumAt]);
  f.rate_den = LoadU32(&h[kRateDenAt]);
  f.video_flags = LoadU32(&h[kVideoFlagsAt]);
  const uint32_t tracks = LoadU32(&h[kTrackCountAt]);
  f.grey = f.video_flags & kGreyFlag;
  f.alpha = f.video_flags & kAlphaFlag;
  f.scaling_mode = (f.video_flags & kScaleModeMask) >> kScaleModeShift;
  f.display_width = DoublesWidth(f.scaling_mode) ? f.width * 2 : f.width;
  f.display_height = DoublesHeight(f.scaling_mode) ? f.height * 2 : f.height;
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
  const uint64_t table_bytes = uint64_t{4} * kTrackTableArrays * tracks;
  const uint64_t index_at = kHeaderBytes + table_bytes;
  const uint64_t index_bytes = uint64_t{4} * (uint64_t{f.index_capacity} + 1);
  const uint64_t first_record = index_at + index_bytes;
  if (first_record > file.size()) {
    error = "track table or frame index runs past the end of the file";
    return false;
  }
  std::vector<uint8_t> table(static_cast<size_t>(table_bytes));
  // Only the entries of the frames present are needed.
  std::vector<uint8_t> index(static_cast<size_t>(4 * (uint64_t{f.frames} + 1)));
  if (!file.Read(kHeaderBytes, table) || !file.Read(index_at, index)) {
    error = "cannot read the track table or the frame index";
    return false;
  }
  auto entry = [&](uint64_t k) { return LoadU32(&index[4 * k]); };

  std::vector<uint64_t> sizes;
  sizes.reserve(f.frames);
  // Grown only as records are found sound: records do not overlap, so a file holds at
  // least four bytes per track and frame.
  std::vector<std::vector<uint64_t>> packets(tracks);
  uint64_t previous_end = first_record;
  for (uint32_t k = 0; k < f.frames; ++k) {
    const uint64_t start = entry(k) & ~kKeyFrameBit, end = entry(k + 1) & ~kKeyFrameBit;
    if (start < previous_end || end < start || end > file.size() || end - start < uint64_t{4} * tracks) {
      error = "frame " + std::to_string(k + 1) + " has a damaged index entry";
      return false;
    }
    previous_end = end;
    if (entry(k) & kKeyFrameBit) ++f.key_frames;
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
    tf.largest_decoded = LoadU32(&table[4 * t]);
    tf.format_word = LoadU32(&table[4 * (tracks + t)]);
    tf.id = LoadU32(&table[4 * (2 * tracks + t)]);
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
