// What the window collected for the playback loop: up to 64 key codes in order of
// arrival, and the mouse clicks.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

namespace orv::player {

class InputQueue {
 public:
  static constexpr size_t kCapacity = 64;

  // Codes arriving while the queue is full are dropped (false).
  bool Push(uint8_t code);
  // The oldest code, removed.
  std::optional<uint8_t> Pop();
  bool empty() const { return count_ == 0; }
  size_t size() const { return count_; }

  void CountLeftClick() { ++left_clicks_; }
  void CountRightClick() { ++right_clicks_; }
  uint32_t left_clicks() const { return left_clicks_; }
  uint32_t right_clicks() const { return right_clicks_; }

 private:
  std::array<uint8_t, kCapacity> codes_{};
  size_t first_ = 0;
  size_t count_ = 0;
  uint32_t left_clicks_ = 0;
  uint32_t right_clicks_ = 0;
};

}  // namespace orv::player
