#include "player/command_line.h"

namespace orv::player {

std::string JoinArguments(std::span<const char *const> arguments) {
  std::string joined;
  for (const char *argument : arguments) {
    if (!argument) continue;
    const std::string_view text(argument);
    if (!joined.empty()) joined += ' ';
    bool has_blank = text.empty();
    for (char c : text) has_blank = has_blank || IsBlank(c);
    if (has_blank) {
      joined += '"';
      joined += text;
      joined += '"';
    } else {
      joined += text;
    }
  }
  return joined;
}

EffectiveCommandLine AssembleCommandLine(std::string_view default_text, std::string_view string_area_text,
                                         std::string_view real, const FileExists &exists) {
  EffectiveCommandLine line;
  CommandText real_text(real, exists);
  // Descriptors are never negative; "/#-5" is no host.
  if (const auto descriptor = real_text.TakeNumber('#'); descriptor && *descriptor >= 0) {
    line.host_descriptor = *descriptor;
  }
  line.text = CommandText(default_text, exists);
  line.text.Append(CommandText(string_area_text, exists));
  line.text.Append(real_text);
  return line;
}

}  // namespace orv::player
