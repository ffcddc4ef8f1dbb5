/*
 * Turns the figures of a played movie into one text, label after label. Nothing is put between the
 * entries here, so any line breaks come from the label texts. Rates and shares go through Decimal,
 * which also keeps a zero time from dividing.
 */
#include "player/summary.h"

#include "orvutil.h"
#include "platform/ticks.h"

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
  // Both digits are cut off, not rounded: 25 / 2 gives 12, then 250 / 2 = 125, whose last digit
  // makes "12.5".
  return std::to_string(a / b) + "." + std::to_string((a * 10 / b) % 10);
}

std::string SummaryText(const SummaryFigures &f) {
  namespace text = summary_text;
  const VexSummary &s = f.summary;
  // Percent of the total time, widened to 64 bits before the multiplication so long times cannot
  // overflow. 1500 ms of 60000 gives "2.5".
  auto share = [&s](uint32_t millis) { return Decimal(uint64_t{millis} * 100, s.TotalTime); };
  std::string t(text::kFrameRate);
  // FrameTime is in platform ticks, unlike the millisecond times below; 0 means no fixed rate.
  t += s.FrameTime == 0 ? std::string(kAsFastAsPossibleText) : Decimal(platform::kTicksPerSecond, s.FrameTime);
  t += std::string(text::kFrameRateObtained) + Decimal(uint64_t{s.FramesPlayed} * 1000, s.TotalTime);
  t += std::string(text::kFramesPlayed) + std::to_string(s.FramesPlayed);
  t += std::string(text::kFramesSkipped) + std::to_string(s.FramesSkipped);
  t += std::string(text::kSoundSkips) + std::to_string(s.SoundSkips);
  t += std::string(text::kPlaybackTime) + Time(s.TotalTime);
  t += std::string(text::kOpenTime) + Time(s.OpenTime);
  t += std::string(text::kAverageFrameSize) + std::to_string(s.AverageFrameSize);
  t += std::string(text::kHighestRate) + std::to_string(f.highest_rate);
  t += std::string(text::kHighestRateFrame) + std::to_string(f.highest_rate_frame);
  t += std::string(text::kDeviceSpeed) + std::to_string(s.DeviceSpeed);
  t += std::string(text::kMemoryUsed) + std::to_string(s.MemoryUsed);
  t += std::string(text::kExtraBuffer) + std::to_string(s.ExtraBuffer);
  t += std::string(text::kExtraBufferUsed) + std::to_string(s.HighestExtraBufferUsed);
  t += std::string(text::kVideoShare) + share(s.VideoTime);
  t += std::string(text::kAudioShare) + share(s.AudioTime);
  t += std::string(text::kBlitShare) + share(s.BlitTime);
  t += std::string(text::kReadShare) + share(s.ReadTime);
  t += std::string(text::kBackgroundReadShare) + share(s.BackgroundReadTime);
  t += std::string(text::kSlowestFrame) + std::to_string(s.SlowestFrame);
  // The rate the movie would have had if each frame took this long: 40 ms gives "25.0".
  t += std::string(text::kSlowFrameRate) + Decimal(1000, s.SlowestFrameTime);
  // A second slowest frame exists only once two frames have been played.
  if (s.FramesPlayed > 1) {
    t += std::string(text::kSecondSlowestFrame) + std::to_string(s.SecondSlowestFrame);
    t += std::string(text::kSlowFrameRate) + Decimal(1000, s.SecondSlowestFrameTime);
  }
  t += std::string(text::kScreenColors) + std::to_string(f.screen_colors);
  t += std::string(text::kDisplayBlitter) + f.display_blitter;
  return t;
}

}  // namespace orv::player
