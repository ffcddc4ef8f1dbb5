// The writer's files read back by the reader: same pixels and samples for every kind,
// OpenDML past the RIFF limit, and the temporary name.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "orvutil/formats/avi/avi_format.h"
#include "orvutil/formats/avi/avi_reader.h"
#include "orvutil/formats/avi/avi_streams.h"
#include "orvutil/formats/avi/avi_writer.h"
#include "support/media.h"

namespace orv::test {
namespace {

namespace fs = std::filesystem;
using avi::AviWriter;

// Mixes position and frame number into each pixel, so a shifted row or a wrong frame shows up. The
// masks keep each channel in its byte: (1, 2) in frame 1 gives red 47, green 11, blue 9, or
// 0x2F0B09.
uint32_t PixelAt(uint32_t x, uint32_t y, uint32_t frame) {
  return ((x * 7 + frame * 40) & 0xFF) << 16 | ((y * 5 + frame) & 0xFF) << 8 | ((x + y) * 3 & 0xFF);
}

std::vector<uint32_t> Frame(uint32_t w, uint32_t h, uint32_t frame) {
  std::vector<uint32_t> p(w * h);
  for (uint32_t y = 0; y < h; ++y) {
    for (uint32_t x = 0; x < w; ++x) p[y * w + x] = PixelAt(x, y, frame);
  }
  return p;
}

// Smooth colours, which JPEG keeps well (the sharp pattern above does not survive
// chroma subsampling).
std::vector<uint32_t> SmoothFrame(uint32_t w, uint32_t h, uint32_t frame) {
  std::vector<uint32_t> p(w * h);
  for (uint32_t y = 0; y < h; ++y) {
    // There are no masks here, so the size must stay small: at 64 x 48 red reaches 63 * 3 + 1 =
    // 190 and green 47 * 4 = 188. A width above 85 would spill red into the top byte.
    for (uint32_t x = 0; x < w; ++x) p[y * w + x] = (x * 3 + frame) << 16 | (y * 4) << 8 | 0x80;
  }
  return p;
}

// Bytes that wrap at 256 and repeat only after 256 steps. The seed makes each frame's sound
// differ, so chunks in the wrong order are noticed.
std::vector<uint8_t> Sound(size_t bytes, uint32_t seed) {
  std::vector<uint8_t> s(bytes);
  for (size_t i = 0; i < bytes; ++i) s[i] = static_cast<uint8_t>(i * 13 + seed);
  return s;
}

class AviWriting : public ::testing::Test {
 protected:
  void SetUp() override { dir_ = TempDir(); }
  void TearDown() override { fs::remove_all(dir_); }
  std::string dir_;
};

TEST_F(AviWriting, UncompressedFramesAndSoundComeBackUnchanged) {
  const std::string path = dir_ + "/out.avi";
  // Seven pixels take 21 bytes, so rows need padding to 24 in the file. The sound size is a whole
  // number of 4-byte stereo samples.
  constexpr uint32_t w = 7, h = 5, frames = 3, sound_per_frame = 1068;
  std::string error;
  auto writer = AviWriter::Create(path.c_str(), {w, h, 24, 15, 1}, {}, error);
  ASSERT_TRUE(writer) << error;
  ASSERT_TRUE(writer->AddSound({8000, 16, 2}));
  std::vector<uint8_t> all_sound;
  for (uint32_t f = 0; f < frames; ++f) {
    // The temporary picture dies at the end of this statement, so the writer must be done with the
    // pointer when the call returns.
    ASSERT_TRUE(writer->PutFrame32(Frame(w, h, f).data()));
    const std::vector<uint8_t> s = Sound(sound_per_frame, f);
    ASSERT_TRUE(writer->PutSound(s.data(), s.size()));
    all_sound.insert(all_sound.end(), s.begin(), s.end());
  }
  ASSERT_GT(writer->Close(), 0u);
  EXPECT_FALSE(fs::exists(path + ".tmp"));

  auto video = avi::AviVideo::Open(path.c_str(), error);
  ASSERT_TRUE(video) << error;
  EXPECT_EQ(video->frame_count(), frames);
  EXPECT_EQ(video->info().rate, 15u);
  EXPECT_EQ(video->main_header().total_frames, frames);
  for (uint32_t f = 0; f < frames; ++f) {
    ASSERT_TRUE(video->ReadFrame(f));
    EXPECT_EQ(video->picture().pixels, Frame(w, h, f)) << f;
  }
  auto sound = avi::AviSound::Open(path.c_str(), 0, error);
  ASSERT_TRUE(sound) << error;
  EXPECT_EQ(sound->bits(), 16u);
  EXPECT_EQ(sound->channels(), 2u);
  // The stream length counts whole stereo samples, not bytes: 3 * 1068 / 4 = 801.
  EXPECT_EQ(sound->info().length, all_sound.size() / 4);
  std::vector<uint8_t> back(all_sound.size());
  EXPECT_EQ(sound->Read(0, back.data(), back.size()), back.size());
  EXPECT_EQ(back, all_sound);
}

TEST_F(AviWriting, PalettisedFramesKeepTheirIndicesAndPalette) {
  const std::string path = dir_ + "/p.avi";
  constexpr uint32_t w = 9, h = 4;
  // The palette is 256 triples of red, green and blue bytes.
  std::vector<uint8_t> palette(768), indices(w * h);
  for (int i = 0; i < 256; ++i) {
    palette[3 * i] = static_cast<uint8_t>(i);
    palette[3 * i + 1] = static_cast<uint8_t>(255 - i);
    palette[3 * i + 2] = static_cast<uint8_t>(i * 3);
  }
  // Values wrap past 255, so the indices run over the whole palette instead of staying at its
  // start.
  for (uint32_t i = 0; i < w * h; ++i) indices[i] = static_cast<uint8_t>(i * 11);
  std::string error;
  auto writer = AviWriter::Create(path.c_str(), {w, h, 8, 25, 1}, {}, error);
  ASSERT_TRUE(writer && writer->PutFrame8(indices.data(), palette.data()));
  ASSERT_GT(writer->Close(), 0u);
  auto video = avi::AviVideo::Open(path.c_str(), error);
  ASSERT_TRUE(video && video->ReadFrame(0)) << error;
  EXPECT_EQ(video->picture().source_bits, 8u);
  EXPECT_EQ(video->picture().indices, indices);
  // Index 5 holds 55, so the colour must be 55, 200, 165, or 0x37C8A5. This fails if red and blue
  // are exchanged on the way.
  const uint8_t k = indices[5];
  EXPECT_EQ(video->picture().pixels[5], static_cast<uint32_t>(k << 16 | (255 - k) << 8 | static_cast<uint8_t>(k * 3)));
}

TEST_F(AviWriting, PaletteChangesApplyFromTheirFrameOn) {
  const std::string path = dir_ + "/pc.avi";
  std::vector<uint8_t> grey(768), red(768, 0), indices(4 * 2, 7);
  // Dividing by 3 gives the three bytes of an entry the same value, so entry 7 is 0x070707. In the
  // red palette it is 0x070000.
  for (int i = 0; i < 768; ++i) grey[i] = static_cast<uint8_t>(i / 3);
  for (int i = 0; i < 256; ++i) red[3 * i] = static_cast<uint8_t>(i);
  std::string error;
  auto writer = AviWriter::Create(path.c_str(), {4, 2, 8, 10, 1}, {}, error);
  ASSERT_TRUE(writer);
  // The indices are the same in all four frames, so only the palette can change the colour. Red
  // comes twice to cover a frame whose palette equals the one before.
  for (const auto *palette : {&grey, &red, &red, &grey}) ASSERT_TRUE(writer->PutFrame8(indices.data(), palette->data()));
  ASSERT_GT(writer->Close(), 0u);
  auto video = avi::AviVideo::Open(path.c_str(), error);
  ASSERT_TRUE(video) << error;
  const uint32_t expected[4] = {0x070707, 0x070000, 0x070000, 0x070707};
  // After going forward, the jumps back to 1 and 0 need the palette that held at that frame, not
  // the last one applied.
  for (uint32_t f : {0u, 1u, 2u, 3u, 1u, 0u}) {
    ASSERT_TRUE(video->ReadFrame(f));
    EXPECT_EQ(video->picture().pixels[0], expected[f]) << f;
  }
}

TEST_F(AviWriting, MotionJpegFramesDecodeCloseToTheirSource) {
  const std::string path = dir_ + "/m.avi";
  constexpr uint32_t w = 64, h = 48;
  std::string error;
  avi::WriterOptions options;
  options.codec = avi::VideoCodec::kMjpeg;
  options.quality = 95;
  auto writer = AviWriter::Create(path.c_str(), {w, h, 24, 30000, 1001}, options, error);
  ASSERT_TRUE(writer);
  for (uint32_t f = 0; f < 2; ++f) ASSERT_TRUE(writer->PutFrame32(SmoothFrame(w, h, f).data()));
  ASSERT_GT(writer->Close(), 0u);
  auto video = avi::AviVideo::Open(path.c_str(), error);
  ASSERT_TRUE(video) << error;
  EXPECT_EQ(video->info().handler, avi::FourCC("MJPG"));
  for (uint32_t f = 0; f < 2; ++f) {
    ASSERT_TRUE(video->ReadFrame(f));
    const std::vector<uint32_t> source = SmoothFrame(w, h, f);
    // Averages the absolute difference over all channels, 64 * 48 * 3 = 9216 values a frame, so a
    // few larger errors at block edges are allowed while a general shift is not.
    double error_sum = 0;
    for (size_t i = 0; i < source.size(); ++i) {
      for (int c = 0; c < 24; c += 8) {
        error_sum += std::abs(static_cast<int>(source[i] >> c & 0xFF) - static_cast<int>(video->picture().pixels[i] >> c & 0xFF));
      }
      ASSERT_EQ(video->picture().pixels[i] >> 24, 0u);
    }
    EXPECT_LT(error_sum / (source.size() * 3), 1.5) << f;
  }
}

TEST_F(AviWriting, FilesPastTheRiffLimitBecomeOpenDml) {
  const std::string path = dir_ + "/big.avi";
  constexpr uint32_t w = 64, h = 48, frames = 40;
  avi::WriterOptions options;
  // A frame takes 64 * 3 * 48 = 9216 bytes, so about seven fill 64 KiB and 40 frames cross the
  // limit several times without a huge test file.
  options.riff_limit = 64 * 1024;
  std::string error;
  auto writer = AviWriter::Create(path.c_str(), {w, h, 24, 25, 1}, options, error);
  ASSERT_TRUE(writer && writer->AddSound({11025, 8, 1}));
  std::vector<uint8_t> all_sound;
  for (uint32_t f = 0; f < frames; ++f) {
    ASSERT_TRUE(writer->PutFrame32(Frame(w, h, f).data()));
    // One frame's worth of sound, 11025 / 25 = 441 bytes. The odd size makes each chunk need a pad
    // byte, which must not turn up in the sound read back.
    const std::vector<uint8_t> s = Sound(441, f);
    ASSERT_TRUE(writer->PutSound(s.data(), s.size()));
    all_sound.insert(all_sound.end(), s.begin(), s.end());
  }
  EXPECT_TRUE(writer->open_dml());
  ASSERT_GT(writer->Close(), 0u);

  auto reader = avi::AviReader::Open(path.c_str(), error);
  ASSERT_TRUE(reader) << error;
  EXPECT_TRUE(reader->open_dml());
  EXPECT_LT(reader->main_header().total_frames, frames);  // the first form only
  // The stream header counts the frames of the whole file, unlike the main header above.
  EXPECT_EQ(reader->info(0).length, frames);
  auto video = avi::AviVideo::Open(path.c_str(), error);
  ASSERT_TRUE(video);
  ASSERT_EQ(video->frame_count(), frames);
  // The frames are picked from the start, middle and end so that the index has to lead into
  // different parts of the file.
  for (uint32_t f : {0u, 7u, 20u, frames - 1}) {
    ASSERT_TRUE(video->ReadFrame(f));
    EXPECT_EQ(video->picture().pixels, Frame(w, h, f)) << f;
  }
  auto sound = avi::AviSound::Open(path.c_str(), 0, error);
  ASSERT_TRUE(sound);
  std::vector<uint8_t> back(all_sound.size());
  EXPECT_EQ(sound->Read(0, back.data(), back.size()), back.size());
  EXPECT_EQ(back, all_sound);
}

TEST_F(AviWriting, WritesUnderATemporaryNameUntilClosed) {
  const std::string path = dir_ + "/t.avi";
  { std::ofstream(path) << "old"; }
  std::string error;
  {
    // This writer goes out of scope without Close, and its destructor has to remove the temporary
    // file.
    auto abandoned = AviWriter::Create(path.c_str(), {4, 4, 24, 10, 1}, {}, error);
    ASSERT_TRUE(abandoned);
    EXPECT_TRUE(fs::exists(path + ".tmp"));
  }
  EXPECT_FALSE(fs::exists(path + ".tmp"));
  EXPECT_EQ(fs::file_size(path), 3u);  // an abandoned write leaves the old file alone

  auto writer = AviWriter::Create(path.c_str(), {4, 4, 24, 10, 1}, {}, error);
  ASSERT_TRUE(writer->PutFrame32(Frame(4, 4, 0).data()));
  // Close puts the finished file in place of the old three bytes and returns its size, which the
  // last check compares with the disk.
  const uint64_t size = writer->Close();
  EXPECT_FALSE(fs::exists(path + ".tmp"));
  EXPECT_EQ(fs::file_size(path), size);
}

TEST_F(AviWriting, RefusesWhatItCannotWrite) {
  std::string error;
  // A width of zero, a depth of 16 bits and a missing folder each make Create return null.
  EXPECT_FALSE(AviWriter::Create((dir_ + "/x.avi").c_str(), {0, 4, 24, 10, 1}, {}, error));
  EXPECT_EQ(error, "Error creating the output AVI file.");
  EXPECT_FALSE(AviWriter::Create((dir_ + "/x.avi").c_str(), {4, 4, 16, 10, 1}, {}, error));
  EXPECT_FALSE(AviWriter::Create((dir_ + "/no/such/dir.avi").c_str(), {4, 4, 24, 10, 1}, {}, error));
  // A valid request for the same path still works after the refusals above.
  auto writer = AviWriter::Create((dir_ + "/x.avi").c_str(), {4, 4, 24, 10, 1}, {}, error);
  ASSERT_TRUE(writer);
  EXPECT_FALSE(writer->PutSound(reinterpret_cast<const uint8_t *>("ab"), 2));  // no sound stream
  // The rate and channel count are ordinary, so it is the 12 bits a sample that are refused.
  EXPECT_FALSE(writer->AddSound({8000, 12, 1}));
}

}  // namespace
}  // namespace orv::test
