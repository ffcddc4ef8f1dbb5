// The kit's unit of time for frames: 10 microseconds. Movie headers, frame rates and
// the players' clocks all count it.
#pragma once

#include <cstdint>

namespace orv::platform {

inline constexpr uint32_t kTicksPerSecond = 100000;
inline constexpr uint32_t kTicksPerMillisecond = 100;

}  // namespace orv::platform
