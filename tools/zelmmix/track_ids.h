// The track ids of the movie to mix, so that new tracks get ids of their own.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace zelmmix {

// The ids in the movie's track table; none when the file is not a movie (the mixer
// then says what is wrong with it).
std::vector<uint32_t> MovieTrackIds(const std::string &name, uint32_t offset);

// The smallest id from 1 up that is in neither list.
uint32_t FreeTrackId(const std::vector<uint32_t> &taken_a, const std::vector<uint32_t> &taken_b);

}  // namespace zelmmix
