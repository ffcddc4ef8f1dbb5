// The two views of an AVI file the kit's readers use: its first video stream as
// pictures by frame number, and one of its sound streams as PCM bytes by position.
// Each keeps its own reader (and file handle), so both may be open on one file.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "orvutil/formats/avi/avi_reader.h"
#include "orvutil/formats/avi/video_decoder.h"

namespace orv::avi {

class AviVideo {
 public:
  // The file's first "vids" stream with its decoder. Null with a line in error when
  // the file cannot be read, has no video, or its codec is not decoded here.
  static std::unique_ptr<AviVideo> Open(const char *name, std::string &error);

  const StreamInfo &info() const { return reader_->info(stream_); }
  const MainHeader &main_header() const { return reader_->main_header(); }
  // Frames the index holds (frame 0 is the stream's start position).
  uint32_t frame_count() const { return reader_->chunk_count(stream_); }
  uint32_t frame_bytes(uint32_t frame) const { return reader_->chunk(stream_, frame).size; }
  bool is_key(uint32_t frame) const { return reader_->chunk(stream_, frame).key; }

  // Makes picture() show the frame (0-based). For codecs whose frames build on each
  // other, a jump decodes from the key frame before it. An empty chunk repeats the
  // frame before. False when the frame does not exist or does not decode; the
  // picture then keeps what it had.
  bool ReadFrame(uint32_t frame);
  const Picture &picture() const { return picture_; }
  // For readers that take palettised frames as indices: their pixels stay unfilled.
  void KeepIndicesOnly() { picture_.indices_only = !picture_.indices.empty(); }

  AviVideo(std::unique_ptr<AviReader> reader, uint32_t stream) : reader_(std::move(reader)), stream_(stream) {}

 private:
  bool DecodeChunk(uint32_t frame);
  bool ApplyPaletteChanges(uint32_t frame);

  std::unique_ptr<AviReader> reader_;
  uint32_t stream_;
  std::unique_ptr<VideoDecoder> decoder_;
  Picture picture_;
  std::vector<uint8_t> chunk_;
  int64_t decoded_ = -1;  // the frame picture_ shows
  std::array<uint32_t, 256> first_palette_{};
  size_t changes_applied_ = 0;
};

class AviSound {
 public:
  // The nth (0-based) "auds" stream; only PCM (format tag 1) is accepted.
  static std::unique_ptr<AviSound> Open(const char *name, uint32_t nth, std::string &error);

  const StreamInfo &info() const { return reader_->info(stream_); }
  const MainHeader &main_header() const { return reader_->main_header(); }
  uint32_t rate() const { return rate_; }
  uint32_t bits() const { return bits_; }
  uint32_t channels() const { return channels_; }
  uint32_t block_align() const { return block_align_; }
  uint64_t total_bytes() const { return total_bytes_; }

  // Copies up to count bytes from a byte position of the sound; the count copied.
  size_t Read(uint64_t position, uint8_t *destination, size_t count);

  AviSound(std::unique_ptr<AviReader> reader, uint32_t stream) : reader_(std::move(reader)), stream_(stream) {}

 private:
  std::unique_ptr<AviReader> reader_;
  uint32_t stream_;
  uint32_t rate_ = 0, bits_ = 0, channels_ = 0, block_align_ = 0;
  std::vector<uint64_t> starts_;  // stream byte position of each chunk
  uint64_t total_bytes_ = 0;
};

}  // namespace orv::avi
