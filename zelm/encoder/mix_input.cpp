// Reading the movie a mix starts from. Nothing is allocated from a count in the file
// before the count is weighed against the file's size, so a small file never costs
// more than a small multiple of itself.
#include "zelm/encoder/mix_input.h"

#include <algorithm>

namespace zelm::mix {
namespace {

constexpr int32_t kInputBufferBytes = 0x40000;
constexpr uint32_t kOffsetMisaligned = 2u;  // offsets are multiples of 4; bit 0 is the key bit

}  // namespace

InputStatus MixInput::Open(const char *name, uint32_t offset) {
  Close();
  file_ = ORVFileOpen(kInputBufferBytes, name, ORVFILE_READ);
  if (!file_) return InputStatus::kCannotOpen;
  file_size_ = ORVFileSize(file_);
  base_ = offset;
  if (offset > file_size_) return InputStatus::kNotMovie;
  movie_size_ = file_size_ - offset;
  uint8_t bytes[kHeaderBytes];
  if (!ReadAt(0, bytes, kHeaderBytes) || !ParseHeader(std::span<const uint8_t, kHeaderBytes>(bytes), header_))
    return InputStatus::kNotMovie;
  if (header_.frame_count > header_.index_capacity ||
      FirstFrameOffset(header_.track_count, header_.index_capacity) > movie_size_)
    return InputStatus::kNotMovie;
  if (!ReadTables() || !IndexHoldsTogether()) return InputStatus::kNotMovie;
  uint32_t largest = 0;
  for (uint32_t k = 0; k < header_.frame_count; ++k)
    largest = std::max(largest, (index_[k + 1] & kIndexOffsetMask) - (index_[k] & kIndexOffsetMask));
  record_.resize(largest);
  return InputStatus::kOk;
}

void MixInput::Close() {
  ORVFileClose(file_);
  file_ = nullptr;
}

bool MixInput::ReadAt(uint64_t offset, void *destination, uint32_t bytes) {
  if (offset + bytes > movie_size_) return false;
  ORVFileSetPos(file_, base_ + static_cast<uint32_t>(offset));
  return ORVFileGet(file_, destination, bytes) == bytes;
}

bool MixInput::ReadTables() {
  const uint32_t n = header_.track_count;
  const uint64_t entries = static_cast<uint64_t>(header_.index_capacity) + 1;
  for (auto *array : {&largest_decoded_, &formats_, &ids_}) array->resize(n);
  index_.resize(static_cast<size_t>(entries));
  // The arrays hold the file's little-endian words; read them as bytes and load.
  encoder::OrvVector<uint32_t> *arrays[] = {&largest_decoded_, &formats_, &ids_};
  uint64_t at = kTrackTableOffset;
  for (auto *array : arrays) {
    if (!ReadAt(at, array->data(), 4 * n)) return false;
    at += 4ull * n;
  }
  if (!ReadAt(at, index_.data(), static_cast<uint32_t>(4 * entries))) return false;
  for (auto *array : arrays)
    for (auto &word : *array) word = LoadLe32(reinterpret_cast<const uint8_t *>(&word));
  for (auto &word : index_) word = LoadLe32(reinterpret_cast<const uint8_t *>(&word));
  return true;
}

// Every indexed record starts after the index, ends inside the file and no earlier
// than it starts; offsets are whole words.
bool MixInput::IndexHoldsTogether() const {
  const uint32_t count = header_.frame_count;
  if (count == 0) return true;
  uint64_t previous = FirstFrameOffset(header_.track_count, header_.index_capacity);
  for (uint32_t k = 0; k <= count; ++k) {
    const uint32_t entry = index_[k];
    const uint64_t offset = entry & kIndexOffsetMask;
    if ((entry & kOffsetMisaligned) != 0 || offset < previous || offset > movie_size_) return false;
    previous = offset;
  }
  return true;
}

bool MixInput::ReadRecord(uint32_t k, std::span<const uint8_t> *record) {
  const uint32_t start = index_[k] & kIndexOffsetMask;
  const uint32_t size = (index_[k + 1] & kIndexOffsetMask) - start;
  if (!ReadAt(start, record_.data(), size)) return false;
  *record = {record_.data(), size};
  return true;
}

}  // namespace zelm::mix
