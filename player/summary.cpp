#include "player/summary.h"

#include "orvutil.h"

namespace orv::player {
namespace {

std::string Time(uint32_t milliseconds) {
  char text[64];
  GetElapsedTime(text, milliseconds);
  return text;
}

}  // namespace

std::string Decimal(uint64_t a, uint64_t b) {
  if (b == 0) b = 1;
  return std::to_string(a / b) + "." + std::to_string((a * 10 / b) % 10);
}

std::string SummaryText(const SummaryFigures &f) {
  const VexSummary &s = f.summary;
  std::string t = "  Frame rate: ";
  t += s.FrameTime == 0 ? std::string(kAsFastAsPossibleText) : Decimal(100000, s.FrameTime);
  t += "\r\n  Frame rate obtained: " + Decimal(uint64_t{s.FramesPlayed} * 1000, s.TotalTime);
  t += "\r\n  Total frames played: " + std::to_string(s.FramesPlayed);
  t += "\r\n  Skipped frames: " + std::to_string(s.FramesSkipped);
  t += "\r\n  Sound skips: " + std::to_string(s.SoundSkips);
  t += "\r\n  Total playback time: " + Time(s.TotalTime);
  t += "\r\n  Total open time: " + Time(s.OpenTime);
  t += "\r\n\r\n  Average frame size: " + std::to_string(s.AverageFrameSize);
  t += "\r\n  Highest one second data rate: " + std::to_string(f.highest_rate);
  t += "\r\n  Highest one second data rate start frame: " + std::to_string(f.highest_rate_frame);
  t += "\r\n  Speed of playback device: " + std::to_string(s.DeviceSpeed);
  t += "\r\n  Memory used for playback: " + std::to_string(s.MemoryUsed);
  t += "\r\n  Total extra buffering memory: " + std::to_string(s.ExtraBuffer);
  t += "\r\n  Highest extra buffering memory used: " + std::to_string(s.HighestExtraBufferUsed);
  t += "\r\n\n  Percentage spent decompressing video: " + Decimal(uint64_t{s.VideoTime} * 100, s.TotalTime);
  t += "\r\n  Percentage spent decompressing audio: " + Decimal(uint64_t{s.AudioTime} * 100, s.TotalTime);
  t += "\r\n  Percentage spent blitting: " + Decimal(uint64_t{s.BlitTime} * 100, s.TotalTime);
  t += "\r\n  Percentage spent reading: " + Decimal(uint64_t{s.ReadTime} * 100, s.TotalTime);
  t += "\r\n  Percentage spent background reading: " + Decimal(uint64_t{s.BackgroundReadTime} * 100, s.TotalTime);
  t += " (when idle)\r\n\n  Slowest frame: " + std::to_string(s.SlowestFrame);
  t += "  Frame rate: " + Decimal(1000, s.SlowestFrameTime);
  if (s.FramesPlayed > 1) {
    t += "\r\n  Second slowest frame: " + std::to_string(s.SecondSlowestFrame);
    t += "  Frame rate: " + Decimal(1000, s.SecondSlowestFrameTime);
  }
  t += "\r\n\r\n  Screen colors: " + std::to_string(f.screen_colors);
  t += "\r\n  Display blitter: " + f.display_blitter;
  return t;
}

}  // namespace orv::player
