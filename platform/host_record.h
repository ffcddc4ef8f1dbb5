// Records to a host program over an inherited socket: four little-endian 32-bit
// words (message, first parameter, second parameter, data length), then the data.
// This is how this platform carries what would be window messages to a host window.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace orv::platform {

inline constexpr uint32_t kHostCopyDataMessage = 0x004A;
inline constexpr size_t kHostRecordHeaderBytes = 16;

std::vector<uint8_t> EncodeHostRecord(uint32_t message, uint32_t first, uint32_t second,
                                      std::span<const uint8_t> data);

// Sends one record whole; false when the descriptor is not a connected socket or the
// peer has gone. Never raises SIGPIPE.
bool SendHostRecord(int descriptor, uint32_t message, uint32_t first, uint32_t second,
                    std::span<const uint8_t> data);

}  // namespace orv::platform
