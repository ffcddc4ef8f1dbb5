/*
 * Builds the player's message texts and captions and hands them all to one helper, Show, which
 * opens the platform's box; errors differ from the rest in their stop icon and in leaving the
 * title empty, which selects the program title.
 */
#include "player/messages.h"

#include "player/player_texts.h"

namespace orv::player {
namespace {

void Show(std::string_view title, const std::string &text, platform::BoxIcon icon) {
  // The caption is copied because a string_view need not end in a null, which c_str() guarantees.
  const std::string caption(title.empty() ? kProgramTitle : title);
  platform::ShowMessageBox(text.c_str(), caption.c_str(), icon);
}

}  // namespace

std::string UsageTitle() { return std::string(kUsageTitlePrefix) + std::string(kProgramNotice); }

void ShowUsage() { Show(UsageTitle(), std::string(kUsageText), platform::BoxIcon::kNone); }

std::string MessageText(std::string_view first, std::string_view second, std::string_view third) {
  // One blank goes, so two leading blanks leave one.
  if (!first.empty() && first.front() == ' ') first.remove_prefix(1);
  std::string text(first);
  text += second;
  text += third;
  return text;
}

void ShowError(std::string_view first, std::string_view second, std::string_view third) {
  Show({}, MessageText(first, second, third), platform::BoxIcon::kError);
}

void ShowInformation(std::string_view title, std::string_view text) {
  Show(title, std::string(text), platform::BoxIcon::kNone);
}

}  // namespace orv::player
