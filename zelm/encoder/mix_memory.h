// An array the mixer sizes from its input, taken through orvmalloc so that the
// caller's allocation hooks serve it like the rest of the library's memory.
#pragma once

#include <cstdint>
#include <cstring>
#include <span>

#include "zelmmake.h"

namespace zelm::mix {

// Largest block one orvmalloc call can serve (its size is a signed 32-bit count).
inline constexpr uint64_t kMaxBlockBytes = 0x7FFF0000u;

template <typename T>
class OrvArray {
 public:
  OrvArray() = default;
  ~OrvArray() { orvfree(data_); }
  OrvArray(const OrvArray &) = delete;
  OrvArray &operator=(const OrvArray &) = delete;

  // Zeroed room for count elements (at least one); false when it cannot be had.
  bool Allocate(uint64_t count) {
    orvfree(data_);
    data_ = nullptr;
    size_ = 0;
    const uint64_t bytes = (count ? count : 1) * sizeof(T);
    if (bytes > kMaxBlockBytes) return false;
    data_ = static_cast<T *>(orvmalloc(static_cast<int32_t>(bytes)));
    if (!data_) return false;
    std::memset(static_cast<void *>(data_), 0, bytes);
    size_ = static_cast<size_t>(count);
    return true;
  }
  T *data() { return data_; }
  const T *data() const { return data_; }
  T &operator[](size_t i) { return data_[i]; }
  const T &operator[](size_t i) const { return data_[i]; }
  size_t size() const { return size_; }
  std::span<T> span() { return {data_, size_}; }
  std::span<const T> span() const { return {data_, size_}; }

 private:
  T *data_ = nullptr;
  size_t size_ = 0;
};

}  // namespace zelm::mix
