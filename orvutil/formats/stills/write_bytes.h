// Little-endian values appended to a byte vector, for the writers of our own codecs.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

namespace orv::stills {

class ByteWriter {
 public:
  explicit ByteWriter(std::vector<uint8_t> &out) : out_(out) {}
  void U8(uint32_t v) { out_.push_back(static_cast<uint8_t>(v)); }
  void U16(uint32_t v) {
    U8(v);
    U8(v >> 8);
  }
  void U32(uint32_t v) {
    U16(v);
    U16(v >> 16);
  }
  void Text(const char *text) {
    for (; *text; ++text) U8(static_cast<uint8_t>(*text));
  }
  void Bytes(const void *data, size_t size) {
    const auto *p = static_cast<const uint8_t *>(data);
    out_.insert(out_.end(), p, p + size);
  }
  void Zeros(size_t size) { out_.resize(out_.size() + size, 0); }

 private:
  std::vector<uint8_t> &out_;
};

}  // namespace orv::stills
