// Standard containers whose memory comes from orvmalloc, so that everything the
// encoder holds goes through the caller's allocation hooks. Running out throws
// std::bad_alloc, which the exported functions turn into their failure result.
#pragma once

#include <cstddef>
#include <new>
#include <vector>

#include "zelmmake.h"

namespace zelm::encoder {

template <typename T>
struct OrvAllocator {
  using value_type = T;
  OrvAllocator() = default;
  template <typename U>
  OrvAllocator(const OrvAllocator<U> &) noexcept {}

  T *allocate(size_t n) {
    if (n == 0 || n > 0x7FFFFF00u / sizeof(T)) throw std::bad_alloc();
    void *p = orvmalloc(static_cast<int32_t>(n * sizeof(T)));
    if (!p) throw std::bad_alloc();
    return static_cast<T *>(p);
  }
  void deallocate(T *p, size_t) noexcept { orvfree(p); }

  template <typename U>
  bool operator==(const OrvAllocator<U> &) const noexcept { return true; }
};

template <typename T>
using OrvVector = std::vector<T, OrvAllocator<T>>;

}  // namespace zelm::encoder
