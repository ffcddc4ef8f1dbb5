// The movie and sound kinds, and raw frame files good and bad.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "orvutil/input/gfile_fixtures.h"
#include "support/media.h"

namespace orv::test {
namespace {

struct Closer {
  void operator()(GFile *g) const { GFileClose(g); }
};
using Handle = std::unique_ptr<GFile, Closer>;

bool Get(GFile *g) { return GFileGet(g, 0, 0, 100, 1.0f, 0) == 1; }

// Builds a silent mono 16-bit PCM file. For 8000 Hz and 2 seconds the data is 8000 * 2 * 2 = 32000
// bytes, and the RIFF size is 36 more: 4 for WAVE, 24 for the fmt chunk and 8 for the data chunk's
// header.
std::vector<uint8_t> Wave(uint32_t rate, uint32_t seconds) {
  std::vector<uint8_t> out;
  auto put = [&](uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
  };
  const uint32_t data = rate * 2 * seconds;
  out.insert(out.end(), {'R', 'I', 'F', 'F'});
  put(36 + data, 4);
  out.insert(out.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
  put(16, 4);
  put(1, 2);
  put(1, 2);
  put(rate, 4);
  put(rate * 2, 4);
  put(2, 2);
  put(16, 2);
  out.insert(out.end(), {'d', 'a', 't', 'a'});
  put(data, 4);
  out.resize(out.size() + data, 0);
  return out;
}

TEST(GFileKinds, FlicAndSoundOnly) {
  const std::string dir = TempDir();
  ORVOFlic *flic = ORVOFlicCreate((dir + "/anim.flc").c_str(), 16, 8, 50);
  ASSERT_TRUE(flic);
  uint8_t palette[768];
  // Sets entry n to the grey n, n, n, so a pixel value and its palette entry can be checked
  // against the same number.
  for (int i = 0; i < 768; ++i) palette[i] = static_cast<uint8_t>(i / 3);
  for (uint8_t f = 0; f < 4; ++f) {
    std::vector<uint8_t> pixels(16 * 8, static_cast<uint8_t>(10 + f));
    // The palette goes in with frame 0 alone. Since reading starts at the second frame, the
    // palette check below also shows that the skipped frame's palette still applies.
    ASSERT_TRUE(ORVOFlicPutNext(flic, pixels.data(), f == 0 ? palette : nullptr));
  }
  // Closed before the reader opens it, so that the reader meets a finished file.
  ORVOFlicClose(flic);
  OpenOptions o;
  o.flags = 1;
  o.frames_per_palette = 65536;
  o.first = 2;
  Handle g(Open(dir + "/anim", o));
  ASSERT_TRUE(g);
  EXPECT_EQ(g->type, static_cast<uint32_t>(GFILE_TYPE_FLIC));
  EXPECT_STREQ(g->kind_name, "Flic");
  EXPECT_EQ(g->output_rate_numerator, 20);  // 50 ms per frame
  EXPECT_EQ(g->output_frames, 3u);
  for (uint8_t f = 1; f < 4; ++f) {
    ASSERT_TRUE(Get(g.get()));
    EXPECT_EQ(g->output_buffer[0], 10 + f);
    EXPECT_EQ(g->palette[3 * (10 + f)], 10 + f);
  }

  WriteFile(dir + "/tone.wav", Wave(8000, 2));
  Handle sound(Open(dir + "/tone"));
  ASSERT_TRUE(sound);
  EXPECT_EQ(sound->type, static_cast<uint32_t>(GFILE_TYPE_SOUND_ONLY));
  EXPECT_EQ(sound->has_sound, 1);
  EXPECT_EQ(sound->output_frames, 31u);  // 2 s at 15 frames per second, and one
  EXPECT_EQ(sound->canvas_width, 4);
  ASSERT_TRUE(Get(sound.get()));
}

TEST(GFileKinds, RealMovies) {
  struct Case {
    const char *package, *path;
    uint32_t type;
    uint32_t width;
  } cases[] = {
      {"kphotoalbum", "usr/share/kphotoalbum/demo/movie.avi", GFILE_TYPE_AVI, 160},
      {"pd-extendedview", "usr/share/doc/pd-extendedview/media/diver.mov", GFILE_TYPE_QUICKTIME, 640},
  };
  for (const Case &c : cases) {
    const std::string path = MediaFile(c.package, c.path);
    const bool with_sound = c.type == GFILE_TYPE_AVI;  // the movie's PCM; the QuickTime one is MP3
    if (path.empty()) {
      // Prints and goes on instead of using GTEST_SKIP, which would end the test and leave the
      // other movie unchecked.
      std::printf("skipped: %s is not in the media cache (scripts/fetch-media)\n", c.package);
      continue;
    }
    OpenOptions o;
    // Limits the input to its first 5 frames, which is as many as the loop below asks for; height
    // -1 follows the width of 80 in proportion.
    o.last = 5;
    o.width = 80;
    o.height = -1;
    Handle g(Open(path, o));
    ASSERT_TRUE(g) << path;
    EXPECT_EQ(g->type, c.type);
    EXPECT_EQ(g->source_width, c.width);
    EXPECT_EQ(g->scaled_width, 80u);
    EXPECT_EQ(g->input_frames, 5u);
    EXPECT_EQ(g->has_sound != 0, with_sound) << path;
    uint64_t sum = 0;
    for (int i = 0; i < 5; ++i) {
      ASSERT_TRUE(Get(g.get()));
      for (uint32_t k = 0; k < g->output_pitch * g->canvas_height; ++k) sum += g->output_buffer[k];
    }
    EXPECT_GT(sum, 0u) << path;  // real pictures, not black
    EXPECT_GT(g->frame_data_size, 0u) << path;
  }
}

TEST(GFileKinds, DamagedRawFilesAreRefusedOrFailWithAMessage) {
  const std::string dir = TempDir();
  // Makes the 20-byte header that WriteRaw writes, with no palette or frames after it, so it can
  // promise a count or size that the rest of the file does not honour.
  auto header = [](uint32_t frames, uint32_t w, uint32_t h) {
    std::vector<uint8_t> out{'R', 'A', 'W', 'B'};
    for (uint32_t v : {frames, w, h, 6666u}) {
      for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
    }
    return out;
  };
  // Promises 16384 * 16384 = 268435456 pixel bytes and, after the word 1 that opens a frame,
  // supplies 64.
  std::vector<uint8_t> huge = header(1, 16384, 16384);
  huge.insert(huge.end(), {1, 0, 0, 0});
  huge.resize(huge.size() + 64);
  std::vector<uint8_t> cut = WriteRaw(8, 4, 3, 6666);
  // Cuts into the pixels of the last frame: 895 of 900 bytes stay, so frames 0 and 1 are whole and
  // frame 2 has 27 of its 32 pixels. This file opens, and the failure comes from Get.
  cut.resize(cut.size() - 5);
  struct Case {
    std::vector<uint8_t> bytes;
    bool opens;
  } cases[] = {
      {{'R', 'I', 'F', 'F', 0, 0, 0, 0}, false}, {header(0, 8, 8), false},     {header(1, 0, 8), false},
      {header(1, 70000, 8), false},             {header(3, 8, 8), false},     {huge, false},
      {cut, true},
  };
  for (const Case &c : cases) {
    const std::string name = dir + "/bad.raw";
    WriteFile(name, c.bytes);
    Messages().clear();
    OpenOptions o;
    o.flags = 1;
    Handle g(Open(name, o));
    ASSERT_EQ(g != nullptr, c.opens) << c.bytes.size();
    if (!g) continue;
    bool failed = false;
    // Stops at the first failure, so the last message is the one from the frame that failed.
    for (uint32_t i = 0; i < g->output_frames && !failed; ++i) failed = !Get(g.get());
    EXPECT_TRUE(failed);
    ASSERT_FALSE(Messages().empty());
    EXPECT_EQ(Messages().back(), name + ": The raw frame file is truncated.");
  }
}

}  // namespace
}  // namespace orv::test
