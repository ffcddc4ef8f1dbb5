/*
 * Writes an AVI front to back into a temporary file, leaving a blank header area that is filled at
 * the end. Frames and sound pass through WriteChunk to WriteUnlistedChunk, which first closes the
 * current RIFF form and opens another when the chunk and the pending indexes would pass the limit.
 * Append moves end_, from which all offsets are taken, while WriteAt patches earlier bytes and
 * returns there. Any failed write sets write_error_ for good, and Close then discards the file
 * instead of renaming it.
 */
#include "orvutil/formats/avi/avi_writer.h"

#include <algorithm>
#include <cstring>

#include "orvutil/formats/avi/avi_format.h"
#include "orvutil/formats/avi/records.h"

namespace orv::avi {

namespace {

constexpr uint32_t kVideoStream = 0;
constexpr uint32_t kSoundStream = 1;
// By stream, then by codec: 0 for bitmaps, 1 for Motion-JPEG. Sound has the same id for both.
constexpr uint32_t kChunkIds[2][2] = {{FourCC("00db"), FourCC("00dc")}, {FourCC("01wb"), FourCC("01wb")}};
constexpr uint32_t kStandardIndexIds[2] = {FourCC("ix00"), FourCC("ix01")};

// Bytes in a row, rounded up to a multiple of 4: 3 pixels of 24 bits are 72 bits, giving 12 bytes;
// 5 pixels of 8 bits give 8.
uint32_t DibPitch(uint32_t width, uint32_t bits) { return (bits * width + 31) / 32 * 4; }

}  // namespace

std::unique_ptr<AviWriter> AviWriter::Create(const char *name, const VideoFormat &video, const WriterOptions &options,
                                             std::string &error) {
  // Set beforehand so that every early return carries it; cleared only on success.
  error = kErrorCreating;
  if (!name || !*name || video.width == 0 || video.height == 0 || video.width > kMaxDimension ||
      video.height > kMaxDimension || (video.bits != 8 && video.bits != 24) || video.rate == 0 || video.scale == 0) {
    return nullptr;
  }
  WriterOptions kept = options;
  // idx1 offsets are 32-bit: a form may not reach 4 GB.
  kept.riff_limit = std::min<uint64_t>(options.riff_limit, 0xF0000000ull);
  const std::string temporary = std::string(name) + ".tmp";
  const platform::FileHandle file = platform::CreateTruncate(temporary.c_str());
  if (file == platform::kInvalidFile) return nullptr;
  auto writer = std::make_unique<AviWriter>(file, name, video, kept);
  writer->StartSegment();
  // Dropping the writer here runs its destructor, which closes and erases the temporary file.
  if (writer->write_error_) return nullptr;
  error.clear();
  return writer;
}

AviWriter::AviWriter(platform::FileHandle file, std::string name, const VideoFormat &video,
                     const WriterOptions &options)
    : file_(file), name_(std::move(name)), temporary_(name_ + ".tmp"), video_(video), options_(options) {
  // The header area is written last, when every count is known.
  std::vector<uint8_t> blank(kHeaderAreaBytes, 0);
  // Moves end_ to kHeaderAreaBytes, the value by which StartSegment recognises the first form.
  Append(blank.data(), blank.size());
}

// Without a Close the temporary file is dropped and the file under the final name is left alone.
AviWriter::~AviWriter() {
  if (!closed_) {
    platform::Close(file_);
    platform::Erase(temporary_.c_str());
  }
}

// Writes at the file's current position, which must be end_. The end moves on even after a
// failure; write_error_ keeps such a file from being renamed.
void AviWriter::Append(const void *data, size_t size) {
  if (size != 0 && platform::Write(file_, data, size) != size) write_error_ = true;
  end_ += size;
}

// For bytes already written. The last seek puts the position back at the end, where Append expects
// it.
void AviWriter::WriteAt(uint64_t offset, const void *data, size_t size) {
  if (!platform::Seek(file_, offset) || platform::Write(file_, data, size) != size || !platform::Seek(file_, end_)) {
    write_error_ = true;
  }
}

bool AviWriter::AddSound(const SoundFormat &sound) {
  if (has_sound_ || sound.samples_per_second == 0 || (sound.bits != 8 && sound.bits != 16) ||
      (sound.channels != 1 && sound.channels != 2)) {
    return false;
  }
  sound_ = sound;
  has_sound_ = true;
  return true;
}

// The first form is "RIFF AVI " with the header area; later ones "RIFF AVIX".
void AviWriter::StartSegment() {
  // Only the first form begins right after the header area, and its RIFF header is left to
  // BuildHeaders. The zero sizes in either branch are patched by EndSegment, 4 bytes past
  // riff_start_ and movie_start_.
  if (end_ != kHeaderAreaBytes) {
    riff_start_ = end_;
    uint8_t head[24];
    StoreLe32(head, kRiff);
    StoreLe32(head + 4, 0);
    StoreLe32(head + 8, kFormAviExtension);
    StoreLe32(head + 12, kList);
    StoreLe32(head + 16, 0);
    StoreLe32(head + 20, kListMovie);
    Append(head, sizeof head);
    movie_start_ = riff_start_ + 12;
    return;
  }
  riff_start_ = 0;
  movie_start_ = end_;
  uint8_t head[12];
  StoreLe32(head, kList);
  StoreLe32(head + 4, 0);
  StoreLe32(head + 8, kListMovie);
  Append(head, sizeof head);
}

// Bytes the indexes would take if the form were closed now. The two extra entries per index leave
// room for the chunk about to be added.
uint64_t AviWriter::PendingIndexBytes() const {
  uint64_t bytes = 0;
  if (segments_ == 1) bytes += 8 + static_cast<uint64_t>(legacy_index_.size() + 2) * kLegacyIndexEntryBytes;
  for (const auto &index : segment_index_) bytes += 8 + kIndexHeaderBytes + (index.size() + 2) * kStandardIndexEntryBytes;
  return bytes;
}

// Closes the current form: its standard indexes (when the file has become OpenDML),
// the movie list's size, the idx1 index of the first form and the form's size.
void AviWriter::EndSegment() {
  // In a file of a single form this is false at Close, and idx1 is then its only index.
  if (open_dml()) {
    for (uint32_t s = 0; s < 2; ++s) {
      std::vector<IndexEntry> &entries = segment_index_[s];
      if (entries.empty()) continue;
      Records ix;
      const size_t at = ix.Begin(kStandardIndexIds[s]);
      ix.U16(2);
      ix.U8(0);
      ix.U8(kIndexOfChunks);
      ix.U32(static_cast<uint32_t>(entries.size()));
      ix.U32(kChunkIds[s][options_.codec == VideoCodec::kMjpeg ? 1 : 0]);
      // Base of the entry offsets, which are stored as 32-bit distances from the movie list.
      ix.U64(movie_start_);
      ix.U32(0);
      for (const IndexEntry &e : entries) {
        ix.U32(e.offset);
        ix.U32(e.size);
      }
      ix.End(at);
      // Video lasts as many units as it has frames, sound as many as it has sample frames: 8000
      // bytes of 16-bit stereo are 2000.
      const uint32_t duration = s == kVideoStream ? static_cast<uint32_t>(entries.size())
                                                  : segment_sound_bytes_ / std::max(1u, sound_.bits * sound_.channels / 8);
      // Must come before Append, while end_ is still the offset at which this index will start.
      super_index_[s].push_back({end_, static_cast<uint32_t>(ix.size()), duration});
      Append(ix.bytes().data(), ix.size());
      entries.clear();
    }
  }
  segment_sound_bytes_ = 0;
  uint8_t size[4];
  // Taken after the standard indexes and before idx1, so the list includes the former and not the
  // latter. The 8 bytes of id and size are not counted.
  StoreLe32(size, static_cast<uint32_t>(end_ - movie_start_ - 8));
  WriteAt(movie_start_ + 4, size, 4);
  if (riff_start_ == 0) {
    Records idx;
    const size_t at = idx.Begin(kLegacyIndex);
    for (const auto &e : legacy_index_) {
      for (uint32_t v : e) idx.U32(v);
    }
    idx.End(at);
    Append(idx.bytes().data(), idx.size());
    legacy_index_.clear();
    legacy_index_.shrink_to_fit();
  }
  StoreLe32(size, static_cast<uint32_t>(end_ - riff_start_ - 8));
  WriteAt(riff_start_ + 4, size, 4);
  // Close later overwrites the whole header area, so BuildHeaders needs this size to put it back.
  if (riff_start_ == 0) first_riff_size_ = LoadLe32(size);
}

bool AviWriter::WriteChunk(uint32_t stream, const uint8_t *data, uint32_t size, bool key) {
  const uint32_t id = kChunkIds[stream][options_.codec == VideoCodec::kMjpeg ? 1 : 0];
  // Comes before the index entry, because it may close the form and empty segment_index_; the
  // entry belongs to the form that holds the chunk.
  if (!WriteUnlistedChunk(id, data, size)) return false;
  // Points at the data, past the 8-byte chunk header. For 5 bytes in a fresh list the end is 12 +
  // 8 + 5 + 1 = 26 and the offset 20.
  segment_index_[stream].push_back(
      {static_cast<uint32_t>(end_ - size - (size & 1) - movie_start_), size | (key ? 0u : kOpenDmlNotKey)});
  if (!key && segments_ == 1) legacy_index_.back()[1] = 0;
  max_chunk_[stream] = std::max(max_chunk_[stream], size);
  return true;
}

bool AviWriter::WriteUnlistedChunk(uint32_t id, const uint8_t *data, uint32_t size) {
  if (closed_) return false;
  const uint64_t chunk_bytes = 8 + static_cast<uint64_t>(size) + (size & 1);
  // A form without chunks is never closed, so a chunk larger than the limit still gets written, in
  // a form of its own.
  const bool segment_has_data = end_ > movie_start_ + 12;
  if (segment_has_data && end_ - riff_start_ + chunk_bytes + PendingIndexBytes() > options_.riff_limit) {
    if (segments_ >= kMaxSegments) {
      write_error_ = true;
      return false;
    }
    // The frame being written is not yet in frames_, and it goes into the next form.
    if (segments_ == 1) frames_in_first_ = frames_;
    ++segments_;  // the file is OpenDML from now on, the closing form included
    EndSegment();
    StartSegment();
  }
  if (segments_ == 1) {
    // Unlike the standard index, idx1 points at the chunk header and counts from the list's type
    // field: the first chunk is at 12 - 8 = 4.
    legacy_index_.push_back({id, kIndexKeyFrame, static_cast<uint32_t>(end_ - movie_start_ - 8), size});
  }
  uint8_t head[8];
  StoreLe32(head, id);
  StoreLe32(head + 4, size);
  Append(head, sizeof head);
  Append(data, size);
  // Chunks start at even offsets; the pad byte is not part of the stored size.
  if (size & 1) Append("", 1);
  return !write_error_;
}

bool AviWriter::PutPaletteChange(const uint8_t *rgb_palette) {
  // The header stays zero: first entry 0, and a count of 0 is what ApplyPaletteChanges reads as
  // 256.
  std::array<uint8_t, kPaletteChangeHeaderBytes + 256 * 4> change{};  // from entry 0, all 256
  for (int i = 0; i < 256; ++i) {
    change[kPaletteChangeHeaderBytes + 4 * i] = rgb_palette[3 * i];
    change[kPaletteChangeHeaderBytes + 4 * i + 1] = rgb_palette[3 * i + 1];
    change[kPaletteChangeHeaderBytes + 4 * i + 2] = rgb_palette[3 * i + 2];
  }
  return WriteUnlistedChunk(FourCC("00pc"), change.data(), static_cast<uint32_t>(change.size()));
}

// Exactly one of the two inputs is set. Motion-JPEG needs pixels, so indices go through palette_,
// which PutFrame8 must have updated first.
bool AviWriter::PutPixels(const uint32_t *pixels, const uint8_t *indices) {
  const uint32_t w = video_.width, h = video_.height;
  if (options_.codec == VideoCodec::kMjpeg) {
    if (!pixels) {
      expanded_.resize(static_cast<size_t>(w) * h);
      for (size_t i = 0; i < expanded_.size(); ++i) expanded_[i] = palette_[indices[i]];
      pixels = expanded_.data();
    }
    const std::span<const uint8_t> jpeg = jpeg_.Encode(pixels, w, h, options_.quality);
    if (jpeg.empty()) {
      write_error_ = true;
      return false;
    }
    return WriteChunk(kVideoStream, jpeg.data(), static_cast<uint32_t>(jpeg.size()), true);
  }
  const uint32_t pitch = DibPitch(w, video_.bits);
  // Refilled with zeros for each frame, so the padding at the row ends is zero.
  frame_.assign(static_cast<size_t>(pitch) * h, 0);
  for (uint32_t y = 0; y < h; ++y) {
    // Bitmaps are stored bottom-up: of 3 rows, the top one is written at row 2.
    uint8_t *row = &frame_[static_cast<size_t>(h - 1 - y) * pitch];
    if (video_.bits == 8) {
      std::memcpy(row, indices + static_cast<size_t>(y) * w, w);
    } else {
      const uint32_t *in = pixels + static_cast<size_t>(y) * w;
      for (uint32_t x = 0; x < w; ++x) {
        row[3 * x] = static_cast<uint8_t>(in[x]);
        row[3 * x + 1] = static_cast<uint8_t>(in[x] >> 8);
        row[3 * x + 2] = static_cast<uint8_t>(in[x] >> 16);
      }
    }
  }
  return WriteChunk(kVideoStream, frame_.data(), static_cast<uint32_t>(frame_.size()), true);
}

bool AviWriter::PutFrame8(const uint8_t *indices, const uint8_t *rgb_palette) {
  if (video_.bits != 8 || !indices || !rgb_palette) return false;
  std::array<uint32_t, 256> palette;
  for (int i = 0; i < 256; ++i) {
    palette[i] = static_cast<uint32_t>(rgb_palette[3 * i] << 16 | rgb_palette[3 * i + 1] << 8 | rgb_palette[3 * i + 2]);
  }
  // The first palette goes into the stream's format, not into a chunk. Motion-JPEG needs no change
  // chunks, as its colours are already in the pixels.
  if (!palette_set_) {
    first_palette_ = palette;
    palette_set_ = true;
  } else if (palette != palette_ && options_.codec == VideoCodec::kDib && !PutPaletteChange(rgb_palette)) {
    return false;
  }
  palette_ = palette;
  const bool ok = PutPixels(nullptr, indices);
  if (ok) ++frames_;
  return ok;
}

bool AviWriter::PutFrame32(const uint32_t *pixels) {
  if (video_.bits != 24 || !pixels) return false;
  const bool ok = PutPixels(pixels, nullptr);
  if (ok) ++frames_;
  return ok;
}

bool AviWriter::PutSound(const uint8_t *data, size_t bytes) {
  if (!has_sound_ || !data || bytes == 0 || bytes > 0x7FFFFFFF) return false;
  const uint32_t align = sound_.bits * sound_.channels / 8;
  // Cut to whole sample frames: of 10 bytes in 16-bit stereo 8 are written, and the other 2 are
  // not kept for the next call.
  const uint32_t whole = static_cast<uint32_t>(bytes / align * align);
  if (whole == 0) return false;
  const bool ok = WriteChunk(kSoundStream, data, whole, true);
  if (ok) {
    // Counted after the write, since WriteChunk may close a form and reset segment_sound_bytes_;
    // these bytes belong to the new form.
    sound_bytes_ += whole;
    segment_sound_bytes_ += whole;
  }
  return ok;
}

uint64_t AviWriter::Close() {
  if (closed_) return 0;
  if (segments_ == 1) frames_in_first_ = frames_;
  // Must precede BuildHeaders, which needs the super indexes and the size of the first form.
  EndSegment();
  const std::vector<uint8_t> headers = BuildHeaders();
  WriteAt(0, headers.data(), headers.size());
  const uint64_t size = end_;
  // Tells the destructor that the file handle and the temporary file are dealt with here.
  closed_ = true;
  const bool committed = !write_error_;
  platform::Close(file_);
  if (!committed) {
    platform::Erase(temporary_.c_str());
    return 0;
  }
  // An existing file of this name is removed only after every write has succeeded.
  platform::Erase(name_.c_str());
  if (platform::Rename(name_.c_str(), temporary_.c_str()) != platform::FsResult::kDone) {
    platform::Erase(temporary_.c_str());
    return 0;
  }
  return size;
}

}  // namespace orv::avi
