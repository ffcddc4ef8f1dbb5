// Palette building through a test-side analysis reader: frames per palette, palette
// changes, reserves and static colours, cancels, and the exported entry.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <set>

#include "orvutil.h"
#include "orvutil/palette/best_palette.h"
#include "orvutil/palette/histogram.h"
#include "orvutil/palette/palette_texts.h"
#include "orvutil/palette/fake_analysis_source.h"

namespace orv::palette {
namespace {

using test::FakeAnalysisSource;
using test::FakeFrame;

// 32 pixels a frame, which is also the largest number of distinct colours Colours can show.
constexpr uint32_t kW = 8, kH = 4;

uint32_t Rgb32(uint32_t r, uint32_t g, uint32_t b) { return r << 16 | g << 8 | b; }

// A frame with n distinct colours (all far apart at 6 bits), repeated over the pixels.
FakeFrame Colours(uint32_t n, uint32_t salt = 0) {
  FakeFrame f;
  for (uint32_t i = 0; i < kW * kH; ++i) {
    // A step of 4 in red is one 6-bit level, so neighbouring colours stay distinct after reduction
    // to 6 bits. A salt of 100 gives c = 100, 101, ..., which moves green to 8 * 2 = 16 and
    // separates the set from the unsalted one.
    uint32_t c = (i % n) + salt;
    f.pixels.push_back(Rgb32(16 + 4 * (c % 50), 8 * ((c / 50) % 30), 200));
  }
  return f;
}

std::vector<FakeFrame> Repeat(uint32_t count, const FakeFrame &f) { return std::vector<FakeFrame>(count, f); }

// A palette whose entries can be told from produced colours. In each entry blue is red + 14 modulo
// 256, which a colour such as (16, 0, 200) does not satisfy, so an overwritten entry shows up as a
// difference.
std::vector<uint8_t> Marked() {
  std::vector<uint8_t> p(768);
  for (size_t i = 0; i < 768; ++i) p[i] = static_cast<uint8_t>(i * 7 + 3);
  return p;
}

// The tolerance of 3 covers the loss from 8 to 6 bits and back: 200 is level 50, which may return
// as anything from 200 to 203. It stays below the 4 that separates neighbouring reds in Colours.
bool HasColourNear(const std::vector<uint8_t> &p, int r, int g, int b) {
  for (uint32_t i = 0; i < 256; ++i) {
    if (std::abs(p[3 * i] - r) <= 3 && std::abs(p[3 * i + 1] - g) <= 3 && std::abs(p[3 * i + 2] - b) <= 3) {
      return true;
    }
  }
  return false;
}

bool EntryIs(const std::vector<uint8_t> &p, uint32_t i, uint8_t r, uint8_t g, uint8_t b) {
  return p[3 * i] == r && p[3 * i + 1] == g && p[3 * i + 2] == b;
}

TEST(BestPalette, FewerColoursThanWantedGivesOneEntryEachAndKeepsTheRest) {
  FakeAnalysisSource source(kW, kH, Repeat(1, Colours(5)));
  source.settings = {0, 256, 100, 1, 2};
  // The copy is taken before the call, since BestPalette writes into the palette it is given.
  auto palette = Marked(), before = palette;
  EXPECT_EQ(BestPalette(source, palette.data(), {}, {}), kServesToTheEnd);
  std::set<uint32_t> produced;
  uint32_t changed = 0;
  for (uint32_t i = 0; i < 256; ++i) {
    if (std::memcmp(&palette[3 * i], &before[3 * i], 3) != 0) {
      ++changed;
      produced.insert(Rgb32(palette[3 * i], palette[3 * i + 1], palette[3 * i + 2]));
    }
  }
  // Both counts are needed: five changed entries could still hold a repeated colour, and the set
  // size rules that out.
  EXPECT_EQ(changed, 5u);
  EXPECT_EQ(produced.size(), 5u);
  for (uint32_t c = 0; c < 5; ++c) EXPECT_TRUE(HasColourNear(palette, 16 + 4 * c, 0, 200)) << c;
}

TEST(BestPalette, SingleColourStopsAtOneBox) {
  FakeAnalysisSource source(kW, kH, Repeat(1, Colours(1)));
  source.settings = {0, 256, 100, 1, 2};
  auto palette = Marked();
  BestPalette(source, palette.data(), {}, {});
  int reductions = 0;
  // rfind with position 0 can match only at the start, so this counts the messages that begin with
  // the word.
  for (auto &[text, kind] : source.messages) reductions += text.rfind("Reducing", 0) == 0;
  // The report comes before the attempt to split. One colour cannot be split, so the first report
  // is also the last.
  EXPECT_EQ(reductions, 1);
  EXPECT_EQ(source.messages[1], std::make_pair(std::string("Reducing the number of colors (1%)..."), 1u));
}

TEST(BestPalette, StaticColoursAreReservedUnlessEveryEntryIsComputed) {
  // Mode 0 keeps the static colours in their entries, while mode 2 lets the whole window be
  // computed.
  for (uint32_t mode : {0u, 2u}) {
    FakeAnalysisSource source(16, 16, {});
    FakeFrame f;
    // Gives 256 colours that stay distinct at 6 bits: four neighbouring i share red and green
    // levels, but their blues lie 37 apart. Red and green add up to 255, so no average of these
    // colours can look like the 0x11 filler.
    for (uint32_t i = 0; i < 256; ++i) f.pixels.push_back(Rgb32(i, 255 - i, (i * 37) & 255));
    source = FakeAnalysisSource(16, 16, Repeat(1, f));
    source.settings = {0, 256, 100, 1, mode};
    std::vector<uint8_t> palette(768, 0x11);
    BestPalette(source, palette.data(), {}, {});
    if (mode == 0) {
      for (const StaticColour &c : kSystemStaticColours) {
        EXPECT_TRUE(EntryIs(palette, c.index, c.red, c.green, c.blue)) << int(c.index);
      }
      uint32_t computed = 0;
      // Entries 0-9 and 246-255 hold the static colours, which leaves 246 - 10 = 236 free entries.
      // The frame has more than enough colours to fill them all.
      for (uint32_t i = 10; i < 246; ++i) computed += !EntryIs(palette, i, 0x11, 0x11, 0x11);
      EXPECT_EQ(computed, 236u);
    } else {
      // Entry 7 holds light grey when the static colours are reserved, so its absence shows that
      // mode 2 did not write them.
      EXPECT_FALSE(EntryIs(palette, 7, 192, 192, 192));
      uint32_t computed = 0;
      for (uint32_t i = 0; i < 256; ++i) computed += !EntryIs(palette, i, 0x11, 0x11, 0x11);
      EXPECT_GT(computed, 246u);
    }
  }
}

// A window without a free entry is still a success: its static colours are written, no colour is
// computed, and entries outside the window keep their old bytes.
TEST(BestPalette, WindowInsideTheStaticEntriesIsAllReserve) {
  FakeAnalysisSource source(kW, kH, Repeat(1, Colours(20)));
  source.settings = {2, 5, 100, 1, 0};  // entries 2-6: all static
  std::vector<uint8_t> palette(768, 0x11);
  EXPECT_EQ(BestPalette(source, palette.data(), {}, {}), kServesToTheEnd);
  EXPECT_TRUE(EntryIs(palette, 6, 0, 128, 128));
  EXPECT_TRUE(EntryIs(palette, 100, 0x11, 0x11, 0x11));
}

TEST(BestPalette, ReservedColoursAreNotProducedAgain) {
  // Only black (entry 0's static colour) and one other colour.
  FakeFrame f = Colours(1);
  // One pixel is enough to put black into the histogram unless reserved colours are taken out of
  // it.
  f.pixels[0] = 0;
  FakeAnalysisSource source(kW, kH, Repeat(1, f));
  source.settings = {0, 256, 100, 1, 0};
  std::vector<uint8_t> palette(768, 0x11);
  BestPalette(source, palette.data(), {}, {});
  uint32_t black = 0, changed = 0;
  // Entries 10-245 are the free ones. The filler differs from black, so a second black placed here
  // would be counted.
  for (uint32_t i = 10; i < 246; ++i) {
    black += EntryIs(palette, i, 0, 0, 0);
    changed += !EntryIs(palette, i, 0x11, 0x11, 0x11);
  }
  EXPECT_EQ(black, 0u);
  EXPECT_EQ(changed, 1u);
}

TEST(BestPalette, EmptyHistogramLeavesTheWindowUnchanged) {
  FakeFrame f;
  f.pixels.assign(kW * kH, 0);  // all black, the colour of reserved entry 0
  FakeAnalysisSource source(kW, kH, Repeat(1, f));
  source.settings = {0, 256, 100, 1, 0};
  std::vector<uint8_t> palette(768, 0x11);
  // With its one colour reserved, the frame leaves nothing to place. That still counts as a
  // palette for the whole input, not as the 0 returned on cancel.
  EXPECT_EQ(BestPalette(source, palette.data(), {}, {}), kServesToTheEnd);
  for (uint32_t i = 10; i < 246; ++i) EXPECT_TRUE(EntryIs(palette, i, 0x11, 0x11, 0x11));
}

// The third setting limits the frames per palette. With 10 over 25 frames the calls cover 10, 10
// and 5, and the last one returns the serves-to-the-end value instead of 5, because the input has
// run out.
TEST(BestPalette, FramesPerPaletteSplitTheInput) {
  FakeAnalysisSource source(kW, kH, Repeat(25, Colours(3)));
  source.settings = {0, 256, 10, 1, 2};
  std::vector<uint8_t> palette(768, 0);
  EXPECT_EQ(BestPalette(source, palette.data(), {}, {}), 10u);
  EXPECT_EQ(BestPalette(source, palette.data(), {}, {}), 10u);
  EXPECT_EQ(BestPalette(source, palette.data(), {}, {}), kServesToTheEnd);
  EXPECT_EQ(source.Delivered(), 25u);
  // Frame reports: the first of each call is kind 1.
  EXPECT_EQ(source.messages[0], std::make_pair(std::string("Analyzing colors in frame 1 of 25..."), 1u));
  EXPECT_EQ(source.messages[1], std::make_pair(std::string("Analyzing colors in frame 2 of 25..."), 0u));
}

// A palette change is noticed only after its frame has been fetched. The first call therefore
// takes in eight frames, reports seven and leaves the eighth pending, so that the second call
// starts with that frame instead of fetching past it.
TEST(BestPalette, PaletteChangeStartsANewPaletteWithThatFrame) {
  std::vector<FakeFrame> frames = Repeat(12, Colours(3));
  for (size_t i = 7; i < frames.size(); ++i) frames[i] = Colours(3, 100);
  frames[0].new_palette = true;  // the first frame always brings one
  frames[7].new_palette = true;  // frame 8
  FakeAnalysisSource source(kW, kH, frames);
  // The frame limit is far above 12, so the palette change alone can end the first palette.
  source.settings = {0, 256, 65536, 2, 2};
  std::vector<uint8_t> palette(768, 0);
  EXPECT_EQ(BestPalette(source, palette.data(), {}, {}), 7u);
  EXPECT_TRUE(source.FramePending());
  EXPECT_EQ(BestPalette(source, palette.data(), {}, {}), kServesToTheEnd);
  EXPECT_EQ(source.Delivered(), 12u);
  // The second palette brings the colours of frames 8-12.
  EXPECT_TRUE(HasColourNear(palette, 16, 16, 200));
}

TEST(BestPalette, InputPaletteIsTakenWhenOnePaletteServesAll) {
  FakeFrame f;
  f.indices.assign(kW * kH, 3);
  // Entry 255 comes out as (2, 1, 0), since 765 % 256 is 253. White in that entry can therefore
  // only come from the static colours.
  for (size_t i = 0; i < 768; ++i) f.palette[i] = static_cast<uint8_t>(255 - i % 256);
  for (uint32_t sys : {0u, 1u}) {
    FakeAnalysisSource source(kW, kH, Repeat(2, f));
    source.indexed = true;
    source.settings = {0, 256, 32000, 0, sys};
    std::vector<uint8_t> palette(768, 0);
    EXPECT_EQ(BestPalette(source, palette.data(), {}, {}), 1u);
    EXPECT_EQ(palette[3 * 100], f.palette[3 * 100]);
    // On this path a last setting of 1 puts the static colours over the input palette, and 0
    // leaves the input's own entry.
    EXPECT_EQ(EntryIs(palette, 255, 255, 255, 255), sys == 1);
    // The palette is copied, not built, so no analysis progress is reported.
    EXPECT_TRUE(source.messages.empty());
  }
}

// Cancelling while frames are analysed gives up with 0 and an untouched palette. Cancelling later
// keeps the boxes made so far and still yields a usable palette.
TEST(BestPalette, CancelInEachPhase) {
  FakeFrame f;
  for (uint32_t i = 0; i < kW * kH; ++i) f.pixels.push_back(Rgb32(8 * i, 255 - 8 * i, 4 * i));
  struct Case {
    const char *phase;
    uint32_t result;
    bool palette_unchanged;
  };
  for (Case c : {Case{"Analyzing", 0, true}, Case{"Reducing", kServesToTheEnd, false},
                 Case{"Minimizing", kServesToTheEnd, false}}) {
    FakeAnalysisSource source(kW, kH, Repeat(1, f));
    source.settings = {0, 256, 100, 1, 2};
    int reductions = 0;
    source.answer = [&](const std::string &text, uint32_t) {
      // The first three reduction reports are let through in all three cases; the fourth falls
      // through to the phase test. One box and three splits make four boxes, hence four changed
      // entries in the Reducing case.
      if (text.rfind("Reducing", 0) == 0 && ++reductions < 4) return false;
      return text.rfind(c.phase, 0) == 0;
    };
    std::vector<uint8_t> palette(768, 0x11);
    EXPECT_EQ(BestPalette(source, palette.data(), {}, {}), c.result) << c.phase;
    uint32_t changed = 0;
    for (uint32_t i = 0; i < 256; ++i) changed += !EntryIs(palette, i, 0x11, 0x11, 0x11);
    if (c.palette_unchanged) {
      EXPECT_EQ(changed, 0u) << c.phase;
    } else if (std::string(c.phase) == "Reducing") {
      EXPECT_EQ(changed, 4u) << "three splits were made before the cancel";
    } else {
      // All 32 colours of the frame have been placed, one per pixel.
      EXPECT_EQ(changed, 32u) << "the last report cannot cancel anything";
    }
  }
}

TEST(BestPalette, NoMinimisingReportWithoutCallback) {
  FakeAnalysisSource source(kW, kH, Repeat(1, Colours(4)));
  source.settings = {0, 256, 100, 1, 2};
  std::vector<uint8_t> palette(768, 0);
  BestPalette(source, palette.data(), {}, {});
  EXPECT_EQ(source.messages.back(), std::make_pair(std::string(kMinimisingText), 1u));
  FakeAnalysisSource silent(kW, kH, Repeat(1, Colours(4)));
  silent.settings = source.settings;
  silent.has_callback = false;
  BestPalette(silent, palette.data(), {}, {});
  EXPECT_TRUE(silent.messages.empty());
}

TEST(Histogram, CountersStopAtTheirLargestValue) {
  Histogram h;
  h.Add(5, 0xFFFFFFF0u);
  std::vector<uint32_t> pixels(64, 0);  // black: code 0
  pixels[0] = 0x00000014u;              // blue 20: code 5
  // Each pass adds one blue pixel and 63 black ones, so code 5 goes from 0xFFFFFFF0 to 0xFFFFFFF2
  // and code 0 reaches 126.
  for (int frame = 0; frame < 2; ++frame) {
    h.AddFrame(picture::FrameView{reinterpret_cast<const uint8_t *>(pixels.data()), 32, 8, 8, 32, nullptr},
               picture::Rect{0, 0, 8, 8});
  }
  EXPECT_EQ(h.Count(5), 0xFFFFFFF2u);
  EXPECT_EQ(h.Count(0), 126u);
  // Adding 100 would wrap a 32-bit counter round to a small number; the counter has to stay at its
  // maximum instead.
  h.Add(5, 100);
  EXPECT_EQ(h.Count(5), 0xFFFFFFFFu);
  // Out-of-frame rectangles count only what is inside.
  Histogram small;
  small.AddFrame(picture::FrameView{reinterpret_cast<const uint8_t *>(pixels.data()), 32, 8, 8, 32, nullptr},
                 picture::Rect{6, 7, 100, 100});
  // Of the rectangle starting at column 6, row 7, only columns 6 and 7 of the last row lie inside
  // the 8 x 8 frame.
  EXPECT_EQ(small.Count(0), 2u);
}

TEST(CountUsage, CanvasOutsideThePictureCountsAsIndexZero) {
  // A 6 x 4 canvas whose picture starts at column 2 and row 1 and leaves 1 column at the
  // right and 1 row at the bottom.
  std::vector<uint8_t> image(6 * 4, 9);
  // Negative left and top offsets mean that the picture starts inside the canvas. Columns 2-4 and
  // rows 1-2 remain, so 6 pixels count as index 9 and the other 18 as index 0.
  ScreenImage s{image.data(), 6, 4, 6, -2, -1, 1, 1};
  auto usage = CountUsage(s);
  EXPECT_EQ(usage[9], 3u * 2u);
  EXPECT_EQ(usage[0], 24u - 6u);
  // Nonsense sizes count nothing.
  EXPECT_EQ(CountUsage(ScreenImage{image.data(), 6, 4, 3, 0, 0, 0, 0})[9], 0u);
  // Margins larger than the canvas leave no picture at all, so the 24 canvas pixels all count as
  // index 0.
  EXPECT_EQ(CountUsage(ScreenImage{image.data(), 6, 4, 6, 0, 0, 100, 100})[0], 24u);
}

}  // namespace

// The analysis view the exported entry reaches: here the test's own.
AnalysisSource *AnalysisSourceOf(GFile *reader) noexcept { return reinterpret_cast<AnalysisSource *>(reader); }

namespace {

TEST(GFileBestPalette, PassesItsFifteenArgumentsThrough) {
  FakeAnalysisSource source(kW, kH, Repeat(1, Colours(2)));
  source.settings = {0, 256, 100, 1, 2};
  std::vector<uint8_t> palette(768, 0);
  std::vector<uint8_t> image(kW * kH, 0);
  // The cast to the base class comes first because AnalysisSourceOf turns the handle straight back
  // into an AnalysisSource pointer. The handle must hold the address of that base part.
  auto *reader = reinterpret_cast<GFile *>(static_cast<AnalysisSource *>(&source));
  EXPECT_EQ(GFileBestPalette(reader, palette.data(), image.data(), kW, kH, kW, 0, 0, 0, 0, 0x100, 7, 90, 1.5f, 3),
            kServesToTheEnd);
  // The fake stores the settings passed to its latest Fetch, which shows what travelled through
  // the entry. The values differ from one another, so swapped arguments would be noticed.
  EXPECT_EQ(source.last_settings.soften, 0x100u);
  EXPECT_EQ(source.last_settings.levels, 7u);
  EXPECT_EQ(source.last_settings.brightness, 90u);
  EXPECT_EQ(source.last_settings.gamma, 1.5f);
  EXPECT_EQ(source.last_settings.threshold, 3u);
  // A null reader gives 0, the same result as a cancelled analysis.
  EXPECT_EQ(GFileBestPalette(nullptr, palette.data(), nullptr, 0, 0, 0, 0, 0, 0, 0, 0, 0, 100, 1, 0), 0u);
}

}  // namespace
}  // namespace orv::palette
