// The per-stream chunk indexes of an AVI file, from whichever index the file has.
#include <algorithm>
#include <limits>

#include "orvutil/formats/avi/avi_format.h"
#include "orvutil/formats/avi/avi_reader.h"

namespace orv::avi {

namespace {

// Bounds the recursion of WalkMovieList: record lists are entered at depth 0 and 1, and one nested
// deeper goes to AddChunk, which drops it because its id is no media kind.
constexpr int kMaxRecordDepth = 2;
// A stream whose chunks have no natural bound (sound, unknown kinds) may still not ask
// for more than this in one read.
constexpr uint64_t kCompressedPictureSlack = 65536;

// The kind is the upper half of the id, since the stream digits come first in the file: "01wb" has
// "01" in the low 16 bits and "wb" in the high ones. Palette changes are left out here and tested
// separately by AddChunk.
bool IsMediaChunk(uint32_t chunk_id) {
  const uint16_t kind = static_cast<uint16_t>(chunk_id >> 16);
  return kind == kKindCompressed || kind == kKindUncompressed || kind == kKindWave;
}

}  // namespace

// Tries the sources in order of preference. One stream with a usable super index settles the
// choice for the whole file, so OpenDML and idx1 entries are not mixed.
void AviReader::BuildIndexes() {
  for (Stream &stream : streams_) {
    if (stream.super_index_offset != 0 && LoadOpenDmlIndex(stream)) open_dml_ = true;
  }
  if (open_dml_) return;
  if (legacy_index_size_ != 0 && LoadLegacyIndex()) return;
  // A failed idx1 pass may have stored palette changes for frame 0. Left in place, they would make
  // AddChunk reject the same changes when the walk meets them again.
  for (Stream &stream : streams_) {
    stream.chunks.clear();
    stream.palette_changes.clear();
  }
  for (const Range &movie : movies_) WalkMovieList(movie.begin, movie.end, 0);
}

// Compares size with the room left instead of adding it to offset, which could wrap. In a range
// 100..200, offset 190 passes with size 10 and fails with 11.
bool AviReader::InsideMovie(uint64_t offset, uint64_t size) const {
  return std::any_of(movies_.begin(), movies_.end(), [&](const Range &m) {
    return offset >= m.begin && offset <= m.end && size <= m.end - offset;
  });
}

// The gate that all three index sources go through. It keeps the offsets of a stream's chunks
// strictly increasing, so a duplicate entry is dropped as well as a backward one.
void AviReader::AddChunk(uint32_t chunk_id, uint64_t data_offset, uint32_t size, bool key) {
  const bool palette_change = static_cast<uint16_t>(chunk_id >> 16) == kKindPaletteChange;
  if (!IsMediaChunk(chunk_id) && !palette_change) return;
  const int number = StreamOfChunk(chunk_id);
  if (number < 0 || static_cast<size_t>(number) >= streams_.size()) return;
  if (!InsideMovie(data_offset, size)) return;
  Stream &stream = streams_[static_cast<size_t>(number)];
  std::vector<ChunkEntry> &chunks = stream.chunks;
  if (palette_change) {
    // A change must lie after both the last chunk and the last change. The chunk count so far is
    // the number of the next frame: after 5 chunks the change applies from frame 5, which is why
    // entries must arrive in file order.
    const uint64_t last = std::max(chunks.empty() ? 0 : chunks.back().offset,
                                   stream.palette_changes.empty() ? 0 : stream.palette_changes.back().offset);
    if (data_offset > last) stream.palette_changes.push_back({data_offset, size, static_cast<uint32_t>(chunks.size())});
    return;
  }
  if (!chunks.empty() && data_offset <= chunks.back().offset) return;  // backwards
  chunks.push_back({data_offset, size, key});
}

// idx1: 16-byte entries (id, flags, offset, size) whose offsets count from the "movi"
// code of the first movie list, or, in some writers' files, from the file's start.
bool AviReader::LoadLegacyIndex() {
  if (movies_.empty()) return false;
  std::vector<uint8_t> index(legacy_index_size_);
  if (!file_->ReadAt(legacy_index_offset_, index.data(), index.size())) return false;
  const size_t count = index.size() / kLegacyIndexEntryBytes;
  // Ranges begin just after the "movi" code, so 4 bytes back is the code itself.
  const uint64_t movie_base = movies_.front().begin - 4;
  uint64_t base = movie_base;
  // The first media entry decides the base: the file must hold the entry's own id at the computed
  // place. When neither place matches, the movie base stays.
  for (size_t i = 0; i < count; ++i) {
    const uint8_t *e = &index[i * kLegacyIndexEntryBytes];
    if (!IsMediaChunk(LoadLe32(e))) continue;
    uint8_t id[4];
    if (file_->ReadAt(movie_base + LoadLe32(e + 8), id, 4) && LoadLe32(id) == LoadLe32(e)) break;
    if (file_->ReadAt(LoadLe32(e + 8), id, 4) && LoadLe32(id) == LoadLe32(e)) base = 0;
    break;
  }
  for (size_t i = 0; i < count; ++i) {
    const uint8_t *e = &index[i * kLegacyIndexEntryBytes];
    // Entries point at the chunk header, so 8 more bytes lead to the data. With "movi" at 2000 and
    // an entry offset of 4, the data starts at 2012.
    AddChunk(LoadLe32(e), base + LoadLe32(e + 8) + 8, LoadLe32(e + 12), (LoadLe32(e + 4) & kIndexKeyFrame) != 0);
  }
  return std::any_of(streams_.begin(), streams_.end(), [](const Stream &s) { return !s.chunks.empty(); });
}

// indx: a super index whose entries point at one standard index (ix##) per RIFF form.
bool AviReader::LoadOpenDmlIndex(Stream &stream) {
  // ParseStreamList records an index only from kIndexHeaderBytes up, so the header reads and the
  // subtraction for capacity below stay in range.
  std::vector<uint8_t> super(stream.super_index_size);
  if (!file_->ReadAt(stream.super_index_offset, super.data(), super.size())) return false;
  const uint16_t longs_per_entry = LoadLe16(&super[0]);
  if (super[3] != kIndexOfIndexes || longs_per_entry != kSuperIndexEntryBytes / 4) return false;
  const size_t capacity = (super.size() - kIndexHeaderBytes) / kSuperIndexEntryBytes;
  // The count in the header is cut to what the chunk can hold: 56 bytes leave room for (56 - 24) /
  // 16 = 2 entries, whatever the header claims.
  const size_t count = std::min<size_t>(LoadLe32(&super[4]), capacity);
  // Standard indexes follow one another through the file; one that overlaps the one
  // before is not read, so the indexes never cost more reading than the file holds.
  uint64_t read_up_to = 0;
  for (size_t i = 0; i < count; ++i) {
    const uint8_t *e = &super[kIndexHeaderBytes + i * kSuperIndexEntryBytes];
    const uint64_t offset = LoadLe64(e);
    const uint32_t size = LoadLe32(e + 8);
    if (offset < read_up_to) continue;
    LoadStandardIndex(stream, offset, size);
    read_up_to = offset + size;
  }
  return count > 0;
}

void AviReader::LoadStandardIndex(Stream &stream, uint64_t offset, uint32_t size) {
  // The size includes the 8-byte chunk header, so 32 is the least accepted. Testing offset first
  // keeps the subtraction from going below zero, and the allocation stays within the file's size.
  if (size < 8 + kIndexHeaderBytes || offset > file_->size() || size > file_->size() - offset) return;
  std::vector<uint8_t> index(size);
  if (!file_->ReadAt(offset, index.data(), index.size())) return;
  const uint8_t *head = &index[8];
  const uint32_t body = std::min<uint32_t>(LoadLe32(&index[4]), size - 8);
  const uint32_t longs = LoadLe16(head);
  // The loop below reads two 32-bit values per entry, hence at least 2 longs. Longer entries are
  // stepped over by stride and their extra fields ignored.
  if (head[3] != kIndexOfChunks || longs < 2 || body < kIndexHeaderBytes) return;
  const uint32_t stride = longs * 4;
  const size_t count = std::min<size_t>(LoadLe32(head + 4), (body - kIndexHeaderBytes) / stride);
  const uint32_t chunk_id = LoadLe32(head + 8);
  const uint64_t base = LoadLe64(head + 12);
  // The number comes from the element's address, so stream must be an element of streams_ and not
  // a copy. An index naming another stream's chunks is refused.
  const size_t stream_number = static_cast<size_t>(&stream - streams_.data());
  if (StreamOfChunk(chunk_id) != static_cast<int>(stream_number)) return;
  for (size_t i = 0; i < count; ++i) {
    const uint8_t *e = head + kIndexHeaderBytes + i * stride;
    const uint32_t raw_size = LoadLe32(e + 4);
    // Unlike idx1, these offsets already point at the data, so no header size is added.
    const uint64_t at = base + LoadLe32(e);
    if (at < base) continue;  // wrapped
    // Bit 31 is split off the size: 0x80001000 is a 0x1000-byte chunk that is not a key frame.
    AddChunk(chunk_id, at, raw_size & ~kOpenDmlNotKey, (raw_size & kOpenDmlNotKey) == 0);
  }
}

void AviReader::WalkMovieList(uint64_t begin, uint64_t end, int depth) {
  uint64_t at = begin;
  while (at + 8 <= end) {
    uint8_t head[12];
    // Near the end of the list fewer than 12 bytes may be left. The list code is looked at only
    // once size >= 4 is known to fit, so head + 8 has been filled by then.
    if (!file_->ReadAt(at, head, std::min<uint64_t>(12, end - at))) return;
    const uint32_t id = LoadLe32(head);
    const uint32_t size = LoadLe32(head + 4);
    if (size > end - at - 8) return;  // past its list: the rest is not trusted
    if (id == kList && size >= 4 && LoadLe32(head + 8) == kListRecord && depth < kMaxRecordDepth) {
      WalkMovieList(at + 12, at + 8 + size, depth + 1);
    } else {
      // A chunk header carries no key flag, so walked chunks count as key frames.
      AddChunk(id, at + 8, size, true);
    }
    // Chunks are padded to an even length: a size of 5 advances by 14.
    at += 8 + static_cast<uint64_t>(size) + (size & 1);
  }
}

void AviReader::SetChunkLimits() {
  // Leaving room for the padding keeps entry.size + kChunkPadding in ReadChunk from overflowing 32
  // bits.
  const uint64_t file_cap = std::min<uint64_t>(file_->size(), std::numeric_limits<uint32_t>::max() - kChunkPadding);
  for (Stream &stream : streams_) {
    uint64_t natural = file_cap;
    const std::vector<uint8_t> &format = stream.info.format;
    if (stream.info.type == kStreamVideo && format.size() >= kBitmapHeaderBytes) {
      // Both dimensions are signed in the file. Widening them to 64 bits first lets std::abs
      // handle even the lowest 32-bit value.
      const int64_t width = static_cast<int32_t>(LoadLe32(&format[4]));
      const int64_t height = static_cast<int32_t>(LoadLe32(&format[8]));
      const uint64_t pixels = std::min<uint64_t>(static_cast<uint64_t>(std::abs(width)) * static_cast<uint64_t>(std::abs(height)), pixel_limit());
      // Four bytes per pixel plus the slack: 640 x 480 gives 307200 * 4 + 65536 = 1294336, if the
      // pixel limit allows that many.
      natural = pixels * 4 + kCompressedPictureSlack;
    }
    // The suggested buffer can raise the limit but not past the file cap. Streams without a usable
    // bitmap header get the file cap itself.
    stream.chunk_limit = static_cast<uint32_t>(std::min(file_cap, std::max<uint64_t>(natural, stream.info.suggested_buffer)));
  }
}

}  // namespace orv::avi
