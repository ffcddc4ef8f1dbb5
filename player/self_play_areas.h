// The two text areas that a packaging tool writes into the player program file in
// place: the default-argument area after the marker "SELFPLAY", and the string area
// padded with tildes after its own marker. A plain build leaves both empty.
#pragma once

#include <cstddef>
#include <span>
#include <string>

namespace orv::player {

inline constexpr size_t kMarkerLength = 8;
// The markers, for a packaging tool. The player itself must use them only in constant
// expressions: a copy of a marker anywhere else in the program file would be found
// by the tool in place of the area.
inline constexpr char kDefaultArgumentMarker[kMarkerLength + 1] = "SELFPLAY";
inline constexpr char kStringAreaMarker[kMarkerLength + 1] = "VEXSTR01";
inline constexpr size_t kDefaultArgumentAreaSize = 208;
inline constexpr size_t kStringAreaSize = 64;

// The text of the default-argument area: up to its first zero byte.
std::string DefaultArgumentText();
// The text of the string area: up to its first tilde (or zero byte).
std::string StringAreaText();

// The areas as they sit in the program's data, markers included; a packaging tool
// (and the tests) find them in the program file by these bytes.
std::span<const char> DefaultArgumentArea();
std::span<const char> StringArea();

// What the two readers above do, for any bytes.
std::string TextUpToZero(std::span<const char> area);
std::string TextUpToTilde(std::span<const char> area);

}  // namespace orv::player
