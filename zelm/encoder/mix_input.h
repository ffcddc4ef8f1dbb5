// The movie a mix reads: its header, track table and frame index, checked against the
// file before anything is sized from them, and its frame records one at a time.
#pragma once

#include <cstdint>
#include <span>

#include "orvutil.h"
#include "zelm/encoder/orv_allocator.h"
#include "zelm/format/container.h"

namespace zelm::mix {

enum class InputStatus { kOk, kCannotOpen, kNotMovie };

class MixInput {
 public:
  MixInput() = default;
  ~MixInput() { Close(); }
  MixInput(const MixInput &) = delete;
  MixInput &operator=(const MixInput &) = delete;

  // Opens name, reads the movie that starts offset bytes into it and checks that its
  // tables describe records lying in order inside the file.
  InputStatus Open(const char *name, uint32_t offset);
  void Close();

  const FileHeader &header() const { return header_; }
  uint32_t file_size() const { return file_size_; }  // the whole file, offset included
  uint32_t track_count() const { return header_.track_count; }
  uint32_t track_id(uint32_t t) const { return ids_[t]; }
  uint32_t track_format(uint32_t t) const { return formats_[t]; }
  uint32_t track_largest_decoded(uint32_t t) const { return largest_decoded_[t]; }
  std::span<const uint32_t> index() const { return index_; }
  bool IsKeyFrame(uint32_t k) const { return (index_[k] & kIndexKeyFrame) != 0; }

  // Record k (below the frame count) into *record, valid until the next call; false
  // when the file no longer holds it whole.
  bool ReadRecord(uint32_t k, std::span<const uint8_t> *record);

 private:
  bool ReadAt(uint64_t offset, void *destination, uint32_t bytes);
  bool ReadTables();
  bool IndexHoldsTogether() const;

  ORVFile *file_ = nullptr;
  uint32_t base_ = 0;
  uint32_t file_size_ = 0;
  uint32_t movie_size_ = 0;  // bytes from base_ to the end of the file
  FileHeader header_;
  encoder::OrvVector<uint32_t> largest_decoded_, formats_, ids_;
  encoder::OrvVector<uint32_t> index_;  // index capacity + 1 entries
  encoder::OrvVector<uint8_t> record_;  // room for the largest record
};

}  // namespace zelm::mix
