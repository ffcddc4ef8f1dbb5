/*
 * Turns the program's arguments into command text and joins it to the two stored areas.
 * ArgumentsText parses each argument separately, so a name is told from switches before the pieces
 * are appended. AssembleCommandLine then looks for the host switch in the real command line alone.
 */
#include "player/command_line.h"

#include <limits>

namespace orv::player {

namespace {

bool NeedsQuotes(std::string_view argument) {
  // An empty argument is quoted too, so that it shows as a pair of quotes in the joined text.
  bool has_blank = argument.empty();
  for (char c : argument) has_blank = has_blank || IsBlank(c);
  return has_blank;
}

std::string Quoted(std::string_view argument) {
  if (!NeedsQuotes(argument)) return std::string(argument);
  std::string quoted = "\"";
  quoted += argument;
  quoted += '"';
  return quoted;
}

bool IsNameArgument(std::string_view argument, const FileExists &is_directory) {
  if (argument.empty() || argument.front() != '/') return true;
  // Without a second slash this is the whole argument. "/home/a" is tested as "/home", and "/L2/S"
  // as "/L2", which makes it a name only if such a directory exists.
  const std::string_view first = argument.substr(0, argument.find('/', 1));
  // A slash alone is no directory name: it stays the switch syntax's.
  return first.size() > 1 && is_directory && is_directory(std::string(first));
}

}  // namespace

std::string JoinArguments(std::span<const char *const> arguments) {
  std::string joined;
  for (const char *argument : arguments) {
    if (!argument) continue;
    if (!joined.empty()) joined += ' ';
    joined += Quoted(argument);
  }
  return joined;
}

CommandText ArgumentsText(std::span<const char *const> arguments, const FileExists &exists,
                          const FileExists &is_directory) {
  CommandText joined;
  for (const char *argument : arguments) {
    if (!argument) continue;
    const std::string_view text(argument);
    CommandText piece(Quoted(text), exists);
    // Quoted arguments are not marked here, since the quotes already keep them as one name.
    if (!NeedsQuotes(text) && IsNameArgument(text, is_directory)) piece.MarkAsNames(exists);
    joined.Append(piece);
  }
  return joined;
}

EffectiveCommandLine AssembleCommandLine(std::string_view default_text, std::string_view string_area_text,
                                         std::string_view real, const FileExists &exists) {
  return AssembleCommandLine(default_text, string_area_text, CommandText(real, exists), exists);
}

EffectiveCommandLine AssembleCommandLine(std::string_view default_text, std::string_view string_area_text,
                                         CommandText real_text, const FileExists &exists) {
  EffectiveCommandLine line;
  // Descriptors are never negative; "/#-5" is no host.
  if (const auto descriptor = real_text.TakeNumber('#');
      descriptor && *descriptor >= 0 && *descriptor <= std::numeric_limits<int>::max()) {
    // The range check above makes this narrowing exact.
    line.host_descriptor = static_cast<int>(*descriptor);
  }
  // The areas come first and the real command line last; a host switch in either area does not set
  // host_descriptor.
  line.text = CommandText(default_text, exists);
  line.text.Append(CommandText(string_area_text, exists));
  line.text.Append(real_text);
  return line;
}

}  // namespace orv::player
