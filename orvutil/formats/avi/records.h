// Building little-endian RIFF records in memory: fields, chunks and lists whose sizes
// are filled in when they end.
#pragma once

#include <cstdint>
#include <vector>

#include "orvutil/formats/avi/avi_format.h"

namespace orv::avi {

// A growing byte image of header records.
class Records {
 public:
  void U8(uint32_t v) { bytes_.push_back(static_cast<uint8_t>(v)); }
  void U16(uint32_t v) {
    U8(v);
    U8(v >> 8);
  }
  void U32(uint32_t v) {
    U16(v);
    U16(v >> 16);
  }
  void U64(uint64_t v) {
    U32(static_cast<uint32_t>(v));
    U32(static_cast<uint32_t>(v >> 32));
  }
  void Zeros(size_t n) { bytes_.insert(bytes_.end(), n, 0); }
  // Starts a chunk (or a list with its type); End patches its size.
  size_t Begin(uint32_t id, uint32_t list_type = 0) {
    U32(id);
    const size_t at = bytes_.size();
    U32(0);
    if (list_type) U32(list_type);
    return at;
  }
  void End(size_t at) {
    StoreLe32(&bytes_[at], static_cast<uint32_t>(bytes_.size() - at - 4));
    if (bytes_.size() & 1) U8(0);
  }
  size_t size() const { return bytes_.size(); }
  std::vector<uint8_t> &bytes() { return bytes_; }

 private:
  std::vector<uint8_t> bytes_;
};

}  // namespace orv::avi
