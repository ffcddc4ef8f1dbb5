// The program's start and end around the playback loop: the effective command line,
// the host handshake, the settings and the movie list.
#pragma once

#include <optional>
#include <span>
#include <string>

#include "player/command_line.h"
#include "player/host_channel.h"
#include "player/options.h"

namespace orv::player {

// What an argument asked for in place of playing: "--help" or "-h" the usage text,
// "--version" the version line.
enum class InfoRequest { kNone, kHelp, kVersion };
InfoRequest FindInfoRequest(std::span<const char *const> arguments);

// The version line "--version" prints.
std::string VersionText();

struct EntryResult {
  // When parsed.ok is false nothing is played: the usage message has been shown, or
  // info asked for the help or the version (which the caller shows).
  ParsedCommandLine parsed;
  std::optional<HostChannel> host;
  InfoRequest info = InfoRequest::kNone;
};

// arguments are the program's arguments without its own name. default_text and
// string_area_text are the texts of the two self-play areas.
EntryResult StartPlayer(std::span<const char *const> arguments, std::string_view default_text,
                        std::string_view string_area_text, const ParseEnvironment &environment,
                        int host_reply_timeout_ms = kDefaultHostReplyTimeoutMs);
// The same with the program's own areas, profile and file system; the program's
// message boxes are SDL's from then on. The help goes to a box where there is a
// display and to standard output where there is none; the version to standard output.
EntryResult StartPlayer(std::span<const char *const> arguments);

// The usage text for a terminal: lines ending in a line feed alone.
std::string UsageForTerminal();

// After the loop: the report to a host that is still there and wants it.
void FinishPlayer(EntryResult &entry);

}  // namespace orv::player
