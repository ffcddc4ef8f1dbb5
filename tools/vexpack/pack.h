// Making a self-playing player: a VexPly program file with a palette-video movie
// appended, the movie's offset in its string area and, optionally, default switches
// in its default-argument area.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vexpack {

// Where the two areas' texts start in a program file (just after their markers).
struct AreaPlaces {
  size_t default_arguments;
  size_t string_area;
};

// Finds the areas: each marker exactly once, with its whole area inside the file.
std::optional<AreaPlaces> FindAreas(std::span<const uint8_t> program, std::string &error);

// The longest default-switch text the default-argument area holds.
size_t MaxSwitchesLength();

// The packaged program: player with movie appended at the player's end, ":offset" in
// the string area and switches in the default-argument area. Empty, with the reason in
// error, when the player has no (or an already used) string area or the switches do
// not fit. The movie is not checked here.
std::vector<uint8_t> PackedProgram(std::span<const uint8_t> player, std::span<const uint8_t> movie,
                                   std::string_view switches, std::string &error);

// True when the file opens as a palette-video or a compressed-video movie.
bool IsMovie(const std::string &path);

struct Request {
  std::string player;
  std::string movie;
  std::string switches;
  std::string output;
};

// The whole job: reads, checks, packs and writes the output through a temporary file
// in its directory, renamed into place and with the player's permission bits. False,
// with a one-line reason in error, on any failure; no output is left then.
bool Pack(const Request &request, std::string &error);

}  // namespace vexpack
