// vexconv with sound: its options, the WAV reader with good and bad files, and whole
// conversions whose tracks decode back to the WAV files' sound.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>

#include "sound_reader.h"
#include "support/media.h"
#include "vexconv/command_line.h"
#include "vexconv/wav_reader.h"
#include "vex/encoder/sound_track.h"

namespace encsound::testing {
namespace {

using orv::media::SoundCoding;
using vexconv::Parsed;

Parsed Parse(std::vector<std::string> args, vexconv::Settings &s, std::string &error) {
  args.insert(args.begin(), "vexconv");
  std::vector<char *> argv;
  for (auto &a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  return vexconv::ParseCommandLine(static_cast<int>(args.size()), argv.data(), s, error);
}

TEST(VexconvSoundOptions, TakeUpToSevenTracksACodingAndAQuality) {
  vexconv::Settings s;
  std::string error;
  ASSERT_EQ(Parse({"--audio", "a.wav", "--audio=b.wav", "--audio-coding=transform", "--audio-quality", "45", "in",
                   "out"},
                  s, error),
            Parsed::kRun);
  EXPECT_EQ(s.audio, (std::vector<std::string>{"a.wav", "b.wav"}));
  EXPECT_EQ(s.audio_coding, SoundCoding::kTransform);
  EXPECT_EQ(s.audio_quality, 45u);
  vexconv::Settings d;
  ASSERT_EQ(Parse({"in", "out"}, d, error), Parsed::kRun);
  EXPECT_TRUE(d.audio.empty());
  EXPECT_EQ(d.audio_coding, SoundCoding::kDpcm);
  EXPECT_EQ(d.audio_quality, 0u);

  std::vector<std::string> eight;
  for (int i = 0; i < 8; ++i) eight.insert(eight.end(), {"--audio", "x.wav"});
  eight.insert(eight.end(), {"in", "out"});
  const std::pair<std::vector<std::string>, const char *> bad[] = {
      {eight, "at most 7"},
      {{"--audio-coding=mp3", "in", "out"}, "bad audio coding"},
      {{"--audio-quality=100", "in", "out"}, "bad audio quality"},
      {{"--audio-quality=-1", "in", "out"}, "bad audio quality"},
      {{"in", "out", "--audio"}, "needs a value"},
  };
  for (const auto &[args, part] : bad) {
    vexconv::Settings b;
    error.clear();
    EXPECT_EQ(Parse(args, b, error), Parsed::kError) << part;
    EXPECT_NE(error.find(part), std::string::npos) << error;
  }
  EXPECT_NE(vexconv::UsageText().find("--audio-coding"), std::string::npos);
}

TEST(WavReader, ReadsPcmAndRefusesOtherFilesWithAReason) {
  const std::string dir = orv::test::TempDir();
  const auto stereo16 = MakeSound(500, 2, 16, 22050);
  auto good = MakeWav(stereo16, 22050, 2, 16);
  good.insert(good.begin() + 12, {'L', 'I', 'S', 'T', 3, 0, 0, 0, 'a', 'b', 'c', 0});  // odd chunk, padded
  good[4] += 12;
  WriteFile(dir + "/good.wav", good);
  vexconv::WavSound w;
  std::string error;
  ASSERT_TRUE(vexconv::ReadWav(dir + "/good.wav", w, error)) << error;
  EXPECT_EQ(w.format.rate, 22050u);
  EXPECT_EQ(w.format.channels, 2u);
  EXPECT_EQ(w.format.bits, 16u);
  EXPECT_TRUE(w.pcm == stereo16);

  // A data chunk claiming more than the file holds: whole sample frames of what is there.
  auto cut = MakeWav(stereo16, 22050, 2, 16);
  cut.resize(cut.size() - 6);
  WriteFile(dir + "/cut.wav", cut);
  ASSERT_TRUE(vexconv::ReadWav(dir + "/cut.wav", w, error)) << error;
  EXPECT_EQ(w.pcm.size(), stereo16.size() - 8);

  const auto mono8 = MakeSound(100, 1, 8, 8000);
  auto no_data = MakeWav(mono8, 8000, 1, 8);
  no_data.resize(36);
  auto bad_block = MakeWav(mono8, 8000, 1, 8);
  bad_block[32] = 3;
  const std::pair<std::vector<uint8_t>, const char *> bad[] = {
      {{'R', 'I', 'F', 'F', 0, 0, 0, 0, 'A', 'V', 'I', ' '}, "not a WAV file"},
      {{}, "not a WAV file"},
      {MakeWav(mono8, 8000, 1, 8, 3), "not PCM"},
      {MakeWav(std::vector<uint8_t>(300), 8000, 1, 24), "24-bit samples are not supported"},
      {MakeWav(std::vector<uint8_t>(600), 8000, 6, 8), "6 channels are not supported"},
      {MakeWav(mono8, 0, 1, 8), "rate of 0 Hz"},
      {no_data, "no data chunk"},
      {bad_block, "block size"},
  };
  for (const auto &[bytes, part] : bad) {
    WriteFile(dir + "/bad.wav", bytes);
    error.clear();
    EXPECT_FALSE(vexconv::ReadWav(dir + "/bad.wav", w, error)) << part;
    EXPECT_NE(error.find(part), std::string::npos) << error;
    EXPECT_EQ(error.find('\n'), std::string::npos);
    EXPECT_EQ(error.rfind(dir + "/bad.wav: ", 0), 0u) << error;
  }
  EXPECT_FALSE(vexconv::ReadWav(dir + "/missing.wav", w, error));
  EXPECT_NE(error.find("cannot open"), std::string::npos);
}

// A raw frame file of `frames` plain frames at 15 frames a second.
std::string SaveFrames(const std::string &dir, uint32_t frames) {
  std::vector<uint8_t> b{'R', 'A', 'W', 'B'};
  for (uint32_t v : {frames, 8u, 8u, 6667u}) PutLe(b, v, 4);
  for (uint32_t i = 0; i < frames; ++i) {
    PutLe(b, 1, 4);
    b.insert(b.end(), 64, static_cast<uint8_t>(i));
  }
  WriteFile(dir + "/in.raw", b);
  return dir + "/in.raw";
}

int RunVexconv(const std::string &args, const std::string &messages) {
  const int status =
      std::system((std::string(VEXCONV_PROGRAM) + " --verify " + args + " >/dev/null 2>" + messages).c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string ReadText(const std::string &path) {
  std::ifstream in(path);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Every chunk of track k in frame order, decoded.
std::vector<uint8_t> TrackSound(const Movie &m, int k, uint32_t frames) {
  std::vector<uint8_t> out;
  const uint32_t info = m.track_info[k];
  TransformReader transform(info & 0xFFFFFF, info & (1u << 28) ? 2 : 1);
  for (uint32_t i = 0; i < frames; ++i) {
    const auto c = m.chunks[i][k];
    if (c.empty()) continue;
    if (!(info & (1u << 31))) {
      out.insert(out.end(), c.begin() + 4, c.end());
    } else if (info & (1u << 27)) {
      if (!transform.Chunk(c.subspan(4), out)) return {};
    } else {
      const auto part = DecodeDpcm(c.subspan(8), LoadLe32(c.data() + 4));
      out.insert(out.end(), part.begin(), part.end());
    }
  }
  return out;
}

TEST(VexconvSound, WritesEveryTrackAndRefusesBadSoundWithOneLine) {
  const std::string dir = orv::test::TempDir();
  constexpr uint32_t kFrames = 45;  // three seconds
  const std::string in = SaveFrames(dir, kFrames), out = dir + "/out.vxr", messages = dir + "/messages";
  const auto a = MakeSound(11025 * 2, 1, 8, 11025), b = MakeSound(22050 * 4, 2, 16, 22050, 0.5, 2);
  WriteFile(dir + "/a.wav", MakeWav(a, 11025, 1, 8));
  WriteFile(dir + "/b.wav", MakeWav(b, 22050, 2, 16));
  for (const char *coding : {"raw", "dpcm"}) {
    SCOPED_TRACE(coding);
    ASSERT_EQ(RunVexconv(std::string("--audio-coding ") + coding + " --audio " + dir + "/a.wav --audio " + dir +
                      "/b.wav " + in + " " + out,
                  messages),
              0)
        << ReadText(messages);
    Movie m;
    ASSERT_TRUE(ReadMovie(out, m));
    const uint32_t compressed = std::string(coding) == "dpcm" ? 0x80000000u : 0;
    EXPECT_EQ(m.track_info[0], (0x40000000u | compressed | 11025));
    EXPECT_EQ(m.track_info[1], (0x70000000u | compressed | 22050));
    EXPECT_EQ(m.track_info[2], 0u);
    auto want_a = a;
    want_a.resize(vexenc::SoundDueBy(kFrames, kFrames, 6667, 11025), 0x80);
    auto want_b = b;
    want_b.resize(vexenc::SoundDueBy(kFrames, kFrames, 6667, 22050) * 4);
    EXPECT_TRUE(TrackSound(m, 0, kFrames) == want_a);
    EXPECT_TRUE(TrackSound(m, 1, kFrames) == want_b);
  }

  // Refusals: one line naming the file; the movie written before stays.
  const auto before = ReadAll(out);
  auto wav24 = MakeWav(std::vector<uint8_t>(300), 8000, 1, 24);
  WriteFile(dir + "/deep.wav", wav24);
  WriteFile(dir + "/text.wav", {'h', 'e', 'l', 'l', 'o', '\n'});
  const std::pair<std::string, const char *> bad[] = {
      {"--audio " + dir + "/deep.wav", "deep.wav: 24-bit samples are not supported"},
      {"--audio " + dir + "/text.wav", "text.wav: not a WAV file"},
      {"--audio " + dir + "/none.wav", "none.wav: cannot open"},
      {"--audio-coding transform --audio " + dir + "/a.wav", "a.wav: transform audio needs 16-bit sound"},
      {"-r 0 --audio " + dir + "/b.wav", "b.wav: sound needs a frame rate"},
  };
  for (const auto &[args, part] : bad) {
    EXPECT_EQ(RunVexconv(args + " " + in + " " + out, messages), 1) << args;
    const std::string text = ReadText(messages);
    EXPECT_NE(text.find(part), std::string::npos) << text;
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1) << text;
  }
  EXPECT_EQ(ReadAll(out), before);
}

// A real recording coded as transform audio comes back within the codec's error.
TEST(VexconvSound, TransformCodesARecording) {
  const std::string wav = orv::test::MediaFile("codec2-examples", "usr/share/codec2/wav/wia_16kHz.wav");
  if (wav.empty()) GTEST_SKIP() << "codec2-examples is not fetched (scripts/fetch-media)";
  vexconv::WavSound sound;
  std::string error;
  ASSERT_TRUE(vexconv::ReadWav(wav, sound, error)) << error;
  const std::string dir = orv::test::TempDir();
  const uint32_t frames = static_cast<uint32_t>(sound.pcm.size() / 2 * 15 / 16000);
  const std::string in = SaveFrames(dir, frames), out = dir + "/out.vxr";
  ASSERT_EQ(RunVexconv("--audio-coding=transform --audio " + wav + " " + in + " " + out, dir + "/messages"), 0)
      << ReadText(dir + "/messages");
  Movie m;
  ASSERT_TRUE(ReadMovie(out, m));
  EXPECT_EQ(m.track_info[0], 0xE8000000u | 16000);
  const auto decoded = TrackSound(m, 0, frames);
  ASSERT_GT(decoded.size(), sound.pcm.size() / 2);
  double signal = 0, noise = 0;
  for (size_t i = 0; i + 1 < decoded.size() && i + 1 < sound.pcm.size(); i += 2) {
    const double s = static_cast<int16_t>(sound.pcm[i] | sound.pcm[i + 1] << 8);
    const double d = static_cast<int16_t>(decoded[i] | decoded[i + 1] << 8);
    signal += s * s;
    noise += (s - d) * (s - d);
  }
  EXPECT_GT(10 * std::log10(signal / noise), 12.0);
}

}  // namespace
}  // namespace encsound::testing
