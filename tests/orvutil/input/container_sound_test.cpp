// SFile on the sound of compressed-video movies (named, and inside a packaged player),
// AVI files and QuickTime movies, made by the test-side writers; and the real AVI and
// QuickTime files of the media cache.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "orvutil.h"
#include "orvutil/formats/avi/mini_avi.h"
#include "orvutil/formats/quicktime/mini_mov.h"
#include "sample_movies.h"
#include "support/media.h"
#include "zelmdec.h"

namespace {

// Collects what SFileGet delivers until it returns zero. The piece size is a parameter so that
// tests can show that the result does not depend on how the sound is cut up.
std::vector<uint8_t> ReadAll(SFile *f, uint32_t piece = 3000) {
  std::vector<uint8_t> out, buffer(piece);
  while (uint32_t n = SFileGet(f, buffer.data(), piece)) out.insert(out.end(), buffer.begin(), buffer.begin() + n);
  return out;
}

// Copies count bytes. The range must lie inside v, as nothing is checked here.
std::vector<uint8_t> Slice(const std::vector<uint8_t> &v, size_t from, size_t count) {
  return {v.begin() + static_cast<ptrdiff_t>(from), v.begin() + static_cast<ptrdiff_t>(from + count)};
}

// SFileOpen takes a plain function as its callback, so the messages have to be gathered in a
// global. Each test that looks at it clears it first, as the list otherwise carries over.
std::vector<std::string> g_errors;
uint8_t Collect(const char *text, int32_t kind) {
  // Messages of other kinds are ignored, so the exact comparisons in the tests count only kind 2.
  if (kind == 2) g_errors.push_back(text);
  return 0;
}

void Save(const std::string &path, const std::vector<uint8_t> &bytes) {
  // The temporary stream is closed at the end of this statement, so the file is complete before a
  // test opens it.
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char *>(bytes.data()),
                                              static_cast<std::streamsize>(bytes.size()));
}

// A compressed-video movie of 16 frames at 10 a second with a transform-coded tone
// (11025 Hz mono 16-bit), and its sound as the reader's own track decoder gives it.
struct ZelmMovie {
  std::string path;
  std::vector<uint8_t> sound;
};

// Writes the movie and then decodes its track 0 through the CV functions, without SFile. That
// gives the tests a reference for what SFile should deliver.
ZelmMovie MakeZelmMovie(const std::string &folder) {
  zelm::testing::MovieSpec spec;
  spec.rate_num = 10;
  ZelmMovie movie{folder + "/tone.zlm", {}};
  Save(movie.path, zelm::testing::MixedMovie(7, spec, 16, true));
  CVReader *r = CVOpen(movie.path.c_str(), CV_OPEN_FOREGROUND);
  // The failure is not reported here: the sound stays empty, and the size check in the first test
  // catches it.
  if (!r) return movie;
  CVTrack *t = CVTrackOpen(r, 0);
  std::vector<uint8_t> packet(1 << 20);
  for (uint32_t k = 0; t && k < r->frame_count; ++k) {
    // The sound belonging to the current frame is taken before CVNextFrame moves on, and its
    // length may vary, so only the n bytes returned are kept.
    const uint32_t n = CVTrackDecode(t, packet.data());
    movie.sound.insert(movie.sound.end(), packet.begin(), packet.begin() + n);
    CVNextFrame(r);
  }
  CVTrackClose(t);
  CVClose(r);
  return movie;
}

class ContainerSound : public ::testing::Test {
 protected:
  // Runs once for the whole suite, so the movie is encoded and decoded a single time. The folder
  // must exist first because the movie is saved in it. The tests share both and leave the movie
  // file unchanged.
  static void SetUpTestSuite() {
    folder_ = new std::string(orv::test::TempDir());
    zelm_ = new ZelmMovie(MakeZelmMovie(*folder_));
  }
  static std::string *folder_;
  static ZelmMovie *zelm_;
};
std::string *ContainerSound::folder_;
ZelmMovie *ContainerSound::zelm_;

TEST_F(ContainerSound, ACompressedVideoTrackIsReadWholeAndAgainAfterReset) {
  // Guards against an empty reference, with which the comparisons below would prove nothing.
  ASSERT_GT(zelm_->sound.size(), 8000u);
  // The three values after the name ask for a rate, depth and channel count. With zeros the sound
  // is expected in its source form, byte for byte.
  SFile *f = SFileOpen(zelm_->path.c_str(), 0, 0, 0, 0, 0, 0, 0, 0, nullptr);
  ASSERT_NE(f, nullptr);
  EXPECT_STREQ(f->kind_name, "");
  EXPECT_EQ(f->source_rate, 11025u);
  EXPECT_EQ(f->source_bits, 16u);
  EXPECT_EQ(f->source_channels, 1u);
  // 16 frames at ten a second last 1.6 s, which is 35280 bytes of 16-bit mono.
  EXPECT_EQ(f->total, 16u * 11025 * 2 / 10);  // the duration's estimate
  EXPECT_EQ(ReadAll(f), zelm_->sound);
  EXPECT_EQ(f->end_reached, 1u);
  SFileReset(f);
  // The second pass uses pieces of 1554 bytes instead of 3000, so it checks the reset and the
  // independence from piece size together.
  EXPECT_EQ(ReadAll(f, 777 * 2), zelm_->sound);
  SFileClose(f);
}

TEST_F(ContainerSound, FrameNumbersTrimACompressedVideoTrack) {
  // Frames 2 to 3 at ten a second: from 100 ms to 300 ms, in whole sample frames.
  const size_t skip = 11025 * 2 / 10 / 2 * 2, length = 11025 * 2 * 2 / 10;
  // Negative positions are frame numbers, counted from 1 and with the last one included. A tenth
  // of a second is 2205 bytes, which would split a sample, so the skip is 2204; the two frames
  // last 4410 bytes.
  SFile *f = SFileOpen(zelm_->path.c_str(), 0, 0, 0, -2, -3, 0, 0, 0, nullptr);
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->total, length);
  const auto want = Slice(zelm_->sound, skip, length);
  EXPECT_EQ(ReadAll(f), want);
  SFileReset(f);
  EXPECT_EQ(ReadAll(f), want);
  SFileClose(f);
}

TEST_F(ContainerSound, ACompressedVideoMovieWithoutTheTrackIsReported) {
  g_errors.clear();
  // The movie has a track 0 but no track 1, so the file itself is readable and only the choice of
  // track fails.
  EXPECT_EQ(SFileOpen(zelm_->path.c_str(), 0, 0, 0, 0, 0, 1, 0, 0, &Collect), nullptr);
  const std::string silent = *folder_ + "/silent.zlm";
  Save(silent, zelm::testing::MixedMovie(3, {}, 4, false));
  EXPECT_EQ(SFileOpen(silent.c_str(), 0, 0, 0, 0, 0, 0, 0, 0, &Collect), nullptr);
  // Two entries for two failed opens also show that each failure is reported exactly once.
  EXPECT_EQ(g_errors, (std::vector<std::string>{"No sound found in the Zelm file.", "No sound found in the Zelm file."}));
}

TEST_F(ContainerSound, ACompressedVideoMovieInsideAPackagedPlayer) {
  std::ifstream in(zelm_->path, std::ios::binary);
  const std::string movie((std::istreambuf_iterator<char>(in)), {});
  std::string program(3000, '\x90');
  const std::string area = std::string("VEXSTR") + "01";
  // The movie begins after 3000 bytes of program, the 8-byte tag, the 64-byte field and 12 zero
  // bytes, so the text is ":3084".
  const std::string offset = ":" + std::to_string(3000 + area.size() + 64 + 12);
  // The filler depends on the length of the offset text, so the field stays 64 bytes and the movie
  // really starts where the text says.
  program += area + offset + std::string(64 - offset.size(), '~') + std::string(12, '\0') + movie;
  const std::string path = *folder_ + "/player";
  std::ofstream(path, std::ios::binary) << program;
  SFile *f = SFileOpen(path.c_str(), 0, 0, 0, 0, 0, 0, 0, 0, nullptr);
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(ReadAll(f), zelm_->sound);
  SFileClose(f);
}

// 8-bit stereo at 8000 Hz in three chunks of an AVI file with an 8x8 picture size.
std::vector<uint8_t> AviSamples() {
  // One second of sound, 16000 bytes. The i / 300 term breaks the 256-byte repeat of i * 5, so
  // data read from a wrong position does not match by chance.
  std::vector<uint8_t> s(8000 * 2);
  for (size_t i = 0; i < s.size(); ++i) s[i] = static_cast<uint8_t>(i * 5 + i / 300);
  return s;
}

std::vector<uint8_t> MakeAvi(const std::vector<uint8_t> &samples, uint32_t width, uint16_t tag = 1,
                             uint16_t bits = 8) {
  using orv::test::MiniChunk;
  orv::test::MiniStream stream{"auds", "\0\0\0\0", orv::test::WaveFormat(tag, 2, 8000, bits), 2, 16000, 8000};
  // The chunks hold 5000, 6000 and 5000 bytes, so both the whole read and the trimmed one have to
  // join data across chunk ends.
  std::vector<MiniChunk> chunks{{0, "wb", Slice(samples, 0, 5000)},
                                {0, "wb", Slice(samples, 5000, 6000)},
                                {0, "wb", Slice(samples, 11000, samples.size() - 11000)}};
  // The width is used as the height as well, so a width of 0 makes a file without a picture size.
  return orv::test::BuildAvi({stream}, chunks, orv::test::MiniIndex::kRelative, width, width).bytes;
}

TEST_F(ContainerSound, AnAviSoundStreamIsReadByPositionAndTrimmed) {
  const auto samples = AviSamples();
  const std::string path = *folder_ + "/clip.avi";
  Save(path, MakeAvi(samples, 8));
  SFile *f = SFileOpen(path.c_str(), 0, 0, 0, 0, 0, 0, 0, 0, nullptr);
  ASSERT_NE(f, nullptr);
  EXPECT_STREQ(f->kind_name, "AVI");
  EXPECT_EQ(f->source_rate, 8000u);
  EXPECT_EQ(f->source_bits, 8u);
  EXPECT_EQ(f->source_channels, 2u);
  EXPECT_EQ(f->total, samples.size());
  // Pieces of 3000 bytes do not line up with the chunks, so a single request has to continue into
  // the next chunk.
  EXPECT_EQ(ReadAll(f), samples);
  SFileClose(f);

  // 250 ms to 500 ms: bytes 4000 to 8000, across the first chunk's end; again after reset.
  f = SFileOpen((*folder_ + "/clip").c_str(), 0, 0, 0, 250, 500, 0, 0, 0, nullptr);
  ASSERT_NE(f, nullptr);
  // The name was given without its extension; the handle must carry the full name of the file that
  // was found.
  EXPECT_EQ(std::string(f->name), path);
  EXPECT_EQ(ReadAll(f), Slice(samples, 4000, 4000));
  SFileReset(f);
  EXPECT_EQ(ReadAll(f), Slice(samples, 4000, 4000));
  SFileClose(f);
}

TEST_F(ContainerSound, AviStreamsTheReaderCannotTakeFallThrough) {
  const auto samples = AviSamples();
  // These files are built as AVI, but the reader does not take their sound. The open then ends
  // with the general message and not with one about AVI.
  const std::pair<std::vector<uint8_t>, const char *> cases[] = {
      {MakeAvi(samples, 8, 2), "a coding other than PCM"},
      {MakeAvi(samples, 8, 1, 24), "24-bit samples"},
      {MakeAvi(samples, 0), "no picture and a file rate that is not the sound's"},
  };
  const std::string path = *folder_ + "/odd.avi";
  for (const auto &[bytes, what] : cases) {
    SCOPED_TRACE(what);
    Save(path, bytes);
    g_errors.clear();
    EXPECT_EQ(SFileOpen(path.c_str(), 0, 0, 0, 0, 0, 0, 0, 0, &Collect), nullptr);
    EXPECT_EQ(g_errors, std::vector<std::string>{"Error opening the audio input file."});
  }
  // A format record too short to say what the sound is.
  orv::test::MiniStream stream{"auds", "\0\0\0\0", {1, 0, 2, 0, 0x40, 0x1F, 0, 0}, 2, 16000, 8000};
  // The eight bytes give coding 1, two channels and a rate of 8000 and end before the bit depth.
  // Unlike the cases above, this stops with the AVI message.
  Save(path, orv::test::BuildAvi({stream}, {{0, "wb", samples}}, orv::test::MiniIndex::kRelative, 8, 8).bytes);
  g_errors.clear();
  EXPECT_EQ(SFileOpen(path.c_str(), 0, 0, 0, 0, 0, 0, 0, 0, &Collect), nullptr);
  EXPECT_EQ(g_errors, std::vector<std::string>{"Error reading AVI file."});
}

TEST_F(ContainerSound, AQuickTimeSoundTrackArrivesAsLittleEndianPcm) {
  using orv::test::MiniTrack;
  // The same samples are built in both byte orders: big goes into the file and little is what
  // SFile must return. The values wrap at 65536 and use both bytes, so an omitted swap cannot
  // pass.
  std::vector<uint8_t> big, little;
  for (uint32_t i = 0; i < 8000; ++i) {
    const uint16_t v = static_cast<uint16_t>(i * 37);
    big.insert(big.end(), {static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v)});
    little.insert(little.end(), {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8)});
  }
  // One second of 16-bit stereo at 4000 Hz, 16000 bytes, split unevenly to test the step from one
  // chunk to the next.
  MiniTrack sound{"soun", orv::test::SoundEntry("twos", 2, 16, 4000), {Slice(big, 0, 12000), Slice(big, 12000, 4000)}};
  sound.time_scale = 4000;
  // A sample frame is two channels of two bytes.
  sound.frame_bytes = 4;
  const std::string path = *folder_ + "/voice.mov";
  Save(path, orv::test::BuildMov(1000, 1000, {sound}).bytes);
  SFile *f = SFileOpen((*folder_ + "/voice").c_str(), 0, 0, 0, 0, 0, 0, 0, 0, nullptr);
  ASSERT_NE(f, nullptr);
  EXPECT_STREQ(f->kind_name, "QuickTime");
  EXPECT_EQ(std::string(f->name), path);
  EXPECT_EQ(f->source_rate, 4000u);
  EXPECT_EQ(f->source_channels, 2u);
  EXPECT_EQ(f->total, little.size());
  EXPECT_EQ(ReadAll(f), little);
  SFileClose(f);

  // 333 ms on: the reader moves by milliseconds, the rest to the sample frame is dropped.
  const size_t skip = 4000 * 4 * 333 / 1000 / 4 * 4;
  // At 16 bytes a millisecond, 333 ms are 5328 bytes, or 1332 whole sample frames. The zero after
  // the start means that reading goes on to the end.
  f = SFileOpen(path.c_str(), 0, 0, 0, 333, 0, 0, 0, 0, nullptr);
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(ReadAll(f), Slice(little, skip, little.size() - skip));
  SFileReset(f);
  EXPECT_EQ(ReadAll(f), Slice(little, skip, little.size() - skip));
  SFileClose(f);
}

TEST_F(ContainerSound, ANameWithoutExtensionTriesEachKindInTurn) {
  // Only song.mov and song.avi exist: the AVI file comes first.
  const std::string base = *folder_ + "/song";
  Save(base + ".avi", MakeAvi(AviSamples(), 8));
  // Uses the file that the QuickTime test earlier in this suite leaves in the shared folder.
  std::ifstream in(*folder_ + "/voice.mov", std::ios::binary);
  Save(base + ".mov", {std::istreambuf_iterator<char>(in), {}});
  SFile *f = SFileOpen(base.c_str(), 0, 0, 0, 0, 0, 0, 0, 0, nullptr);
  ASSERT_NE(f, nullptr);
  EXPECT_STREQ(f->kind_name, "AVI");
  SFileClose(f);
  // With song.zlm added it wins over both.
  std::ifstream zin(zelm_->path, std::ios::binary);
  Save(base + ".zlm", {std::istreambuf_iterator<char>(zin), {}});
  f = SFileOpen(base.c_str(), 0, 0, 0, 0, 0, 0, 0, 0, nullptr);
  ASSERT_NE(f, nullptr);
  // The name is compared here because kind_name is an empty string for this kind of movie.
  EXPECT_EQ(std::string(f->name), base + ".zlm");
  SFileClose(f);
}

TEST(RealContainerSound, TheAviFilesSoundReadsAndTheMp3MovieIsRefused) {
  const std::string avi = orv::test::MediaFile("kphotoalbum", "usr/share/kphotoalbum/demo/movie.avi");
  const std::string mov = orv::test::MediaFile("pd-extendedview", "usr/share/doc/pd-extendedview/media/diver.mov");
  // The media files are fetched separately, so their absence skips the test and does not fail it.
  if (avi.empty() || mov.empty()) GTEST_SKIP() << "kphotoalbum or pd-extendedview not fetched (scripts/fetch-media)";
  // Asks for a conversion to 22050 Hz, 16 bits and stereo. The source_ fields below must still
  // describe the file's own sound.
  SFile *f = SFileOpen(avi.c_str(), 22050, 16, 2, 0, 0, 0, 0, 0, nullptr);
  ASSERT_NE(f, nullptr);
  EXPECT_STREQ(f->kind_name, "AVI");
  EXPECT_EQ(f->source_rate, 11024u);
  EXPECT_EQ(f->source_bits, 8u);
  EXPECT_EQ(f->source_channels, 1u);
  const auto sound = ReadAll(f, 4096);
  // Up-conversion makes about twice the frames, four bytes each.
  EXPECT_NEAR(static_cast<double>(sound.size()), f->total * 22050.0 / 11024 * 4, 16.0);
  SFileClose(f);
  g_errors.clear();
  // The refusal must come as the general open error, the same one as for an AVI coding the reader
  // does not take.
  EXPECT_EQ(SFileOpen(mov.c_str(), 0, 0, 0, 0, 0, 0, 0, 0, &Collect), nullptr);
  EXPECT_EQ(g_errors, std::vector<std::string>{"Error opening the audio input file."});
}

}  // namespace
