// The reader on files made by hand: FLI headers, the sub-chunk kinds our writer never
// makes, and damaged data, which must never write outside the caller's buffer.
#include <gtest/gtest.h>

#include <random>

#include "orvutil/formats/flic/flic_fixtures.h"
#include "support/media.h"

namespace orv::flic::test {
namespace {

constexpr uint16_t kFli = 0xAF11, kFlc = 0xAF12;

// Opens bytes written to a file; null when the reader refuses them.
struct Opened {
  explicit Opened(const Bytes &bytes, const char *file = "/t.flc") {
    name = orv::test::TempDir() + file;
    WriteFile(name, bytes);
    flic = ORVFlicOpen(name.c_str());
    if (flic) buffer = std::make_unique<PaddedBuffer>(*flic);
  }
  ~Opened() { ORVFlicClose(flic); }
  uint32_t Next() { return ORVFlicGetNext(flic, buffer->data()); }
  uint8_t At(uint32_t x, uint32_t y) const { return buffer->bytes[static_cast<size_t>(y) * flic->pitch + x]; }
  std::string name;
  ORVFlic *flic = nullptr;
  std::unique_ptr<PaddedBuffer> buffer;
};

TEST(FlicReader, FrameRatesFromFliAndFlcHeaders) {
  struct Case {
    uint16_t magic;
    uint32_t speed;
    int32_t creator;
    int32_t rate;
  };
  for (const Case c : {Case{kFli, 5, 0, -7142}, Case{kFli, 0, 0, 0}, Case{kFlc, 0, 0, -20000},
                       Case{kFlc, 30001, 0, -20000}, Case{kFlc, 66, -6667, -6667}, Case{kFlc, 66, -6767, -6600},
                       Case{kFlc, 66, 1234, -6600}}) {
    Bytes file = Header(c.magic, 1, 4, 4, c.speed, c.creator);
    AppendFrame(file, {});
    Opened o(file);
    ASSERT_NE(o.flic, nullptr);
    EXPECT_EQ(o.flic->frame_rate, c.rate) << c.magic << " " << c.speed << " " << c.creator;
  }
}

TEST(FlicReader, RefusesHeadersItCannotPlay) {
  struct Case {
    const char *what;
    Bytes header;
  };
  Bytes short_header = Header(kFlc, 1, 4, 4, 10);
  short_header.resize(127);
  for (const auto &c : {Case{"magic", Header(0xAF13, 1, 4, 4, 10)}, Case{"short", short_header},
                        Case{"no frames", Header(kFlc, 0, 4, 4, 10)}, Case{"width 0", Header(kFlc, 1, 0, 4, 10)},
                        Case{"height 0", Header(kFlc, 1, 4, 0, 10)}, Case{"width", Header(kFlc, 1, 16385, 4, 10)},
                        Case{"height", Header(kFlc, 1, 4, 20000, 10)}}) {
    Opened o(c.header);
    EXPECT_EQ(o.flic, nullptr) << c.what;
  }
  EXPECT_EQ(ORVFlicOpen((orv::test::TempDir() + "/missing").c_str()), nullptr);
}

TEST(FlicReader, FindsFliWhenNoFlcExists) {
  Bytes file = Header(kFli, 1, 4, 4, 5);
  AppendFrame(file, {});
  Opened o(file, "/a.fli");
  const std::string base = o.name.substr(0, o.name.size() - 4);
  ORVFlic *f = ORVFlicOpen(base.c_str());
  ASSERT_NE(f, nullptr);
  ORVFlicClose(f);
}

TEST(FlicReader, AppliesEveryKindOfSubChunk) {
  Bytes file = Header(kFli, 5, 6, 3, 5);
  // 1: six-bit colours (skip 1 entry, two entries), a postage stamp and a plain copy.
  AppendFrame(file, {{11, {1, 0, 1, 2, 63, 32, 0, 1, 16, 15}}, {18, {1, 2, 3}}, {16, Bytes(18, 9)}});
  // 2: byte runs: row 0 a run of 6; row 1 a literal of 6; row 2 a run and a literal.
  AppendFrame(file, {{15, {0, 6, 4, 0, 0xFA, 1, 2, 3, 4, 5, 6, 0, 3, 7, 0xFD, 8, 8, 9}}});
  // 3: byte delta from line 1, one line: skip 2, two bytes; the odd last packet repeats.
  AppendFrame(file, {{12, {1, 0, 1, 0, 2, 2, 2, 0x55, 0x66, 0, 0xFF, 0x77}}});
  // 4: word delta: skip one line, then the last pixel of line 1, then a packet count of
  // 2 (one literal word; one repeated word). Line 2: packet count 0.
  AppendFrame(file, {{7, {3, 0, 0xFF, 0xFF, 0x44, 0x80, 2, 0, 0, 1, 0xAA, 0xBB, 0, 0xFF, 0xCC, 0xDD, 0, 0}}});
  // 5: black.
  AppendFrame(file, {{13, {}}});
  Opened o(file);
  ASSERT_NE(o.flic, nullptr);
  EXPECT_EQ(o.Next(), 2u);
  const uint8_t *palette = ORVFlicGetPalette(o.flic);
  EXPECT_EQ(Bytes(palette, palette + 12), (Bytes{0, 0, 0, 255, 130, 0, 4, 65, 60, 0, 0, 0}));
  EXPECT_EQ(o.At(5, 2), 9);
  EXPECT_EQ(o.Next(), 1u);
  const Bytes rows[3] = {{4, 4, 4, 4, 4, 4}, {1, 2, 3, 4, 5, 6}, {7, 7, 7, 8, 8, 9}};
  for (uint32_t y = 0; y < 3; ++y)
    for (uint32_t x = 0; x < 6; ++x) EXPECT_EQ(o.At(x, y), rows[y][x]) << x << "," << y;
  EXPECT_EQ(o.Next(), 1u);
  EXPECT_EQ((Bytes{o.At(0, 1), o.At(1, 1), o.At(2, 1), o.At(3, 1), o.At(4, 1), o.At(5, 1)}),
            (Bytes{1, 2, 0x55, 0x66, 0x77, 6}));
  EXPECT_EQ(o.Next(), 1u);
  EXPECT_EQ((Bytes{o.At(0, 1), o.At(1, 1), o.At(2, 1), o.At(3, 1), o.At(4, 1), o.At(5, 1)}),
            (Bytes{0xAA, 0xBB, 0xCC, 0xDD, 0x77, 0x44}));
  EXPECT_EQ(o.At(0, 2), 7);  // packet count 0 left line 2 alone
  EXPECT_EQ(o.Next(), 1u);
  for (uint32_t y = 0; y < 3; ++y)
    for (uint32_t x = 0; x < 6; ++x) EXPECT_EQ(o.At(x, y), 0);
  EXPECT_TRUE(o.buffer->GuardIntact());
}

TEST(FlicReader, ChunkRunningPastTheFileIsAppliedWithWhatIsThere) {
  Bytes file = Header(kFlc, 1, 4, 2, 10);
  AppendFrame(file, {{16, Bytes(8, 5)}});
  file[128] += 1;  // the chunk claims one pad byte the file does not hold
  file[128 + 16] += 1;
  Opened o(file);
  ASSERT_NE(o.flic, nullptr);
  EXPECT_EQ(o.Next(), 1u);
  EXPECT_EQ(o.At(3, 1), 5);
}

TEST(FlicReader, OutOfRangeDeltasAreClippedToTheFrame) {
  Bytes file = Header(kFlc, 4, 5, 3, 10);
  // Word delta: a huge skip and a long literal on the last line, then lines past the end.
  AppendFrame(file, {{7, {9, 0, 0xFE, 0xFF, 2, 0, 3, 0x7F, 1, 2, 3, 4, 5, 6, 7, 8, 1, 0, 250, 0x81, 9, 9}}});
  // Byte delta starting on line 2 for 200 lines, a literal and a run far past the width.
  AppendFrame(file, {{12, {2, 0, 200, 0, 2, 0, 0x7F, 1, 2, 3, 250, 0x80, 4}}});
  // Byte runs much longer than the rows.
  AppendFrame(file, {{15, {0, 0x7F, 1, 0, 0x81, 1, 2, 3, 0, 0x7F, 3}}});
  // Colours: 300 entries in one packet and a packet that starts past 256.
  Bytes colours = {2, 0, 250, 0};
  colours.insert(colours.end(), 256 * 3, 77);
  colours.insert(colours.end(), {255, 10, 1, 2, 3});
  AppendFrame(file, {{4, colours}});
  Opened o(file);
  ASSERT_NE(o.flic, nullptr);
  for (int i = 0; i < 4; ++i) EXPECT_NE(o.Next(), 0u);
  EXPECT_TRUE(o.buffer->GuardIntact());
  EXPECT_EQ(ORVFlicGetPalette(o.flic)[250 * 3], 77);
  for (uint32_t y = 0; y < o.flic->padded_height; ++y)
    for (uint32_t x = 5; x < o.flic->pitch; ++x) EXPECT_EQ(o.At(x, y), 0) << x << "," << y;
}

TEST(FlicReader, DamagedWrittenFilesNeverCrashOrWriteOutside) {
  const std::string dir = orv::test::TempDir();
  const std::string name = dir + "/good.flc";
  ORVOFlic *w = ORVOFlicCreate(name.c_str(), 10, 7, 50);
  std::mt19937 random(3);
  Bytes frame(70), palette(768, 4);
  for (int i = 0; i < 5; ++i) {
    for (int n = 0; n < 12; ++n) frame[random() % frame.size()] = static_cast<uint8_t>(random() % 4);
    palette[i] = static_cast<uint8_t>(i);
    ORVOFlicPutNext(w, frame.data(), palette.data());
  }
  ORVOFlicClose(w);
  const Bytes good = ReadFile(name);
  auto play = [](const Bytes &bytes) {
    Opened o(bytes);
    if (!o.flic) return;
    for (int i = 0; i < 12; ++i) o.Next();
    ORVFlicGoto(o.flic, 2, o.buffer->data());
    EXPECT_TRUE(o.buffer->GuardIntact());
  };
  for (size_t cut = 128; cut < good.size(); cut += 3) play(Bytes(good.begin(), good.begin() + cut));
  for (int round = 0; round < 300; ++round) {
    Bytes bad = good;
    for (int n = 0; n < 4; ++n) bad[128 + random() % (bad.size() - 128)] = static_cast<uint8_t>(random());
    play(bad);
  }
}

}  // namespace
}  // namespace orv::flic::test
