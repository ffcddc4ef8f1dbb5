// Writing AVI files: one video stream of uncompressed bitmaps (8 or 24 bits) or
// Motion-JPEG, and optionally one PCM sound stream, interleaved in the order the
// caller puts them. The file is written as "<name>.tmp" and renamed over the name by
// Close, so a failed or abandoned write never leaves a partial file under the name.
//
// The first RIFF form carries an idx1 index. When the file grows past the RIFF limit
// (1 GB unless set otherwise) the writer goes on in "AVIX" forms and indexes every
// form with OpenDML standard indexes, reached through a super index per stream.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "orvutil/formats/avi/jpeg_codec.h"
#include "platform/file.h"

namespace orv::avi {

enum class VideoCodec { kDib, kMjpeg };

struct WriterOptions {
  VideoCodec codec = VideoCodec::kDib;
  int quality = 90;  // Motion-JPEG, 1..100
  uint64_t riff_limit = 1ull << 30;
};

struct VideoFormat {
  uint32_t width, height;
  uint32_t bits;  // 8 (palette indices) or 24; Motion-JPEG always stores 24
  uint32_t rate, scale;  // frames per second = rate / scale
};

struct SoundFormat {
  uint32_t samples_per_second, bits, channels;
};

class AviWriter {
 public:
  static std::unique_ptr<AviWriter> Create(const char *name, const VideoFormat &video, const WriterOptions &options,
                                           std::string &error);
  ~AviWriter();
  AviWriter(const AviWriter &) = delete;
  AviWriter &operator=(const AviWriter &) = delete;

  // Adds the sound stream (once; before or after the first frames).
  bool AddSound(const SoundFormat &sound);
  // 8-bit frames: top-down palette indices and 256 red, green, blue triples. The
  // first frame's palette is the stream's; a later frame with another palette is
  // preceded by a palette change chunk.
  bool PutFrame8(const uint8_t *indices, const uint8_t *rgb_palette);
  // 24-bit frames: top-down 32-bit pixels (blue in the low byte).
  bool PutFrame32(const uint32_t *pixels);
  // PCM bytes, a whole number of sample frames.
  bool PutSound(const uint8_t *data, size_t bytes);
  // Finishes the indexes and headers and renames the file; its size, or 0 when the
  // file could not be finished.
  uint64_t Close();

  uint64_t bytes_written() const { return end_; }
  bool write_error() const { return write_error_; }
  uint32_t frames() const { return frames_; }
  bool open_dml() const { return segments_ > 1; }

  struct IndexEntry {
    uint32_t offset, size;
  };
  struct SuperEntry {
    uint64_t offset;
    uint32_t size, duration;
  };
  AviWriter(platform::FileHandle file, std::string name, const VideoFormat &video, const WriterOptions &options);

 private:
  bool WriteChunk(uint32_t stream, const uint8_t *data, uint32_t size, bool key);
  // A chunk that OpenDML standard indexes do not list (they list one kind per stream).
  bool WriteUnlistedChunk(uint32_t id, const uint8_t *data, uint32_t size);
  bool PutPaletteChange(const uint8_t *rgb_palette);
  void Append(const void *data, size_t size);
  void WriteAt(uint64_t offset, const void *data, size_t size);
  uint64_t PendingIndexBytes() const;
  void StartSegment();
  void EndSegment();
  std::vector<uint8_t> BuildHeaders() const;
  bool PutPixels(const uint32_t *pixels, const uint8_t *indices);

  platform::FileHandle file_;
  std::string name_, temporary_;
  VideoFormat video_;
  WriterOptions options_;
  bool has_sound_ = false;
  SoundFormat sound_{};
  bool write_error_ = false;
  bool closed_ = false;

  uint64_t end_ = 0;
  uint64_t riff_start_ = 0, movie_start_ = 0;
  uint32_t first_riff_size_ = 0;
  uint32_t segments_ = 1;
  std::vector<std::array<uint32_t, 4>> legacy_index_;  // first RIFF form only
  std::array<std::vector<IndexEntry>, 2> segment_index_;
  std::array<std::vector<SuperEntry>, 2> super_index_;
  std::array<uint32_t, 2> max_chunk_{};
  uint32_t frames_ = 0, frames_in_first_ = 0;
  uint64_t sound_bytes_ = 0;
  uint32_t segment_sound_bytes_ = 0;

  std::vector<uint8_t> frame_;
  std::vector<uint32_t> expanded_;
  std::array<uint32_t, 256> palette_{};        // the palette in force
  std::array<uint32_t, 256> first_palette_{};  // the stream's, in its format
  bool palette_set_ = false;
  formats::JpegEncoder jpeg_;
};

}  // namespace orv::avi
