// SFile on palette-video tracks, named directly and inside a self-playing player.
#include <gtest/gtest.h>

#include <array>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "encsound/track_from_pcm.h"
#include "orvutil.h"
#include "support/media.h"
#include "vex/encoder/encoder.h"
#include "vex/encoder/sound_track.h"

namespace {

using orv::media::SoundCoding;
using orv::media::SoundFormat;

// Builds a small movie with the encoder, opens it through SFile and compares the bytes read with
// the sound that went in. The fixture makes the movie with sound once and the tests share it, so
// none of them may alter that file. They cover a full read with a reset, a trimmed read, two opens
// that must fail with a message, and the same movie placed at an offset inside a larger program.
constexpr uint32_t kFrames = 20;
constexpr int32_t kRate = -10000;  // ten frames a second
// At ten frames a second a tick is 10 microseconds, so the 20 frames last 200000 ticks, or two
// seconds.
constexpr uint32_t kTicksPerFrame = 10000;

struct Movie {
  std::string path;
  std::vector<uint8_t> sound;  // what the track carries, frame by frame
};

// A movie whose track 2 (index 1) holds raw 16-bit stereo sound at 8000 Hz.
Movie MakeMovie(const std::string &folder, bool with_sound) {
  const SoundFormat format{8000, 2, 16};
  // Three seconds of sound for a two-second movie, so the source does not run out before the last
  // frame.
  std::vector<uint8_t> source(8000 * 4 * 3);
  for (size_t i = 0; i < source.size(); ++i) source[i] = static_cast<uint8_t>(i * 7 + i / 5);
  vexenc::Options o;
  o.frame_rate = kRate;
  std::string error;
  std::unique_ptr<vexenc::SoundTrack> track;
  if (with_sound) {
    track = encsound::testing::TrackFromPcm(format, SoundCoding::kRaw, 0, source, kRate, kFrames, error);
    // The track's description must be in the options before the encoder is created from them.
    o.track_info[1] = track->track_info();
  }
  auto enc = vexenc::Encoder::Create(o, 8, 8, error);
  std::vector<uint8_t> pixels(64, 1), palette(768, 5), body;
  for (uint32_t i = 0; i < kFrames; ++i) {
    vexenc::AudioChunks audio;
    // Each video frame takes exactly one body from the track, in order; a silent movie passes
    // empty chunks.
    if (track) {
      track->Next(body, error);
      audio[1] = body;
    }
    enc->AddFrame(pixels, palette, audio);
  }
  // The two variants have different names, so making the silent one leaves the shared movie in
  // place.
  Movie movie{folder + (with_sound ? "/voice.vxr" : "/silent.vxr"), {}};
  enc->Write(movie.path);
  // The sound due by the last frame, in sample frames, times 4 bytes for 16-bit stereo. The
  // expected bytes are the source cut to this length, or filled up with zeros if it were shorter.
  const size_t length = vexenc::SoundDueBy(kFrames, kFrames, kTicksPerFrame, 8000) * 4;
  movie.sound.assign(source.begin(), source.begin() + static_cast<ptrdiff_t>(std::min(length, source.size())));
  movie.sound.resize(length, 0);
  return movie;
}

// Reads until SFileGet returns 0; a short read adds just the bytes it delivered.
std::vector<uint8_t> ReadAll(SFile *f) {
  std::vector<uint8_t> out, buffer(4000);
  while (uint32_t n = SFileGet(f, buffer.data(), 4000)) out.insert(out.end(), buffer.begin(), buffer.begin() + n);
  return out;
}

std::vector<std::string> g_errors;
uint8_t Collect(const char *text, int32_t kind) {
  // Keeps messages of kind 2 alone, so progress reports do not disturb the comparison of errors.
  if (kind == 2) g_errors.push_back(text);
  return 0;
}

class MovieSound : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    folder_ = new std::string(orv::test::TempDir());
    movie_ = new Movie(MakeMovie(*folder_, true));
  }
  static std::string *folder_;
  static Movie *movie_;
};
std::string *MovieSound::folder_;
Movie *MovieSound::movie_;

TEST_F(MovieSound, TheFirstTrackFoundIsReadWhole) {
  SFile *f = SFileOpen(movie_->path.c_str(), 0, 0, 0, 0, 0, 0, 0, 0, nullptr);
  ASSERT_NE(f, nullptr);
  EXPECT_STREQ(f->kind_name, "Vexor");
  EXPECT_EQ(f->source_rate, 8000u);
  EXPECT_EQ(f->source_bytes_per_frame, 4u);
  EXPECT_EQ(f->total, 2u * 8000 * 4);  // the duration's estimate
  const auto got = ReadAll(f);
  EXPECT_EQ(got, movie_->sound);
  SFileReset(f);
  EXPECT_EQ(ReadAll(f), movie_->sound);
  SFileClose(f);
}

TEST_F(MovieSound, FrameNumbersTrimTheTrack) {
  // Frames 5 to 8: from 0.4 s to 0.8 s.
  SFile *f = SFileOpen(movie_->path.c_str(), 0, 0, 0, -5, -8, 2, 0, 0, nullptr);
  ASSERT_NE(f, nullptr);
  EXPECT_STREQ(f->kind_name, "");  // a track asked for by number
  // Frame numbers count from 1 and the end frame is included: 4 frames before the start are 0.4 *
  // 8000 * 4 = 12800 bytes, and 8 frames up to the end are 25600.
  EXPECT_EQ(ReadAll(f), std::vector<uint8_t>(movie_->sound.begin() + 12800, movie_->sound.begin() + 25600));
  SFileClose(f);
}

TEST_F(MovieSound, MissingTracksAreReported) {
  g_errors.clear();
  // The movie's sound sits in track 2, so asking for track 3 finds none.
  EXPECT_EQ(SFileOpen(movie_->path.c_str(), 0, 0, 0, 0, 0, 3, 0, 0, &Collect), nullptr);
  const Movie silent = MakeMovie(*folder_, false);
  EXPECT_EQ(SFileOpen(silent.path.c_str(), 0, 0, 0, 0, 0, 0, 0, 0, &Collect), nullptr);
  EXPECT_EQ(g_errors, (std::vector<std::string>{"No sound found in the specified Vexor track.",
                                                "No sound found in the Vexor file."}));
}

TEST_F(MovieSound, AMovieInsideAPackagedPlayer) {
  std::ifstream in(movie_->path, std::ios::binary);
  const std::string movie((std::istreambuf_iterator<char>(in)), {});
  std::string program(5000, '\x90');
  const std::string area = std::string("VEXSTR") + "01";
  program += area;
  // The marker area is 8 bytes, so the movie starts at 5000 + 8 + 64 + 100 = 5172. The field holds
  // ":5172" and is filled with tildes to its fixed 64 bytes; another width would make the stated
  // offset wrong.
  const std::string offset = ":" + std::to_string(5000 + area.size() + 64 + 100);
  program += offset + std::string(64 - offset.size(), '~');
  program += std::string(100, '\0') + movie;
  const std::string path = *folder_ + "/player";
  // The temporary stream closes at the end of this statement, so the whole program is on disk
  // before it is opened.
  std::ofstream(path, std::ios::binary) << program;
  SFile *f = SFileOpen(path.c_str(), 0, 0, 0, 0, 0, 0, 0, 0, nullptr);
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(ReadAll(f), movie_->sound);
  SFileClose(f);
}

}  // namespace
