/*
 * Grows a block from orvmalloc by copying into a larger one; appends go through Reserve first, and
 * a failed one leaves contents and size unchanged.
 */
#include "zelm/encoder/byte_buffer.h"

#include <algorithm>

#include "zelm/format/container.h"
#include "zelmmake.h"

namespace zelm::encoder {

ByteBuffer::~ByteBuffer() { orvfree(data_); }

bool ByteBuffer::Reserve(uint32_t needed) {
  if (needed <= capacity_) return true;
  // At least doubles, so repeated small appends rarely copy: needing 5000 bytes with 4096 held
  // gives 8192. The 64-bit sum keeps the doubling from wrapping.
  const uint64_t wanted = std::max<uint64_t>({needed, 2ull * capacity_, 4096});
  if (wanted > 0x7FFFFFC0u) return false;
  auto *grown = static_cast<uint8_t *>(orvmalloc(static_cast<int32_t>(wanted)));
  if (!grown) return false;
  if (size_) std::memcpy(grown, data_, size_);
  orvfree(data_);
  data_ = grown;
  capacity_ = static_cast<uint32_t>(wanted);
  return true;
}

bool ByteBuffer::Append(const void *bytes, uint32_t count) {
  if (count == 0) return true;
  // Comparing against the room left avoids a wrap in size_ + count.
  if (count > 0x7FFFFFC0u - size_ || !Reserve(size_ + count)) return false;
  std::memcpy(data_ + size_, bytes, count);
  size_ += count;
  return true;
}

bool ByteBuffer::AppendU32(uint32_t value) {
  uint8_t le[4];
  StoreLe32(le, value);
  return Append(le, 4);
}

void ByteBuffer::PatchU32(uint32_t offset, uint32_t value) {
  if (offset + 4 <= size_) StoreLe32(data_ + offset, value);
}

}  // namespace zelm::encoder
