/*
 * Lays out a movie as a header, track table and index followed by one record per frame. BuildMovie
 * gathers the records in memory and makes the front part last, when the totals are known, while
 * MovieFile puts each record on disk at end_ and rewrites the front part in Flush(). Both take
 * record bytes from FrameRecord. The index has capacity + 1 entries from the start, so adding
 * frames does not move the first record.
 */
#include "movie_writer.h"

#include <algorithm>

namespace zelm::testing {
namespace {

void PutU32(std::vector<uint8_t> &out, uint32_t v) {
  uint8_t b[4];
  StoreLe32(b, v);
  out.insert(out.end(), b, b + 4);
}

void Append(std::vector<uint8_t> &out, const std::vector<uint8_t> &bytes) {
  out.insert(out.end(), bytes.begin(), bytes.end());
}

TrackTable Tracks(const MovieSpec &spec, const std::vector<uint32_t> &largest) {
  TrackTable t;
  for (size_t i = 0; i < spec.tracks.size(); ++i) {
    const TrackSpec &s = spec.tracks[i];
    t.largest_decoded.push_back(s.largest_decoded ? s.largest_decoded : largest[i]);
    t.format.push_back(s.format);
    t.id.push_back(s.id);
  }
  return t;
}

FileHeader Header(const MovieSpec &spec, uint32_t frames, uint32_t capacity, uint32_t largest, uint64_t size) {
  FileHeader h;
  h.revision = spec.revision;
  h.size_after_magic = static_cast<uint32_t>(size - 8);
  h.frame_count = frames;
  h.largest_frame = largest;
  h.index_capacity = capacity;
  h.width = spec.width;
  h.height = spec.height;
  h.rate_num = spec.rate_num;
  h.rate_den = spec.rate_den;
  h.video_flags = spec.video_flags;
  h.track_count = static_cast<uint32_t>(spec.tracks.size());
  return h;
}

}  // namespace

std::vector<uint8_t> FrameRecord(const MovieSpec &spec, const FrameSpec &frame) {
  std::vector<uint8_t> out;
  for (size_t t = 0; t < spec.tracks.size(); ++t) {
    // A track without a packet still takes a zero word, with no decoded size, because the packets
    // of a record are told apart only by their order.
    if (t >= frame.audio.size() || frame.audio[t].empty()) {
      PutU32(out, 0);
      continue;
    }
    // The length counts the decoded size that follows it: 10 coded bytes give 14. audio_decoded
    // needs an entry for each track with coded bytes.
    PutU32(out, static_cast<uint32_t>(frame.audio[t].size() + 4));
    PutU32(out, frame.audio_decoded[t]);
    Append(out, frame.audio[t]);
  }
  if (spec.video_flags & kVideoAlpha) {
    PutU32(out, static_cast<uint32_t>(frame.alpha.size() + 4));
    Append(out, frame.alpha);
  }
  if (spec.revision == Revision::kI) PutU32(out, static_cast<uint32_t>(frame.y.size() + 4));
  Append(out, frame.y);
  if (!(spec.video_flags & kVideoGrey)) {
    Append(out, frame.cr);
    Append(out, frame.cb);
  }
  while (out.size() % 4) out.push_back(0);
  return out;
}

std::vector<uint8_t> BuildMovie(MovieSpec spec, const std::vector<FrameSpec> &frames) {
  const auto count = static_cast<uint32_t>(frames.size());
  // A capacity that is set must be at least the frame count, as the loop also writes index[count].
  const uint32_t capacity = spec.capacity ? spec.capacity : count;
  const auto n = static_cast<uint32_t>(spec.tracks.size());
  std::vector<uint8_t> body;
  std::vector<uint32_t> index(capacity + 1, 0);
  std::vector<uint32_t> largest_decoded(n, 0);
  uint32_t largest = 0;
  const uint64_t first = FirstFrameOffset(n, capacity);
  for (uint32_t k = 0; k < count; ++k) {
    index[k] = static_cast<uint32_t>(first + body.size()) | (frames[k].key ? kIndexKeyFrame : 0);
    const auto record = FrameRecord(spec, frames[k]);
    largest = std::max(largest, static_cast<uint32_t>(record.size()));
    for (uint32_t t = 0; t < n && t < frames[k].audio_decoded.size(); ++t)
      largest_decoded[t] = std::max(largest_decoded[t], frames[k].audio_decoded[t]);
    Append(body, record);
    // The end of this record is the start of the next, which then writes the same offset with its
    // own key flag. With first at 200 and records of 40 and 60 bytes the offsets are 200, 240 and
    // 300.
    index[k + 1] = static_cast<uint32_t>(first + body.size());
  }
  const FileHeader h = Header(spec, count, capacity, largest, first + body.size());
  auto out = SerializeLayout(h, Tracks(spec, largest_decoded), index);
  Append(out, body);
  return out;
}

MovieFile::MovieFile(const std::string &path, MovieSpec spec)
    : spec_(std::move(spec)), file_(std::fopen(path.c_str(), "w+b")) {
  index_.assign(spec_.capacity + 1, 0);
  largest_decoded_.assign(spec_.tracks.size(), 0);
  end_ = FirstFrameOffset(static_cast<uint32_t>(spec_.tracks.size()), spec_.capacity);
  Flush();
}

// Closing does not call Flush(), so frames appended since the last one stay outside the header's
// count.
MovieFile::~MovieFile() {
  if (file_) std::fclose(file_);
}

void MovieFile::Append(const FrameSpec &frame) {
  const auto record = FrameRecord(spec_, frame);
  index_[frames_] = static_cast<uint32_t>(end_) | (frame.key ? kIndexKeyFrame : 0);
  // Flush() leaves the file position at the front part, so each append has to seek to the end of
  // the frames.
  std::fseek(file_, static_cast<long>(end_), SEEK_SET);
  std::fwrite(record.data(), 1, record.size(), file_);
  std::fflush(file_);
  end_ += record.size();
  index_[++frames_] = static_cast<uint32_t>(end_);
  largest_ = std::max(largest_, static_cast<uint32_t>(record.size()));
  for (size_t t = 0; t < largest_decoded_.size() && t < frame.audio_decoded.size(); ++t)
    largest_decoded_[t] = std::max(largest_decoded_[t], frame.audio_decoded[t]);
}

void MovieFile::Flush() {
  // Only complete frames are counted; the index entry past the last one stays 0
  // until that frame is flushed.
  std::vector<uint32_t> flushed(index_.size(), 0);
  // Three frames copy four entries, their starts and the end of the third; no frames copy none.
  std::copy(index_.begin(), index_.begin() + frames_ + (frames_ ? 1 : 0), flushed.begin());
  const FileHeader h = Header(spec_, frames_, spec_.capacity, largest_, end_);
  const auto layout = SerializeLayout(h, Tracks(spec_, largest_decoded_), flushed);
  std::fseek(file_, 0, SEEK_SET);
  std::fwrite(layout.data(), 1, layout.size(), file_);
  std::fflush(file_);
}

bool WriteFile(const std::string &path, const std::vector<uint8_t> &bytes) {
  std::FILE *f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  // fclose runs first so the file is closed even after a short write, and buffered data that fails
  // to reach the file at closing gives false.
  return std::fclose(f) == 0 && ok;
}

}  // namespace zelm::testing
