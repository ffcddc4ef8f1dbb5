// The playback summary ("Vexor Summary"): the figures of the last movie played, as
// the text the player shows with /S.
#pragma once

#include <cstdint>
#include <string>

#include "player/player_texts.h"
#include "vexor.h"

namespace orv::player {

struct SummaryFigures {
  VexSummary summary{};
  uint32_t highest_rate = 0;        // the handle's highest one-second data rate
  uint32_t highest_rate_frame = 0;  // and the frame where that second starts
  uint32_t screen_colors = 0;
  std::string display_blitter;
};

// a / b with one decimal, b = 0 taken as 1: "12.5".
std::string Decimal(uint64_t a, uint64_t b);

std::string SummaryText(const SummaryFigures &figures);

}  // namespace orv::player
