// A growable byte buffer whose memory comes from orvmalloc (so the caller's allocation
// hooks see it). It keeps its capacity between uses: once a movie's largest packet has
// been seen, appending allocates nothing.
#pragma once

#include <cstdint>
#include <cstring>
#include <span>

namespace zelm::encoder {

class ByteBuffer {
 public:
  ByteBuffer() = default;
  ~ByteBuffer();
  ByteBuffer(const ByteBuffer &) = delete;
  ByteBuffer &operator=(const ByteBuffer &) = delete;

  void Clear() { size_ = 0; }
  // False (and nothing appended) when memory runs out.
  bool Append(const void *bytes, uint32_t count);
  bool AppendU32(uint32_t value);
  // Overwrites four bytes already appended.
  void PatchU32(uint32_t offset, uint32_t value);

  uint32_t size() const { return size_; }
  std::span<const uint8_t> bytes() const { return {data_, size_}; }

 private:
  bool Reserve(uint32_t needed);

  uint8_t *data_ = nullptr;
  uint32_t size_ = 0;
  uint32_t capacity_ = 0;
};

}  // namespace zelm::encoder
