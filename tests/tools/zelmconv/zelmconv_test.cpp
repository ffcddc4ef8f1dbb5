// zelmconv as a user runs it: Y4M and sound in, a movie out that the reader plays;
// broken inputs refused with one line and no file left behind.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "support/media.h"
#include "tools/common/limited_run.h"
#include "tools/common/program_run.h"
#include "zelm/format/container.h"
#include "zelmdec.h"

namespace {

using orv::test::Outcome;

// Runs the real program and keeps its error output in a file under the test folder, from which the
// outcome's text and exit status are checked.
Outcome Zelmconv(const std::string &arguments) {
  return orv::test::RunProgram(ZELMCONV_PROGRAM, arguments, orv::test::TempDir() + "/stderr");
}

// Reads a whole file. One that cannot be opened gives an empty vector, so size checks fail instead
// of the test crashing.
std::vector<uint8_t> Bytes(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}
bool Exists(const std::string &path) { return std::ifstream(path).good(); }

// The temporary stream closes at the end of the statement, so the bytes are on file before the
// program under test is started.
void Save(const std::string &path, const std::vector<uint8_t> &bytes) {
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char *>(bytes.data()),
                                              static_cast<std::streamsize>(bytes.size()));
}

// A 4:2:0 clip of moving gradients.
std::vector<uint8_t> Clip(uint32_t w, uint32_t h, uint32_t frames, const std::string &extra = "") {
  const std::string header = "YUV4MPEG2 W" + std::to_string(w) + " H" + std::to_string(h) +
                             " F30000:1001 Ip A1:1 C420jpeg" + extra + "\n";
  std::vector<uint8_t> out(header.begin(), header.end());
  // Chroma sides round up, which matters for the odd fixture clip: 33x17 luma has 17x9 chroma
  // planes.
  const uint32_t cw = (w + 1) / 2, ch = (h + 1) / 2;
  for (uint32_t k = 0; k < frames; ++k) {
    const std::string marker = "FRAME\n";
    out.insert(out.end(), marker.begin(), marker.end());
    // Luma is x + y + 3k, wrapped at 200 and raised by 16, so it stays within 16..215 and the
    // pattern slides three pixels to the left per frame. The chroma planes below are the same in
    // every frame.
    for (uint32_t i = 0; i < w * h; ++i) out.push_back(static_cast<uint8_t>(16 + (i % w + 3 * k + i / w) % 200));
    for (uint32_t i = 0; i < cw * ch; ++i) out.push_back(static_cast<uint8_t>(100 + i % 50));
    for (uint32_t i = 0; i < cw * ch; ++i) out.push_back(static_cast<uint8_t>(140 - i % 30));
  }
  return out;
}

// Builds a mono 16-bit PCM WAV in memory: 44 bytes of headers, then two bytes per sample.
std::vector<uint8_t> Wave(uint32_t rate, uint32_t seconds) {
  // Appends the low n bytes of x, least significant first, as RIFF files need.
  auto put = [](std::vector<uint8_t> &v, uint32_t x, int n) {
    for (int i = 0; i < n; ++i) v.push_back(static_cast<uint8_t>(x >> (8 * i)));
  };
  const uint32_t bytes = rate * 2 * seconds;
  std::vector<uint8_t> w{'R', 'I', 'F', 'F'};
  // The RIFF size leaves out its own eight leading bytes, hence 36 and not 44 on top of the data
  // size.
  put(w, 36 + bytes, 4);
  w.insert(w.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
  // The format chunk: its length 16, PCM, one channel, sample rate, bytes per second, two bytes
  // per sample frame, 16 bits.
  put(w, 16, 4), put(w, 1, 2), put(w, 1, 2), put(w, rate, 4), put(w, rate * 2, 4), put(w, 2, 2), put(w, 16, 2);
  w.insert(w.end(), {'d', 'a', 't', 'a'});
  put(w, bytes, 4);
  // A sawtooth from -2000 to 1999. The subtraction is unsigned and wraps below zero; the cast to
  // int16_t brings the negative value back.
  for (uint32_t i = 0; i < bytes / 2; ++i) put(w, static_cast<uint32_t>(static_cast<int16_t>((i * 37) % 4000 - 2000)), 2);
  return w;
}

// Gives each test a six-frame clip with odd width and height, so that the rounding of chroma
// planes is exercised by the ordinary runs too.
class ZelmconvRun : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = orv::test::TempDir();
    clip_ = dir_ + "/clip.y4m";
    Save(clip_, Clip(33, 17, 6));
  }
  std::string dir_, clip_;
};

TEST_F(ZelmconvRun, MakesAMovieTheReaderPlays) {
  const std::string wav = dir_ + "/tone.wav", out = dir_ + "/clip.zlm";
  Save(wav, Wave(11025, 1));
  const Outcome o = Zelmconv("--kbps 400 --key-interval 3 --audio " + wav + " " + clip_ + " " + out);
  ASSERT_EQ(o.status, 0) << o.errors;
  EXPECT_FALSE(Exists(out + ".tmp"));
  CVReader *r = CVOpen(out.c_str(), 0);
  ASSERT_NE(r, nullptr) << CVLastError();
  EXPECT_EQ(r->frame_count, 6u);
  EXPECT_EQ(r->width, 33u);
  EXPECT_EQ(r->rate_num, 30000u);
  EXPECT_EQ(r->rate_den, 1001u);
  EXPECT_EQ(r->track_count, 1u);
  // The format word carries the sample rate in its low bits with the coding flags joined on, so
  // one comparison checks both.
  EXPECT_EQ(CVTrackFormat(r, 0), 11025u | zelm::kTrackTransform | zelm::kTrack16Bit);
  CVClose(r);
  const auto file = Bytes(out);
  // In this one-track movie the frame table is read from byte 56 (44 + 12), four bytes an entry.
  // Bit 0 marks a key frame: with an interval of 3 it must be set for frames 0 and 3 and clear for
  // 1, 2, 4 and 5.
  for (uint32_t k = 0; k < 6; ++k) EXPECT_EQ(zelm::LoadLe32(&file[44 + 12 + 4 * k]) & 1, k % 3 == 0 ? 1u : 0u) << k;
}

// The rate reaches the encoder: the file grows with it and stays near what was asked
// (a small clip cannot be held exactly; the tolerance is wide, the ordering strict).
TEST_F(ZelmconvRun, TheFileFollowsTheRate) {
  const std::string noisy = dir_ + "/noisy.y4m";
  std::vector<uint8_t> clip = Clip(96, 64, 12);
  const size_t header = std::string_view(reinterpret_cast<const char *>(clip.data()), clip.size()).find('\n') + 1;
  // The marker line is 6 bytes and a 4:2:0 picture takes one and a half bytes per pixel, so frames
  // lie 9222 bytes apart after the header.
  const size_t frame = 6 + 96 * 64 * 3 / 2;
  uint32_t seed = 1;
  // Noise makes the clip costly enough for the rate to matter. A pixel changes when the top three
  // bits of the generator are zero, about one in eight; the shift by 26 then leaves a value of 0
  // to 7, so at most the three lowest bits flip. The fixed seed gives the same clip on every run.
  for (size_t k = 0; k < 12; ++k)
    for (size_t i = 0; i < 96 * 64; ++i)
      if ((seed = seed * 1103515245u + 12345u) >> 29 == 0) clip[header + k * frame + 6 + i] ^= static_cast<uint8_t>(seed >> 26);
  Save(noisy, clip);
  const uint32_t per_frame[] = {150, 600, 2400};
  size_t previous = 0;
  for (uint32_t bytes : per_frame) {
    const std::string out = dir_ + "/rate" + std::to_string(bytes) + ".zlm";
    ASSERT_EQ(Zelmconv("--bytes-per-frame " + std::to_string(bytes) + " " + noisy + " " + out).status, 0);
    const size_t size = Bytes(out).size();
    // The allowed ranges overlap (up to 4000 bytes at 150 per frame, from 3600 at 600), so they
    // alone would not prove that a higher rate gives a larger file.
    EXPECT_GT(size, previous) << bytes;
    // Twice the budget plus a fixed 400 bytes, which weighs most at the lowest rate: 12 * 150 * 2
    // + 400 = 4000.
    EXPECT_LT(size, 12 * bytes * 2 + 400) << bytes;
    EXPECT_GT(size, 12 * bytes / 2) << bytes;
    previous = size;
  }
  // Without a rate: about a bit per pixel.
  const std::string out = dir_ + "/default.zlm";
  // One bit per pixel over twelve 96x64 frames is 9216 bytes; the check below accepts anything
  // above half of that.
  ASSERT_EQ(Zelmconv(noisy + " " + out).status, 0);
  EXPECT_GT(Bytes(out).size(), 12u * 96 * 64 / 8 / 2);
}

TEST_F(ZelmconvRun, FlagsFollowTheOptionsAndThreadsChangeNothing) {
  const std::string one = dir_ + "/one.zlm", two = dir_ + "/two.zlm";
  // The same clip serves as picture and as alpha, so the two sources agree in size and length.
  ASSERT_EQ(Zelmconv("--threads 1 --grey --scale 3 --alpha " + clip_ + " " + clip_ + " " + one).status, 0);
  ASSERT_EQ(Zelmconv("--threads 2 --grey --scale 3 --alpha " + clip_ + " " + clip_ + " " + two).status, 0);
  const auto a = Bytes(one);
  // Whole files are compared: the thread count must not alter a single byte of the output.
  EXPECT_EQ(a, Bytes(two));
  // The flags word is at byte 36, with the scale number starting at bit 28. The shift binds
  // tighter than the joins, so 3 is moved first and the grey and alpha flags are added to it.
  EXPECT_EQ(zelm::LoadLe32(&a[36]), 3u << 28 | zelm::kVideoGrey | zelm::kVideoAlpha);
}

TEST_F(ZelmconvRun, BrokenInputsLeaveNoFile) {
  auto clip = Clip(16, 8, 3);
  // The short clip loses the last five bytes of its final V plane. Like the bad marker, this comes
  // after a good first frame, so an error at that point must still clean up.
  std::vector<uint8_t> bad_magic = clip, bad_marker = clip, short_frame(clip.begin(), clip.end() - 5);
  bad_magic[3] = 'X';
  // The header is 46 bytes long, so a search from 80 passes the first marker at 46 and finds the
  // second at 244 (46 + 198 bytes of frame).
  const size_t second = std::string(clip.begin(), clip.end()).find("FRAME", 80);
  bad_marker[second + 2] = 'x';
  for (const auto &[name, bytes] : std::vector<std::pair<std::string, std::vector<uint8_t>>>{
           {"magic", bad_magic}, {"marker", bad_marker}, {"short", short_frame}}) {
    const std::string in = dir_ + "/" + name + ".y4m", out = dir_ + "/" + name + ".zlm";
    Save(in, bytes);
    const Outcome o = Zelmconv(in + " " + out);
    EXPECT_NE(o.status, 0) << name;
    // The message must name the input file, and the line count below holds it to a single line.
    EXPECT_NE(o.errors.find(in), std::string::npos) << o.errors;
    EXPECT_EQ(std::count(o.errors.begin(), o.errors.end(), '\n'), 1) << o.errors;
    EXPECT_FALSE(Exists(out)) << name;
    EXPECT_FALSE(Exists(out + ".tmp")) << name;
  }
}

TEST_F(ZelmconvRun, AFileSizeLimitIsAnOrdinaryFailure) {
  const std::string out = dir_ + "/limited.zlm";
  // An unlimited run measures the finished size. Half of that as the limit makes sure that the
  // second run cannot complete its file.
  ASSERT_EQ(Zelmconv(clip_ + " " + out).status, 0);
  const size_t whole = Bytes(out).size();
  // The full-size result must go first, or the final check would find this file and not one left
  // by the limited run.
  std::remove(out.c_str());
  const orv::test::LimitedRun run = orv::test::RunWithFileLimit(std::string(ZELMCONV_PROGRAM) + " " + clip_ + " " + out,
                                                                whole / 2, dir_ + "/errors");
  // On POSIX systems a write past the file size limit raises SIGXFSZ, which ends a process by
  // default. The program has to turn this into a normal exit with status 1.
  EXPECT_TRUE(run.exited) << "ended by signal " << run.status;
  EXPECT_EQ(run.status, 1) << run.errors;
  EXPECT_EQ(run.errors.rfind("zelmconv: ", 0), 0u) << run.errors;
  EXPECT_EQ(std::count(run.errors.begin(), run.errors.end(), '\n'), 1) << run.errors;
  EXPECT_FALSE(Exists(out));
  EXPECT_FALSE(Exists(out + ".tmp"));
}

TEST_F(ZelmconvRun, HelpAndBadOptions) {
  EXPECT_EQ(Zelmconv("--help").status, 0);
  // Status 2 stands for a command line that cannot be used, such as this option or the missing
  // output name below; failures while converting give 1.
  EXPECT_EQ(Zelmconv("--batch 1 " + clip_ + " x.zlm").status, 2);
  EXPECT_EQ(Zelmconv(clip_).status, 2);
}

}  // namespace
