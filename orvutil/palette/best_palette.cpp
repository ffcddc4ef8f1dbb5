/*
 * Builds one palette for 8-bit output and tells the caller how many frames it serves. BestPalette
 * takes the entry window from the settings, then either copies the source's own palette or has
 * Analyse fill a histogram, which is reduced to colours and placed into the window according to
 * CountUsage of the screen. Nothing is written to the palette until frames have been fetched
 * successfully, so a return of 0 leaves it as it was. The source carries state from call to call:
 * a frame that already belongs to the next palette stays pending there.
 */
#include "orvutil/palette/best_palette.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "orvutil/palette/box_reduction.h"
#include "orvutil/palette/change_minimiser.h"
#include "orvutil/palette/histogram.h"
#include "orvutil/palette/palette_texts.h"
#include "orvutil/picture/colour_tables.h"
#include "orvutil/picture/palette_mapper.h"

namespace orv::palette {
namespace {

constexpr uint32_t kComputeEveryEntry = 2;  // system-colour mode
constexpr uint32_t kWriteStaticColours = 1;
constexpr uint32_t kNewPalettePerSourcePalette = 2;  // palette mode

struct Window {
  uint32_t first = 0, count = 0;
  uint32_t low_reserve = 0, high_reserve = 0;
  // Cannot go below zero, because WindowOf limits the two reserves together to count.
  uint32_t Target() const { return count - low_reserve - high_reserve; }
};

// Entries 0 to 255 with static colours kept give reserves of 10 and 10, so 236 entries are free.
// Entries 5 to 7 are all low reserve and leave a target of 0.
Window WindowOf(const AnalysisSettings &a) {
  Window w;
  w.first = std::min<uint32_t>(a.first_index, 256);
  w.count = std::min<uint32_t>(a.entry_count, 256 - w.first);
  if (a.system_colour_mode != kComputeEveryEntry) {
    // The static colours stay where they are; a window too small for both reserves is
    // all reserve.
    if (w.first < kLowStaticEnd) w.low_reserve = std::min(kLowStaticEnd - w.first, w.count);
    if (w.first + w.count > kHighStaticStart) {
      w.high_reserve = std::min(w.first + w.count - kHighStaticStart, w.count - w.low_reserve);
    }
  }
  return w;
}

// Reports a frame of the analysis; true when asked to cancel.
bool ReportFrame(AnalysisSource &source, bool first) {
  char text[128];
  std::snprintf(text, sizeof text, kAnalysingFrameText, source.Title(), source.NextFrameNumber(), source.FrameTotal());
  return source.Report(text, first ? kMessageFirstProgress : kMessageProgress);
}

// Gathers the frames of one palette into the histogram; returns the frames it serves or
// 0 on a cancel.
uint32_t Analyse(AnalysisSource &source, const AnalysisSettings &a, const picture::PictureSettings &settings,
                 Histogram &histogram) {
  uint32_t analysed = 0;
  for (bool first = true;; first = false) {
    if (ReportFrame(source, first)) return 0;
    // A pending frame was fetched by the call that stopped in front of it; fetching again here
    // would lose it from the analysis.
    if (source.FramePending()) {
      source.SetFramePending(false);
    } else if (!source.Fetch(settings)) {
      return 0;
    }
    AnalysedFrame frame = source.Current();
    // With a limit of 10 and a new source palette on the fourth frame, this returns 3 and leaves
    // that frame pending. The first frame of a call is exempt: otherwise a held-over frame could
    // end its own palette at once with 0, which means cancelled.
    if (a.palette_mode == kNewPalettePerSourcePalette && frame.new_source_palette && analysed >= 1) {
      source.SetFramePending(true);
      return analysed;
    }
    if (frame.frame.top) histogram.AddFrame(frame.frame, frame.visible);
    histogram.Add(0, frame.outside_pixels);
    // Tested before the frame limit, so the last frame reports 65536 even when it also completes
    // the quota.
    if (source.AtEnd()) return kServesToTheEnd;
    ++analysed;
    if (analysed >= a.frames_per_palette) return analysed;
  }
}

}  // namespace

std::array<uint64_t, 256> CountUsage(const ScreenImage &image) {
  std::array<uint64_t, 256> usage{};
  if (!image.pixels || image.width <= 0 || image.height <= 0 || image.pitch < image.width) return usage;
  // The picture's part of the canvas.
  int64_t x0 = std::clamp<int64_t>(-int64_t{image.left_shift}, 0, image.width);
  // Widened to 64 bits before negation, so the most negative shift does not overflow. With a width
  // of 100, a left shift of -10 and a right margin of 20, columns 10 to 79 are counted.
  int64_t y0 = std::clamp<int64_t>(-int64_t{image.top_shift}, 0, image.height);
  int64_t x1 = std::clamp<int64_t>(int64_t{image.width} - image.right_margin, x0, image.width);
  int64_t y1 = std::clamp<int64_t>(int64_t{image.height} - image.bottom_margin, y0, image.height);
  for (int64_t y = y0; y < y1; ++y) {
    const uint8_t *row = image.pixels + y * image.pitch;
    for (int64_t x = x0; x < x1; ++x) ++usage[row[x]];
  }
  // The rest of the canvas: 100 x 50 with a 70 x 50 picture adds 1500 to index 0.
  usage[0] += uint64_t(image.width) * uint64_t(image.height) - uint64_t(x1 - x0) * uint64_t(y1 - y0);
  return usage;
}

uint32_t BestPalette(AnalysisSource &source, uint8_t *palette, const ScreenImage &image,
                     const picture::PictureSettings &settings) {
  const AnalysisSettings a = source.Settings();
  const Window window = WindowOf(a);

  if (a.frames_per_palette >= kOnePaletteForAll && a.palette_mode == 0 && source.FramesAreIndexed()) {
    // One palette for the whole input: the input's own.
    if (!source.Fetch(settings)) return 0;
    std::memcpy(palette + 3 * window.first, source.SourcePalette() + 3 * window.first, 3 * size_t{window.count});
    if (a.system_colour_mode == kWriteStaticColours) WriteStaticColours(palette);
    return source.AtEnd() ? kServesToTheEnd : 1;
  }

  Histogram histogram;
  const uint32_t serves = Analyse(source, a, settings, histogram);
  if (serves == 0) return 0;

  // Must precede the loop below, which reads the reserved colours back from the palette.
  if (a.system_colour_mode != kComputeEveryEntry) WriteStaticColours(palette);
  const std::array<uint64_t, 256> usage = CountUsage(image);

  // Colours the reserved entries already show are not produced again.
  for (uint32_t i = 0; i < window.count; ++i) {
    if (i >= window.low_reserve && i < window.count - window.high_reserve) continue;
    const uint8_t *c = palette + 3 * (window.first + i);
    // Clears a whole 6-bit cell, so near shades go too: component values 128 and 131 both become
    // 32.
    histogram.Clear(picture::ColourCode6(c[0] >> 2u, c[1] >> 2u, c[2] >> 2u));
  }

  const uint32_t target = window.Target();
  // A stop during the reduction is not a cancel: the colours made so far are still placed and the
  // frame count is returned.
  std::vector<Rgb> colours = ReduceColours(histogram, target, [&](const char *text, bool first) {
    return source.Report(text, first ? kMessageFirstProgress : kMessageProgress);
  });
  // No colours remain when the reserves fill the window or cover everything counted; the palette
  // still serves the analysed frames.
  if (colours.empty()) return serves;

  const uint32_t start = window.first + window.low_reserve;
  if (target <= 256 && colours.size() <= 256) {
    if (source.HasMessageCallback()) source.Report(kMinimisingText, kMessageFirstProgress);
    PlaceColours(palette, start, target, colours, usage);
  } else {
    for (size_t i = 0; i < colours.size(); ++i) std::memcpy(palette + 3 * (start + i), colours[i].data(), 3);
  }
  return serves;
}

}  // namespace orv::palette
