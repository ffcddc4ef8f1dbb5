// The closing movie: the short movie the player shows once after everything it was
// asked to play, and the web page a click on it opens.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>

namespace orv::player {

// The closing movie ends at its last frame or this long after it was opened.
inline constexpr uint64_t kClosingDisplayMillis = 2200;
// The name the open error box gives the closing movie.
inline constexpr std::string_view kClosingMovieName = "(closing movie)";

struct ClosingMovie {
  std::span<const uint8_t> image;  // a whole movie file held in memory
  std::string address;             // the web page a left click opens
  // Opens the address; the player's own launcher, or a recorder in tests.
  std::function<void(const std::string &)> open_address;
};

}  // namespace orv::player
