// vexconv with sound: its options, and whole conversions whose tracks decode back to
// the sound of their inputs (WAV files, a movie's track, headerless PCM), with the
// kit's sound switches.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>

#include "sound_reader.h"
#include "support/media.h"
#include "vexconv/command_line.h"
#include "vex/encoder/sound_track.h"

namespace encsound::testing {
namespace {

using orv::media::SoundCoding;
using vexconv::Parsed;

// The strings are taken by value because ParseCommandLine gets writable char pointers into them.
// Those pointers die with this call, so the checks below read only what ended up in `s` and
// `error`.
Parsed Parse(std::vector<std::string> args, vexconv::Settings &s, std::string &error) {
  args.insert(args.begin(), "vexconv");
  std::vector<char *> argv;
  for (auto &a : args) argv.push_back(a.data());
  // As in a real main, the array ends with a null pointer that the count passed below leaves out.
  argv.push_back(nullptr);
  return vexconv::ParseCommandLine(static_cast<int>(args.size()), argv.data(), s, error);
}

TEST(VexconvSoundOptions, TakeUpToSevenTracksACodingAndAQuality) {
  vexconv::Settings s;
  std::string error;
  // Mixes the two spellings on purpose: "--audio a.wav" takes its value from the next argument and
  // "--audio=b.wav" from the same one. Repeating the option adds an input, in command-line order.
  ASSERT_EQ(Parse({"--audio", "a.wav", "--audio=b.wav", "--audio-coding=transform", "--audio-quality", "45", "in",
                   "out"},
                  s, error),
            Parsed::kRun);
  EXPECT_EQ(s.audio, (std::vector<std::string>{"a.wav", "b.wav"}));
  EXPECT_EQ(s.audio_coding, SoundCoding::kTransform);
  EXPECT_EQ(s.audio_quality, 45u);
  // A fresh Settings, so that the values checked next are the defaults and not leftovers from the
  // parse above.
  vexconv::Settings d;
  ASSERT_EQ(Parse({"in", "out"}, d, error), Parsed::kRun);
  EXPECT_TRUE(d.audio.empty());
  EXPECT_EQ(d.audio_coding, SoundCoding::kDpcm);
  EXPECT_EQ(d.audio_quality, 0u);

  std::vector<std::string> eight;
  // Eight inputs, one more than the limit of seven.
  for (int i = 0; i < 8; ++i) eight.insert(eight.end(), {"--audio", "x.wav"});
  eight.insert(eight.end(), {"in", "out"});
  // Each row pairs arguments with a fragment that the error text must contain. In the last row a
  // second set of switches ends up with no input after it. That is an error only because there is
  // more than one set: a lone set after its inputs is accepted further down.
  const std::pair<std::vector<std::string>, const char *> bad[] = {
      {eight, "at most 7"},
      {{"--audio-coding=mp3", "in", "out"}, "bad audio coding"},
      {{"--audio-quality=100", "in", "out"}, "bad audio quality"},
      {{"--audio-quality=-1", "in", "out"}, "bad audio quality"},
      {{"in", "out", "--audio"}, "needs a value"},
      {{"--sound-switches", "/T2", "--audio", "a.wav", "--sound-switches", "/R8000", "in", "out"}, "none follows"},
  };
  for (const auto &[args, part] : bad) {
    vexconv::Settings b;
    // Cleared for each row, so that a message left by the previous one cannot satisfy the search.
    error.clear();
    EXPECT_EQ(Parse(args, b, error), Parsed::kError) << part;
    EXPECT_NE(error.find(part), std::string::npos) << error;
  }
  EXPECT_NE(vexconv::UsageText().find("--audio-coding"), std::string::npos);
  EXPECT_NE(vexconv::UsageText().find("--sound-switches"), std::string::npos);

  // Switches go with the inputs after them.
  vexconv::Settings w;
  ASSERT_EQ(Parse({"--audio", "a.wav", "--sound-switches", "/T2", "--audio", "m.vxr", "--audio", "n.vxr",
                   "--sound-switches=/R8000", "--audio", "b.wav", "in", "out"},
                  w, error),
            Parsed::kRun);
  // One entry per input, in step with `audio`. a.wav comes before the first set and gets an empty
  // string, /T2 holds for both movies, and /R8000 then replaces it for b.wav instead of adding to
  // it.
  EXPECT_EQ(w.audio_switches, (std::vector<std::string>{"", "/T2", "/T2", "/R8000"}));
  // One set, wherever it stands, is every input's.
  vexconv::Settings one;
  ASSERT_EQ(Parse({"--audio", "a.wav", "--audio", "m.vxr", "--sound-switches", "/C1", "in", "out"}, one, error),
            Parsed::kRun);
  EXPECT_EQ(one.audio_switches, (std::vector<std::string>{"/C1", "/C1"}));
}

// The samples of a WAV file's data chunk.
std::vector<uint8_t> DataChunk(const std::vector<uint8_t> &wav) {
  // Starts past the 12-byte RIFF/WAVE header and goes on only while a whole 8-byte chunk header is
  // left.
  for (size_t at = 12; at + 8 <= wav.size();) {
    const uint32_t length = LoadLe32(wav.data() + at + 4);
    if (std::equal(wav.begin() + at, wav.begin() + at + 4, "data")) {
      // The stated length is cut to the bytes that are really there, so a chunk claiming more than
      // the file holds gives its available part.
      return {wav.begin() + at + 8, wav.begin() + at + 8 + std::min<size_t>(length, wav.size() - at - 8)};
    }
    // RIFF pads chunks to an even size: a chunk of 5 bytes moves the position by 8 + 5 + 1 = 14.
    at += 8 + length + (length & 1);
  }
  return {};
}

// A raw frame file of `frames` plain frames at 15 frames a second.
std::string SaveFrames(const std::string &dir, uint32_t frames) {
  std::vector<uint8_t> b{'R', 'A', 'W', 'B'};
  // The frame time is 6667 in units of 10 microseconds: 66.67 ms, or about 15 frames a second. The
  // same number goes to SoundDueBy in the tests below, so the two must change together.
  for (uint32_t v : {frames, 8u, 8u, 6667u}) PutLe(b, v, 4);
  for (uint32_t i = 0; i < frames; ++i) {
    PutLe(b, 1, 4);
    // The 8 x 8 picture is 64 bytes of one value, the frame's number modulo 256.
    b.insert(b.end(), 64, static_cast<uint8_t>(i));
  }
  WriteFile(dir + "/in.raw", b);
  return dir + "/in.raw";
}

// Runs the program through the shell with its output verified. Standard error replaces the
// contents of `messages` on each run, so the file holds the last run only. The shell splits
// `args`, so a switch set with a blank in it must come quoted. Gives the exit code, or -1 if the
// program did not exit normally.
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
  // The low 24 bits hold the sample rate. Bit 31 marks compressed sound, bit 27 selects transform
  // over DPCM among compressed tracks, and bit 28 means two channels.
  const uint32_t info = m.track_info[k];
  // One reader serves the whole track and is fed its chunks in frame order.
  TransformReader transform(info & 0xFFFFFF, info & (1u << 28) ? 2 : 1);
  for (uint32_t i = 0; i < frames; ++i) {
    const auto c = m.chunks[i][k];
    // A frame may carry no sound for this track; the next chunk then simply continues the samples.
    if (c.empty()) continue;
    if (!(info & (1u << 31))) {
      // In a raw chunk the samples start after the first 4 bytes.
      out.insert(out.end(), c.begin() + 4, c.end());
    } else if (info & (1u << 27)) {
      // A chunk that fails to decode discards everything gathered so far, so the caller's
      // comparison fails instead of matching a partial track.
      if (!transform.Chunk(c.subspan(4), out)) return {};
    } else {
      // A DPCM chunk has a second 4-byte word, which DecodeDpcm needs along with the data, so its
      // payload starts at byte 8 and not at 4.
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
  // Against a movie of three seconds, `a` lasts two and `b` four, so one track has to be filled up
  // and the other cut.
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
    // Against track 0's 0x40000000, this adds 0x20000000 for 16-bit samples and 0x10000000, bit
    // 28, for stereo.
    EXPECT_EQ(m.track_info[1], (0x70000000u | compressed | 22050));
    // A zero entry means there is no third track.
    EXPECT_EQ(m.track_info[2], 0u);
    auto want_a = a;
    // The movie needs a little over 33,000 samples and `a` has 22,050. The rest is silence, which
    // is 0x80 in unsigned 8-bit sound.
    want_a.resize(vexenc::SoundDueBy(kFrames, kFrames, 6667, 11025), 0x80);
    auto want_b = b;
    // SoundDueBy counts sample frames, so 16-bit stereo takes 4 bytes for each. Here the resize
    // shortens the sound.
    want_b.resize(vexenc::SoundDueBy(kFrames, kFrames, 6667, 22050) * 4);
    EXPECT_TRUE(TrackSound(m, 0, kFrames) == want_a);
    EXPECT_TRUE(TrackSound(m, 1, kFrames) == want_b);
  }

  // Refusals: one line naming the file; the movie written before stays.
  const auto before = ReadAll(out);
  auto wav24 = MakeWav(std::vector<uint8_t>(300), 8000, 1, 24);
  WriteFile(dir + "/deep.wav", wav24);
  WriteFile(dir + "/text.wav", {'h', 'e', 'l', 'l', 'o', '\n'});
  // The first three inputs cannot be read as sound. The others are valid files refused for what is
  // asked of them: a third track from a movie that has two, transform coding of 8-bit sound, and
  // sound in a movie without a frame rate. The /T3 row also names the same file as input and
  // output.
  const std::pair<std::string, const char *> bad[] = {
      {"--audio " + dir + "/deep.wav", "deep.wav: Error opening the audio input file."},
      {"--audio " + dir + "/text.wav", "text.wav: Error opening the audio input file."},
      {"--audio " + dir + "/none.wav", "none.wav: Error opening the audio input file."},
      {"--sound-switches /T3 --audio " + out, "out.vxr: No sound found in the specified Vexor track."},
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

TEST(VexconvSound, TakesAMovieTrackHeaderlessPcmAndTheSoundSwitches) {
  const std::string dir = orv::test::TempDir();
  constexpr uint32_t kFrames = 30;  // two seconds
  const std::string in = SaveFrames(dir, kFrames), first = dir + "/first.vxr", out = dir + "/out.vxr";
  const auto stereo = MakeSound(22050 * 3, 2, 16, 22050);
  WriteFile(dir + "/s.wav", MakeWav(stereo, 22050, 2, 16));
  WriteFile(dir + "/s.pcm", stereo);
  // In bytes: 30 frames of 66.67 ms at 22050 Hz are about 44,100 sample frames of 4 bytes.
  const uint64_t length22 = vexenc::SoundDueBy(kFrames, kFrames, 6667, 22050) * 4;
  // Coded raw, so the track taken from this movie below carries the exact samples of s.wav.
  ASSERT_EQ(RunVexconv("--audio-coding raw --audio " + dir + "/s.wav --audio " + dir + "/s.wav " + in + " " + first,
                       dir + "/messages"),
            0)
      << ReadText(dir + "/messages");

  // Track 2 of that movie, half a second in; headerless PCM named by the format word
  // (/Y4: 16-bit stereo) at 22050 Hz; the WAV file as mono at 11025 Hz, computed
  // here: each channel averaged over two source frames, then the two channels.
  std::vector<uint8_t> mono;
  // Joins two little-endian bytes and extends the sign, then widens to 32 bits so that the sums
  // below cannot overflow.
  auto at = [&](size_t i) { return static_cast<int32_t>(static_cast<int16_t>(stereo[i] | stereo[i + 1] << 8)); };
  // Eight bytes are two stereo frames and give one mono sample, which halves 22050 Hz to 11025. A
  // single frame left at the end is dropped.
  for (size_t i = 0; i + 7 < stereo.size(); i += 8) {
    // The order of averaging matters because each division drops its fraction. Left samples 1 and
    // 2 give 1, right samples 2 and 3 give 2, and these give 1, while averaging the four at once
    // would give 2.
    const int32_t l = (at(i) + at(i + 4)) / 2, r = (at(i + 2) + at(i + 6)) / 2;
    const auto v = static_cast<uint16_t>(static_cast<int16_t>(l == r ? l : (l + r) / 2));
    mono.insert(mono.end(), {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8)});
  }
  // The inner quotes keep "/T2 /S500" and "/Y4 /D22050" single shell words; /R11025/C1 has no
  // blank and needs none.
  ASSERT_EQ(RunVexconv("--audio-coding dpcm --sound-switches \"/T2 /S500\" --audio " + first +
                           " --sound-switches \"/Y4 /D22050\" --audio " + dir + "/s.pcm --sound-switches /R11025/C1 --audio " +
                           dir + "/s.wav " + in + " " + out,
                       dir + "/messages"),
            0)
      << ReadText(dir + "/messages");
  Movie m;
  ASSERT_TRUE(ReadMovie(out, m));
  EXPECT_EQ(m.track_info[0], 0xF0000000u | 22050);
  EXPECT_EQ(m.track_info[1], 0xF0000000u | 22050);
  // Mono, so bit 28 is clear: 0xE0000000 where the stereo tracks have 0xF0000000.
  EXPECT_EQ(m.track_info[2], 0xE0000000u | 11025);
  // Half a second is 11,025 sample frames of 4 bytes, which is the 22050 * 2 bytes skipped here.
  // The track then ends half a second before the movie does, and zeros fill the gap.
  auto want_track = std::vector<uint8_t>(stereo.begin() + 22050 * 2, stereo.begin() + length22);
  want_track.resize(length22, 0);
  EXPECT_TRUE(TrackSound(m, 0, kFrames) == want_track);
  EXPECT_TRUE(TrackSound(m, 1, kFrames) == std::vector<uint8_t>(stereo.begin(), stereo.begin() + length22));
  const uint64_t length11 = vexenc::SoundDueBy(kFrames, kFrames, 6667, 11025) * 2;
  EXPECT_TRUE(TrackSound(m, 2, kFrames) == std::vector<uint8_t>(mono.begin(), mono.begin() + length11));
}

// 64-bit FNV-1a: the XOR comes before the multiplication, which wraps modulo 2^64. Changing a
// single byte of the input is certain to change the result.
uint64_t Fnv1a(const std::vector<uint8_t> &bytes) {
  uint64_t h = 14695981039346656037ull;
  for (uint8_t b : bytes) h = (h ^ b) * 1099511628211ull;
  return h;
}

// Movies made from plain WAV files keep the bytes they had when the sound came from
// vexconv's own WAV reader (hashes of the files written then).
TEST(VexconvSound, PlainWavesGiveTheMoviesTheyGaveBefore) {
  const std::string dir = orv::test::TempDir();
  const std::string in = SaveFrames(dir, 30), out = dir + "/out.vxr";
  WriteFile(dir + "/m8.wav", MakeWav(MakeSound(11025 * 3, 1, 8, 11025), 11025, 1, 8));
  WriteFile(dir + "/s16.wav", MakeWav(MakeSound(22050, 2, 16, 22050), 22050, 2, 16));
  WriteFile(dir + "/m16.wav", MakeWav(MakeSound(16000 * 2, 1, 16, 16000, 0.4, 3), 16000, 1, 16));
  // The hashes cover the whole file, so they depend on the frames from SaveFrames and the
  // arguments to MakeSound as much as on the encoder. A change that alters the bytes fails here
  // even if the sound decodes the same.
  const std::pair<std::string, uint64_t> cases[] = {
      {"--audio " + dir + "/m8.wav", 5413645952571727156ull},
      {"--audio-coding=raw --audio " + dir + "/s16.wav --audio " + dir + "/m8.wav", 18042364152812947802ull},
      {"--audio-coding=transform --audio-quality=10 --audio " + dir + "/s16.wav", 15936430973881835168ull},
      {"--audio-quality=45 --audio " + dir + "/m16.wav --audio " + dir + "/s16.wav", 3495023199284961206ull},
  };
  for (const auto &[args, hash] : cases) {
    ASSERT_EQ(RunVexconv(args + " " + in + " " + out, dir + "/messages"), 0) << ReadText(dir + "/messages");
    EXPECT_EQ(Fnv1a(ReadAll(out)), hash) << args;
  }
}

// A real recording coded as transform audio comes back within the codec's error.
TEST(VexconvSound, TransformCodesARecording) {
  const std::string wav = orv::test::MediaFile("codec2-examples", "usr/share/codec2/wav/wia_16kHz.wav");
  if (wav.empty()) GTEST_SKIP() << "codec2-examples is not fetched (scripts/fetch-media)";
  const std::vector<uint8_t> pcm = DataChunk(ReadAll(wav));
  const std::string dir = orv::test::TempDir();
  // Two bytes a sample at 16000 Hz, and 15 frames a second: 160,000 bytes are 80,000 samples and
  // give 75 frames. The division rounds down.
  const uint32_t frames = static_cast<uint32_t>(pcm.size() / 2 * 15 / 16000);
  const std::string in = SaveFrames(dir, frames), out = dir + "/out.vxr";
  ASSERT_EQ(RunVexconv("--audio-coding=transform --audio " + wav + " " + in + " " + out, dir + "/messages"), 0)
      << ReadText(dir + "/messages");
  Movie m;
  ASSERT_TRUE(ReadMovie(out, m));
  // 0xE0000000 for compressed 16-bit mono, plus bit 27 for transform coding.
  EXPECT_EQ(m.track_info[0], 0xE8000000u | 16000);
  const auto decoded = TrackSound(m, 0, frames);
  // The ratio below covers only samples present in both sounds, so a track that broke off early
  // has to be ruled out first.
  ASSERT_GT(decoded.size(), pcm.size() / 2);
  double signal = 0, noise = 0;
  for (size_t i = 0; i + 1 < decoded.size() && i + 1 < pcm.size(); i += 2) {
    const double s = static_cast<int16_t>(pcm[i] | pcm[i + 1] << 8);
    const double d = static_cast<int16_t>(decoded[i] | decoded[i + 1] << 8);
    signal += s * s;
    noise += (s - d) * (s - d);
  }
  // Above 12 dB the error has less than about a sixteenth of the recording's energy.
  EXPECT_GT(10 * std::log10(signal / noise), 12.0);
}

}  // namespace
}  // namespace encsound::testing
