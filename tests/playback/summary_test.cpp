/*
 * Checks how playback figures become the text of the player's summary. Decimal supplies quotients
 * with one decimal, and SummaryText sets the figures out in a fixed order of lines. The full text
 * is compared exactly, line ends and spacing included, so a change of wording there must be
 * repeated here.
 */
#include <gtest/gtest.h>

#include "player/summary.h"

namespace orv::player {
namespace {

// 100000 / 6600 is 15.15..., which rounding would turn into 15.2; the result is cut to 15.1. A
// divisor of 0 counts as 1, so 5 / 0 gives 5.0.
TEST(Summary, DecimalsTruncateAndTreatZeroAsOne) {
  EXPECT_EQ(Decimal(100000, 6600), "15.1");
  EXPECT_EQ(Decimal(1000, 3), "333.3");
  EXPECT_EQ(Decimal(5, 0), "5.0");
}

TEST(Summary, TextHasEveryPieceInOrder) {
  SummaryFigures f;
  VexSummary &s = f.summary;
  // Times are in milliseconds: 61500 is shown as 1 minute 1 second, with the half second dropped.
  // It is also the base of the percentages, so 6150 gives 10.0, while 61 is about 0.099 and is cut
  // to 0.0.
  s.TotalTime = 61500;
  s.FrameTime = 0;
  s.OpenTime = 1;
  s.FramesPlayed = 2;
  s.FramesSkipped = 3;
  s.SoundSkips = 4;
  s.VideoTime = 6150;
  s.AudioTime = 0;
  s.BlitTime = 615;
  s.ReadTime = 61;
  s.BackgroundReadTime = 0;
  s.AverageFrameSize = 1234;
  s.DeviceSpeed = 99;
  s.MemoryUsed = 7;
  s.ExtraBuffer = 8;
  s.HighestExtraBufferUsed = 9;
  s.SlowestFrame = 2;
  s.SlowestFrameTime = 30;
  s.SecondSlowestFrame = 1;
  s.SecondSlowestFrameTime = 1000;
  f.highest_rate = 5000;
  f.highest_rate_frame = 1;
  f.screen_colors = 16777216;
  f.display_blitter = "DIBSection with accelerated blitting (32-bit 1x)";
  EXPECT_EQ(SummaryText(f),
            "  Frame rate: As fast as possible."
            "\r\n  Frame rate obtained: 0.0"
            "\r\n  Total frames played: 2\r\n  Skipped frames: 3\r\n  Sound skips: 4"
            "\r\n  Total playback time: 1 minute 1 second\r\n  Total open time: 1 millisecond"
            "\r\n\r\n  Average frame size: 1234\r\n  Highest one second data rate: 5000"
            "\r\n  Highest one second data rate start frame: 1\r\n  Speed of playback device: 99"
            "\r\n  Memory used for playback: 7\r\n  Total extra buffering memory: 8"
            "\r\n  Highest extra buffering memory used: 9"
            "\r\n\n  Percentage spent decompressing video: 10.0"
            "\r\n  Percentage spent decompressing audio: 0.0\r\n  Percentage spent blitting: 1.0"
            "\r\n  Percentage spent reading: 0.0\r\n  Percentage spent background reading: 0.0 (when idle)"
            "\r\n\n  Slowest frame: 2  Frame rate: 33.3"
            "\r\n  Second slowest frame: 1  Frame rate: 1.0"
            "\r\n\r\n  Screen colors: 16777216"
            "\r\n  Display blitter: DIBSection with accelerated blitting (32-bit 1x)");
  // With one frame played the second slowest line is left out, though its fields are still filled.
  s.FramesPlayed = 1;
  EXPECT_EQ(SummaryText(f).find("Second slowest"), std::string::npos);
}

}  // namespace
}  // namespace orv::player
