#include "player/self_play_areas.h"

#include <algorithm>
#include <array>

namespace orv::player {
namespace {

// The initial bytes: the marker, then fill. Evaluated by the compiler only, so that
// no second copy of a marker lands in the program file.
template <size_t N>
consteval std::array<char, N> AreaAfter(const char (&marker)[kMarkerLength + 1], char fill) {
  std::array<char, N> area{};
  for (size_t i = 0; i < N; ++i) area[i] = i < kMarkerLength ? marker[i] : fill;
  // The last byte stays zero: it bounds the text even when a tool fills every byte.
  area[N - 1] = '\0';
  return area;
}

// A copy made through volatile reads: the bytes in the program file may have been
// rewritten after the build, so the compiler must not fold in what it initialised.
template <size_t N>
std::array<char, N> ReadArea(const std::array<char, N> &area) {
  const volatile char *bytes = area.data();
  std::array<char, N> copy{};
  for (size_t i = 0; i < N; ++i) copy[i] = bytes[i];
  return copy;
}

}  // namespace

// Written data, not constants, kept even though nothing names them but the readers
// below: a packaging tool finds them in the program file by their markers and
// rewrites them in place.
[[gnu::used]] std::array<char, kMarkerLength + kDefaultArgumentAreaSize> g_default_argument_area =
    AreaAfter<kMarkerLength + kDefaultArgumentAreaSize>(kDefaultArgumentMarker, '\0');
[[gnu::used]] std::array<char, kMarkerLength + kStringAreaSize> g_string_area =
    AreaAfter<kMarkerLength + kStringAreaSize>(kStringAreaMarker, '~');

std::string TextUpToZero(std::span<const char> area) {
  return std::string(area.begin(), std::find(area.begin(), area.end(), '\0'));
}

std::string TextUpToTilde(std::span<const char> area) {
  const auto end = std::find_if(area.begin(), area.end(), [](char c) { return c == '~' || c == '\0'; });
  return std::string(area.begin(), end);
}

std::span<const char> DefaultArgumentArea() {
  static const auto copy = ReadArea(g_default_argument_area);
  return copy;
}

std::span<const char> StringArea() {
  static const auto copy = ReadArea(g_string_area);
  return copy;
}

std::string DefaultArgumentText() { return TextUpToZero(DefaultArgumentArea().subspan(kMarkerLength)); }
std::string StringAreaText() { return TextUpToTilde(StringArea().subspan(kMarkerLength)); }

}  // namespace orv::player
