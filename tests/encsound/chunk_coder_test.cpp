// The chunk coder on its own: every coding and sample format read back with the
// independent reader, chunk framing, the lossy delta rule, and refusals.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "orvutil/output/sound_chunk_coder.h"
#include "sound_reader.h"
#include "support/media.h"

namespace encsound::testing {
namespace {

using orv::media::ChunkSizes;
using orv::media::SoundChunkCoder;
using orv::media::SoundCoding;
using orv::media::SoundFormat;

class SpanSource : public orv::media::SoundSource {
 public:
  explicit SpanSource(const std::vector<uint8_t> &pcm) : pcm_(pcm) {}
  uint32_t Read(std::span<uint8_t> out) override {
    const size_t n = std::min(out.size(), pcm_.size() - at_);
    std::memcpy(out.data(), pcm_.data() + at_, n);
    at_ += n;
    return static_cast<uint32_t>(n);
  }

 private:
  const std::vector<uint8_t> &pcm_;
  size_t at_ = 0;
};

struct Coded {
  std::vector<uint8_t> file;
  std::vector<ChunkSizes> sizes;
  uint32_t track_info = 0;
};

// Codes the sound in chunks of the requested sizes, one after another in one file;
// with `running`, each request is added to a running target and a chunk asks for
// what the chunks so far have not delivered of it.
Coded Code(const SoundFormat &f, SoundCoding coding, uint32_t quality, const std::vector<uint8_t> &pcm,
           const std::vector<uint32_t> &requests, bool running = false) {
  Coded c;
  std::string error;
  auto coder = SoundChunkCoder::Create(f, coding, quality, error);
  EXPECT_TRUE(coder) << error;
  if (!coder) return c;
  const std::string path = orv::test::TempDir() + "/chunks";
  ORVFile *out = ORVFileCreate(4096, path.c_str());
  coder->SetOutput(out);
  SpanSource source(pcm);
  uint64_t target = 0, given = 0;
  for (uint32_t r : requests) {
    target += r;
    ChunkSizes s;
    EXPECT_TRUE(coder->Put(source, running ? static_cast<uint32_t>(target - given) : r, s));
    given += s.decoded;
    c.sizes.push_back(s);
  }
  ORVFileClose(out);
  std::ifstream in(path, std::ios::binary);
  c.file.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  c.track_info = coder->TrackInfo();
  return c;
}

int Sample(const std::vector<uint8_t> &pcm, size_t i, uint32_t bits) {
  return bits == 8 ? pcm[i] : static_cast<int16_t>(pcm[2 * i] | pcm[2 * i + 1] << 8);
}

struct FormatCase {
  const char *name;
  SoundFormat format;
};

const FormatCase kFormats[] = {
    {"Mono8", {11025, 1, 8}}, {"Stereo8", {22050, 2, 8}}, {"Mono16", {16000, 1, 16}}, {"Stereo16", {44100, 2, 16}}};

class RawAndLossless : public ::testing::TestWithParam<FormatCase> {};

// Chunks of odd sizes, of one sample frame (no deltas, so no trees) and past the end
// of the sound come back byte for byte, framed as the reader expects.
TEST_P(RawAndLossless, ChunksDecodeToTheirSoundExactly) {
  const SoundFormat f = GetParam().format;
  const uint32_t fb = f.FrameBytes();
  const auto pcm = MakeSound(3000, f.channels, f.bits, f.rate, 1.0);
  const std::vector<uint32_t> requests{fb, 1001 * fb + fb - 1, 7 * fb, 0, 2000 * fb, 5000 * fb};
  for (SoundCoding coding : {SoundCoding::kRaw, SoundCoding::kDpcm}) {
    SCOPED_TRACE(coding == SoundCoding::kRaw ? "raw" : "dpcm");
    const Coded c = Code(f, coding, 0, pcm, requests);
    std::vector<uint8_t> decoded;
    size_t at = 0;
    uint64_t total = 0;
    for (size_t i = 0; i < requests.size(); ++i) {
      const ChunkSizes &s = c.sizes[i];
      const uint32_t want = static_cast<uint32_t>(
          std::min<uint64_t>(requests[i] - requests[i] % fb, pcm.size() - total));
      EXPECT_EQ(s.decoded, want) << "chunk " << i;
      total += s.decoded;
      if (s.decoded == 0) {
        EXPECT_EQ(s.chunk, 0u);
        continue;
      }
      ASSERT_LE(at + s.chunk, c.file.size());
      const uint8_t *chunk = c.file.data() + at;
      EXPECT_EQ(LoadLe32(chunk), s.chunk);
      if (coding == SoundCoding::kRaw) {
        EXPECT_EQ(s.chunk, s.decoded + 4);
        decoded.insert(decoded.end(), chunk + 4, chunk + s.chunk);
      } else {
        EXPECT_EQ(s.chunk % 4, 0u);
        EXPECT_EQ(LoadLe32(chunk + 4), s.decoded);
        const auto part = DecodeDpcm({chunk + 8, s.chunk - 8}, s.decoded);
        ASSERT_EQ(part.size(), s.decoded) << "chunk " << i;
        decoded.insert(decoded.end(), part.begin(), part.end());
      }
      at += s.chunk;
    }
    EXPECT_EQ(at, c.file.size());
    EXPECT_TRUE(decoded == pcm);
  }
}

INSTANTIATE_TEST_SUITE_P(Formats, RawAndLossless, ::testing::ValuesIn(kFormats),
                         [](const auto &info) { return std::string(info.param.name); });

class LossyDpcm : public ::testing::TestWithParam<FormatCase> {};

// Every sample stays within the quality's threshold of its source, also where loud
// sound is clipped at full scale, and higher qualities give smaller chunks.
TEST_P(LossyDpcm, KeepsEverySampleWithinTheThreshold) {
  const SoundFormat f = GetParam().format;
  const auto pcm = MakeSound(6000, f.channels, f.bits, f.rate, 1.3);
  size_t last_size = SIZE_MAX;
  for (uint32_t q : {0u, 45u, 99u}) {
    const auto rule = orv::media::DeltaRuleFor(q, f.bits);
    const Coded c = Code(f, SoundCoding::kDpcm, q, pcm, {static_cast<uint32_t>(pcm.size())});
    ASSERT_EQ(c.sizes.size(), 1u);
    const auto out = DecodeDpcm({c.file.data() + 8, c.file.size() - 8}, c.sizes[0].decoded);
    ASSERT_EQ(out.size(), pcm.size());
    const size_t samples = pcm.size() / (f.bits / 8);
    int worst = 0;
    for (size_t i = 0; i < samples; ++i) worst = std::max(worst, std::abs(Sample(out, i, f.bits) - Sample(pcm, i, f.bits)));
    EXPECT_LE(static_cast<uint32_t>(worst), rule.exactness_threshold) << "quality " << q;
    EXPECT_LT(c.file.size(), last_size) << "quality " << q;
    last_size = c.file.size();
  }
}

INSTANTIATE_TEST_SUITE_P(Formats, LossyDpcm, ::testing::ValuesIn(kFormats),
                         [](const auto &info) { return std::string(info.param.name); });

// A coarse delta whose sum carries past 255: the mono rule compares after the wrap
// and takes it, the 8-bit stereo rule compares the plain sum and codes the sample
// exactly. Quality 99: mask 0xE0, threshold 31; from 200 to 10 the exact delta is
// 66, the coarse 64, landing on 264, which wraps to 8.
TEST(LossyDpcm, EightBitStereoComparesTheUnwrappedSum) {
  const uint32_t q = 99;
  ASSERT_EQ(orv::media::DeltaRuleFor(q, 8).delta_mask, 0xE0u);
  ASSERT_EQ(orv::media::DeltaRuleFor(q, 8).exactness_threshold, 31u);
  struct Case {
    uint16_t channels;
    std::vector<uint8_t> pcm;
    size_t probe;      // index of the sample that reaches 10 from 200
    uint8_t expected;  // its decoded value
  } const cases[] = {
      {1, {200, 10}, 1, 8},
      {2, {200, 128, 10, 128}, 2, 10},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.channels);
    const SoundFormat f{11025, c.channels, 8};
    const Coded coded = Code(f, SoundCoding::kDpcm, q, c.pcm, {static_cast<uint32_t>(c.pcm.size())});
    ASSERT_EQ(coded.sizes.size(), 1u);
    const auto out = DecodeDpcm({coded.file.data() + 8, coded.file.size() - 8}, coded.sizes[0].decoded);
    ASSERT_EQ(out.size(), c.pcm.size());
    EXPECT_EQ(out[c.probe], c.expected);
  }
}

// Transform chunks hold whole codec frames adding up to their decoded count, never
// more than asked for, trailing the requests by less than a frame; the decoded
// sound follows the source within the codec's error.
TEST(TransformChunks, HoldWholeFramesAndDecodeCloseToTheSource) {
  for (const SoundFormat f : {SoundFormat{22050, 1, 16}, SoundFormat{44100, 2, 16}}) {
    SCOPED_TRACE(f.channels);
    const uint32_t fb = f.FrameBytes();
    const auto pcm = MakeSound(f.rate * 3, f.channels, 16, f.rate);
    std::vector<uint32_t> requests{f.rate * fb + 1470 * fb};
    while (requests.size() < 80) requests.push_back(1470 * fb / (f.channels * 2) + 8 * fb);
    requests.push_back(static_cast<uint32_t>(pcm.size()));  // the rest
    const Coded c = Code(f, SoundCoding::kTransform, 0, pcm, requests, true);
    TransformReader reader(f.rate, f.channels);
    std::vector<uint8_t> decoded;
    size_t at = 0;
    uint64_t asked = 0, given = 0;
    uint32_t step = 0;
    for (size_t i = 0; i < requests.size(); ++i) {
      asked += requests[i];
      const ChunkSizes &s = c.sizes[i];
      given += s.decoded;
      EXPECT_LE(given, asked) << "chunk " << i;
      if (i > 0 && asked <= pcm.size()) step = std::max<uint32_t>(step, static_cast<uint32_t>(asked - given));
      if (!s.decoded) continue;
      const uint8_t *chunk = c.file.data() + at;
      EXPECT_EQ(LoadLe32(chunk), s.chunk);
      EXPECT_EQ(s.chunk % 4, 0u);
      ASSERT_TRUE(reader.Chunk({chunk + 4, s.chunk - 4}, decoded)) << "chunk " << i;
      at += s.chunk;
    }
    EXPECT_EQ(at, c.file.size());
    EXPECT_GT(step, 0u);
    EXPECT_LT(step, 4096u * fb);  // less than one codec frame behind
    ASSERT_EQ(decoded.size(), pcm.size());
    double signal = 0, noise = 0;
    for (size_t i = 0; i < pcm.size() / 2; ++i) {
      const double s = Sample(pcm, i, 16), d = Sample(decoded, i, 16);
      signal += s * s;
      noise += (s - d) * (s - d);
    }
    EXPECT_GT(10 * std::log10(signal / noise), 12.0);
  }
}

TEST(ChunkCoder, TrackInfoAndRefusals) {
  std::string error;
  struct InfoCase {
    SoundFormat f;
    SoundCoding coding;
    uint32_t info;
  } const infos[] = {
      {{11025, 1, 8}, SoundCoding::kRaw, 0x40000000u | 11025},
      {{22050, 2, 16}, SoundCoding::kRaw, 0x70000000u | 22050},
      {{8000, 2, 8}, SoundCoding::kDpcm, 0xD0000000u | 8000},
      {{16000, 1, 16}, SoundCoding::kDpcm, 0xE0000000u | 16000},
      {{48000, 2, 16}, SoundCoding::kTransform, 0xF8000000u | 48000},
  };
  for (const InfoCase &c : infos) {
    auto coder = SoundChunkCoder::Create(c.f, c.coding, 0, error);
    ASSERT_TRUE(coder) << error;
    EXPECT_EQ(coder->TrackInfo(), c.info);
  }
  struct Refusal {
    SoundFormat f;
    SoundCoding coding;
    uint32_t quality;
    const char *part;
  } const refusals[] = {
      {{22050, 1, 8}, SoundCoding::kTransform, 0, "16-bit"},
      {{11025, 1, 16}, SoundCoding::kTransform, 0, "16000"},
      {{22050, 1, 24}, SoundCoding::kRaw, 0, "24-bit"},
      {{22050, 3, 16}, SoundCoding::kDpcm, 0, "3 channels"},
      {{0, 1, 16}, SoundCoding::kRaw, 0, "rate"},
      {{22050, 1, 16}, SoundCoding::kDpcm, 100, "quality"},
  };
  for (const Refusal &r : refusals) {
    error.clear();
    EXPECT_FALSE(SoundChunkCoder::Create(r.f, r.coding, r.quality, error));
    EXPECT_NE(error.find(r.part), std::string::npos) << error;
  }
}

}  // namespace
}  // namespace encsound::testing
