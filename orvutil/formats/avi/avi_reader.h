// Reading the RIFF structure of an AVI file: the main and stream headers, the format
// records, and one index of chunks per stream taken from the OpenDML indexes (files
// past 1 and 4 GB), else the idx1 index, else a walk of the movie lists.
//
// Index entries that point outside every movie list, or backwards within their
// stream, are dropped; chunks larger than the stream's limit (the larger of its
// suggested buffer and what one picture or one second of sound can need) are refused
// when read. Nothing here decodes.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "orvutil/formats/avi/input_file.h"

namespace orv::avi {

struct MainHeader {
  uint32_t micro_seconds_per_frame, max_bytes_per_second, padding_granularity, flags;
  uint32_t total_frames, initial_frames, streams, suggested_buffer, width, height;
};

struct FrameRect {
  int16_t left, top, right, bottom;
};

// The stream header, fields in the file's order, and the stream's format record.
struct StreamInfo {
  uint32_t type, handler, flags;
  uint16_t priority, language;
  uint32_t initial_frames, scale, rate, start, length, suggested_buffer, quality, sample_size;
  FrameRect frame;
  std::vector<uint8_t> format;
};

// One chunk of a stream: where its data starts in the file and how long it is.
struct ChunkEntry {
  uint64_t offset;
  uint32_t size;
  bool key;
};

// A palette change chunk and the frame it applies from.
struct PaletteChange {
  uint64_t offset;
  uint32_t size;
  uint32_t from_frame;
};

class AviReader {
 public:
  // Null on failure, with the reason in error (a line for people).
  static std::unique_ptr<AviReader> Open(const char *name, std::string &error);

  const MainHeader &main_header() const { return main_; }
  uint32_t stream_count() const { return static_cast<uint32_t>(streams_.size()); }
  const StreamInfo &info(uint32_t stream) const { return streams_[stream].info; }
  // The nth (0-based) stream of a type ("vids", "auds"), or -1.
  int FindStream(uint32_t type, uint32_t nth) const;

  uint32_t chunk_count(uint32_t stream) const { return static_cast<uint32_t>(streams_[stream].chunks.size()); }
  const ChunkEntry &chunk(uint32_t stream, uint32_t index) const { return streams_[stream].chunks[index]; }
  // Reads a chunk's data into out, followed by kChunkPadding zero bytes (out.size() is
  // the data size plus the padding). False for chunks over the stream's limit or past
  // the file's end.
  bool ReadChunk(uint32_t stream, uint32_t index, std::vector<uint8_t> &out);
  // The stream's palette changes in file order (from idx1 or the movie lists; OpenDML
  // standard indexes do not list them).
  const std::vector<PaletteChange> &palette_changes(uint32_t stream) const { return streams_[stream].palette_changes; }
  // Reads count bytes of a stream at a file offset (for sound spread over chunks).
  bool ReadAt(uint64_t offset, void *destination, size_t count) { return file_->ReadAt(offset, destination, count); }

  uint64_t file_size() const { return file_->size(); }
  // The most pixels a picture of this file may have (see kMaxPixelsPerFileByte).
  uint64_t pixel_limit() const;
  // True when the indexes came from OpenDML.
  bool open_dml() const { return open_dml_; }

  struct Stream {
    StreamInfo info;
    uint64_t super_index_offset = 0;  // data of the stream's indx chunk, 0 when none
    uint32_t super_index_size = 0;
    std::vector<ChunkEntry> chunks;
    std::vector<PaletteChange> palette_changes;
    uint32_t chunk_limit = 0;
  };
  struct Range {
    uint64_t begin, end;
  };

  explicit AviReader(std::unique_ptr<formats::InputFile> file) : file_(std::move(file)) {}

 private:
  bool ParseTopLevel();
  bool ParseHeaderList(uint64_t begin, uint64_t end);
  bool ParseStreamList(uint64_t begin, uint64_t end);
  void BuildIndexes();
  bool LoadOpenDmlIndex(Stream &stream);
  void LoadStandardIndex(Stream &stream, uint64_t offset, uint32_t size);
  bool LoadLegacyIndex();
  void WalkMovieList(uint64_t begin, uint64_t end, int depth);
  void AddChunk(uint32_t chunk_id, uint64_t data_offset, uint32_t size, bool key);
  bool InsideMovie(uint64_t offset, uint64_t size) const;
  void SetChunkLimits();

  std::unique_ptr<formats::InputFile> file_;
  MainHeader main_{};
  std::vector<Stream> streams_;
  std::vector<Range> movies_;  // data ranges of every movie list
  uint64_t legacy_index_offset_ = 0;
  uint32_t legacy_index_size_ = 0;
  bool open_dml_ = false;
};

// The stream number of a movie chunk id ("01wb" -> 1), or -1 when it is not one.
int StreamOfChunk(uint32_t chunk_id);

}  // namespace orv::avi
