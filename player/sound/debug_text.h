// The back ends' debug lines: written only when the decoder's debug setting is on.
#pragma once

#include <cstdint>
#include <string>

namespace orv::player::sound {

void DebugText(const std::string &text);
// text, the number in decimal, and the line end.
void DebugNumber(const char *text, int64_t number);

}  // namespace orv::player::sound
