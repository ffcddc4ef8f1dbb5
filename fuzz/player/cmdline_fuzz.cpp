// Any bytes as the player's command line. The input is fields separated by zero
// bytes: the default-argument text, the string-area text, the profile entry for /!,
// then the program's arguments. The parse must end in settings and a movie list or in
// the usage message, with every name whole.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fake_system.h"
#include "player/command_line.h"
#include "player/entry.h"
#include "player/movie_source.h"

namespace {

// Longer command lines are refused as a whole; this keeps one input's work small.
constexpr size_t kMaxInput = 8192;
constexpr size_t kTextFields = 3;

std::vector<std::string> Fields(const uint8_t *data, size_t size) {
  std::vector<std::string> fields(1);
  for (size_t i = 0; i < size; ++i) {
    if (data[i] == 0) {
      fields.emplace_back();
    } else {
      fields.back() += static_cast<char>(data[i]);
    }
  }
  while (fields.size() < kTextFields) fields.emplace_back();
  return fields;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  using namespace orv::player;
  if (size > kMaxInput) return 0;
  orv::fuzz::SilenceMessageBoxes();
  const std::vector<std::string> fields = Fields(data, size);
  std::vector<const char *> arguments;
  for (size_t i = kTextFields; i < fields.size(); ++i) arguments.push_back(fields[i].c_str());

  if (FindInfoRequest(arguments) != InfoRequest::kNone) return 0;
  const ParseEnvironment environment = orv::fuzz::FakeParseEnvironment(fields[2]);
  EffectiveCommandLine line = AssembleCommandLine(
      fields[0], fields[1], ArgumentsText(arguments, environment.exists, environment.is_directory),
      environment.exists);
  if (line.host_descriptor && *line.host_descriptor < 0) __builtin_trap();
  const ParsedCommandLine parsed = ParseCommandLine(std::move(line.text), environment);
  if (!parsed.ok) return 0;
  if (parsed.movies.empty()) __builtin_trap();
  for (const MovieName &movie : parsed.movies) {
    if (movie.kind != MovieName::Kind::kOwnFile && movie.path.empty()) __builtin_trap();
    if (DisplayName(movie).empty()) __builtin_trap();
  }
  return 0;
}
