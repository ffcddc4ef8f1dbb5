// The program's start and end around the playback loop: the effective command line,
// the host handshake, the settings and the movie list.
#pragma once

#include <optional>
#include <span>

#include "player/command_line.h"
#include "player/host_channel.h"
#include "player/options.h"

namespace orv::player {

struct EntryResult {
  // When parsed.ok is false the usage message has been shown and nothing is played.
  ParsedCommandLine parsed;
  std::optional<HostChannel> host;
};

// arguments are the program's arguments without its own name. default_text and
// string_area_text are the texts of the two self-play areas.
EntryResult StartPlayer(std::span<const char *const> arguments, std::string_view default_text,
                        std::string_view string_area_text, const ParseEnvironment &environment,
                        int host_reply_timeout_ms = kDefaultHostReplyTimeoutMs);
// The same with the program's own areas, profile and file system; the program's
// message boxes are SDL's from then on.
EntryResult StartPlayer(std::span<const char *const> arguments);

// After the loop: the report to a host that is still there and wants it.
void FinishPlayer(EntryResult &entry);

}  // namespace orv::player
