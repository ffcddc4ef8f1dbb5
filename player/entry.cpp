/*
 * Builds the EntryResult the program plays from, and closes the host exchange afterwards. A help
 * or version request returns before a host is contacted or a command line parsed. Otherwise the
 * host is greeted first and the text parsed second, so a host hears from the player even when
 * parsing then fails. The channel travels inside the result until FinishPlayer ends it.
 */
#include "player/entry.h"

#include <cstdio>


#include "player/messages.h"
#include "player/player_texts.h"
#include "player/sdl_message_box.h"
#include "player/self_play_areas.h"

namespace orv::player {

// Help wins wherever it stands, because it returns at once while the version is only noted:
// "--version --help" gives kHelp.
InfoRequest FindInfoRequest(std::span<const char *const> arguments) {
  InfoRequest request = InfoRequest::kNone;
  for (const char *argument : arguments) {
    if (!argument) continue;
    const std::string_view text(argument);
    if (text == "--help" || text == "-h") return InfoRequest::kHelp;
    if (text == "--version") request = InfoRequest::kVersion;
  }
  return request;
}

std::string VersionText() {
  return "VexPly (orvkit) " ORV_VERSION " (" + std::string(kPlayerVersionName) + ")\n";
}

std::string UsageForTerminal() {
  std::string text = UsageTitle() + "\n" + std::string(kUsageText);
  // Erasing the carriage return leaves at on the line feed, so the next search resumes there.
  for (size_t at = text.find("\r\n"); at != std::string::npos; at = text.find("\r\n", at)) text.erase(at, 1);
  return text;
}

EntryResult StartPlayer(std::span<const char *const> arguments, std::string_view default_text,
                        std::string_view string_area_text, const ParseEnvironment &environment,
                        int host_reply_timeout_ms) {
  EntryResult entry;
  entry.info = FindInfoRequest(arguments);
  if (entry.info != InfoRequest::kNone) return entry;
  EffectiveCommandLine line =
      AssembleCommandLine(default_text, string_area_text,
                          ArgumentsText(arguments, environment.exists, environment.is_directory), environment.exists);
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
  EntryResult entry = StartPlayer(arguments, DefaultArgumentText(), StringAreaText(), SystemParseEnvironment());
  switch (entry.info) {
    case InfoRequest::kHelp:
      if (SdlBoxesHaveDisplay()) {
        ShowUsage();
      } else {
        std::fputs(UsageForTerminal().c_str(), stdout);
      }
      break;
    case InfoRequest::kVersion: std::fputs(VersionText().c_str(), stdout); break;
    case InfoRequest::kNone: break;
  }
  return entry;
}

void FinishPlayer(EntryResult &entry) {
  // A channel dropped while greeting is still present here, but its descriptor is -1, so nothing
  // is sent.
  if (entry.host) entry.host->SendReport();
  entry.host.reset();
}

}  // namespace orv::player
