#include "player/entry.h"

#include "player/messages.h"
#include "player/sdl_message_box.h"
#include "player/self_play_areas.h"

namespace orv::player {

EntryResult StartPlayer(std::span<const char *const> arguments, std::string_view default_text,
                        std::string_view string_area_text, const ParseEnvironment &environment,
                        int host_reply_timeout_ms) {
  EntryResult entry;
  EffectiveCommandLine line =
      AssembleCommandLine(default_text, string_area_text, JoinArguments(arguments), environment.exists);
  if (line.host_descriptor) {
    entry.host = HostChannel::Open(*line.host_descriptor, host_reply_timeout_ms);
    if (entry.host) entry.host->Greet();
  }
  entry.parsed = ParseCommandLine(std::move(line.text), environment);
  if (!entry.parsed.ok) ShowUsage();
  return entry;
}

EntryResult StartPlayer(std::span<const char *const> arguments) {
  InstallSdlMessageBox();
  return StartPlayer(arguments, DefaultArgumentText(), StringAreaText(), SystemParseEnvironment());
}

void FinishPlayer(EntryResult &entry) {
  if (entry.host) entry.host->SendReport();
  entry.host.reset();
}

}  // namespace orv::player
