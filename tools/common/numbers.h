// The numbers front ends take on their command lines: plain counts, rates as
// fractions, picture sizes and canvas placements.
#pragma once

#include <cstdint>
#include <string>

namespace frontend {

// Digits only (no sign, no spaces), at most `limit`.
bool ParseCount(const std::string &text, uint64_t limit, uint64_t &value);

// "n", "n.ddd" or "a/b" (each side "n" or "n.ddd") as a fraction, not reduced; the
// whole parts are at most `whole_limit`. A value of 0 is accepted (the caller says
// what it means).
bool ParseFraction(const std::string &text, uint64_t whole_limit, uint64_t &numerator, uint64_t &denominator);

// A rate in frames per second above 0 ("15", "29.97", "30000/1001") as a reduced
// fraction.
bool ParseRate(const std::string &text, uint32_t &numerator, uint32_t &denominator);

// "WxH": sides of 1 to 16384; 0 or -1 for one side keeps the picture's aspect (given
// back as -1).
bool ParseSize(const std::string &text, int32_t &width, int32_t &height);

// "WxH" or "WxH+X+Y" (X and Y may be negative: a border), sides 1 to 16384.
bool ParseCanvas(const std::string &text, int32_t &width, int32_t &height, int32_t &x, int32_t &y);

}  // namespace frontend
