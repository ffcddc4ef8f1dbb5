/*
 * Holds key codes in a fixed ring: with first_ 62 and count_ 3, Push writes slot 65 % 64 = 1.
 */
#include "player/input_queue.h"

namespace orv::player {

bool InputQueue::Push(uint8_t code) {
  if (count_ == kCapacity) return false;
  codes_[(first_ + count_) % kCapacity] = code;
  ++count_;
  return true;
}

std::optional<uint8_t> InputQueue::Pop() {
  if (count_ == 0) return std::nullopt;
  const uint8_t code = codes_[first_];
  first_ = (first_ + 1) % kCapacity;
  --count_;
  return code;
}

}  // namespace orv::player
