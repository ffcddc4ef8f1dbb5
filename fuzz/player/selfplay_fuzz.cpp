// Any bytes as a player program file: find its two self-play areas, read their texts
// into the command line as the packaged player does, and pack a movie into it. A
// program that packs must carry exactly the reference and switches that were written.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "fake_system.h"
#include "player/command_line.h"
#include "player/self_play_areas.h"
#include "vexpack/pack.h"

namespace {

constexpr size_t kMaxInput = 1 << 16;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  using namespace orv::player;
  if (size > kMaxInput) return 0;
  orv::fuzz::SilenceMessageBoxes();
  const std::vector<uint8_t> program(data, data + size);  // exact size: overreads are caught
  std::string error;
  const auto places = vexpack::FindAreas(program, error);
  if (!places) return 0;
  const auto area = [&](size_t at, size_t length) {
    return std::span<const char>(reinterpret_cast<const char *>(program.data()) + at, length);
  };
  const std::string defaults = TextUpToZero(area(places->default_arguments, kDefaultArgumentAreaSize));
  const std::string strings = TextUpToTilde(area(places->string_area, kStringAreaSize));

  const ParseEnvironment environment = orv::fuzz::FakeParseEnvironment("");
  EffectiveCommandLine line = AssembleCommandLine(defaults, strings, "", environment.exists);
  const ParsedCommandLine parsed = ParseCommandLine(std::move(line.text), environment);
  if (parsed.ok && parsed.movies.empty()) __builtin_trap();

  // Pack a movie (the program's own first bytes will do: the packer does not read it)
  // with the default text as its switches.
  const std::span<const uint8_t> movie = std::span(program).first(std::min<size_t>(size, 64));
  const std::vector<uint8_t> packed = vexpack::PackedProgram(program, movie, defaults, error);
  if (packed.empty()) return 0;
  if (packed.size() != size + movie.size()) __builtin_trap();
  const auto repacked = vexpack::FindAreas(std::span(packed).first(size), error);
  if (!repacked || repacked->default_arguments != places->default_arguments ||
      repacked->string_area != places->string_area)
    __builtin_trap();
  const auto packed_area = [&](size_t at, size_t length) {
    return std::span<const char>(reinterpret_cast<const char *>(packed.data()) + at, length);
  };
  if (TextUpToTilde(packed_area(places->string_area, kStringAreaSize)) != ":" + std::to_string(size))
    __builtin_trap();
  if (TextUpToZero(packed_area(places->default_arguments, kDefaultArgumentAreaSize)) != defaults) __builtin_trap();
  return 0;
}
