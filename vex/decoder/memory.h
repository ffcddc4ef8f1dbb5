// Memory of one handle: blocks from orvmalloc, counted against the handle's use.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <utility>

#include "orvutil.h"

namespace vexor {

// Memory in use by one handle and its peak.
struct MemoryUse {
  uint64_t current = 0;
  uint64_t peak = 0;
  void Add(uint64_t n) {
    current += n;
    if (current > peak) peak = current;
  }
  void Sub(uint64_t n) { current -= n; }
};

// One zeroed orvmalloc block, freed (and uncounted) when the owner goes.
class Block {
 public:
  Block() = default;
  ~Block() { Reset(); }
  Block(const Block &) = delete;
  Block &operator=(const Block &) = delete;
  Block(Block &&o) noexcept { *this = std::move(o); }
  Block &operator=(Block &&o) noexcept {
    if (this != &o) {
      Reset();
      data_ = std::exchange(o.data_, nullptr);
      size_ = std::exchange(o.size_, 0);
      use_ = std::exchange(o.use_, nullptr);
    }
    return *this;
  }

  // False when the size is out of range or memory ran out.
  bool Allocate(size_t size, MemoryUse *use) {
    Reset();
    if (size == 0 || size >= 0x7FFFFFF0u) return false;
    data_ = static_cast<uint8_t *>(orvmalloc(static_cast<int32_t>(size)));
    if (!data_) return false;
    std::memset(data_, 0, size);
    size_ = size;
    use_ = use;
    if (use_) use_->Add(size);
    return true;
  }
  void Reset() {
    if (data_) {
      orvfree(data_);
      if (use_) use_->Sub(size_);
    }
    data_ = nullptr;
    size_ = 0;
    use_ = nullptr;
  }

  uint8_t *data() const { return data_; }
  size_t size() const { return size_; }
  explicit operator bool() const { return data_ != nullptr; }

 private:
  uint8_t *data_ = nullptr;
  size_t size_ = 0;
  MemoryUse *use_ = nullptr;
};

}  // namespace vexor
