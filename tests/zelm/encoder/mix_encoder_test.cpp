// A movie made by the encoder, mixed: the reader shows the very same pictures, the
// kept track the same sound, and the new tracks the caller's samples.
#include <cmath>

#include "mix_fixture.h"
#include "zelmdec.h"

namespace zelm::testing {
namespace {

constexpr uint32_t kWidth = 48, kHeight = 32, kFrames = 12, kRate = 22050;

// Every frame's pixels as the reader converts them.
std::vector<std::vector<uint32_t>> Pictures(const std::string &path) {
  // An empty result means the reader could not open the file, so a caller has to check the count
  // before comparing two results.
  std::vector<std::vector<uint32_t>> pictures;
  CVReader *r = CVOpen(path.c_str(), CV_OPEN_FOREGROUND);
  if (!r) return pictures;
  for (uint32_t k = 0; k < r->frame_count; ++k) {
    std::vector<uint32_t> picture(size_t{r->width} * r->height);
    CVDecodeFrame(r);
    CVCopyToBuffer(r, picture.data(), static_cast<int32_t>(4 * r->width), r->height, 0, 0, 0);
    pictures.push_back(std::move(picture));
    CVNextFrame(r);
  }
  CVClose(r);
  return pictures;
}

TEST_F(MixTest, AnEncodedMovieKeepsItsPicturesAndKeptSoundAndTakesNewSound) {
  Tone made_with(kRate, 10), kept_twin(kRate, 10), replacement(kRate, 10), added(kRate, 10);
  // Inverted and halved, so the old sound cannot pass for the new one: had track 3 kept its tone
  // s, the error against -s/2 would be 1.5s, a ratio of about -9.5 dB where 15 is wanted.
  for (auto &s : replacement.pcm) s = static_cast<int16_t>(-s / 2);
  std::vector<ZelmTrackDesc> tracks{made_with.Descriptor(3), kept_twin.Descriptor(4)};
  ZelmMakeHandle *h = ZelmMake(input_.c_str(), 4 * kWidth, kWidth, kHeight, kFrames, 4, 0, 12, 1, 2, tracks.data(),
                               2, nullptr);
  ASSERT_NE(h, nullptr);
  std::vector<uint32_t> pixels(kWidth * kHeight);
  for (uint32_t k = 0; k < kFrames; ++k) {
    for (uint32_t i = 0; i < pixels.size(); ++i)
      pixels[i] = (i % kWidth * 5 + k * 9) | ((i / kWidth * 7) << 8) | (((i + 3 * k) & 0xFF) << 16);
    ZelmMakePutVideo(h, 3000, 6000, 0, pixels.data());
  }
  ASSERT_NE(ZelmMakeClose(h, 0), 0u);
  // The fixture's own movie is overwritten here, so original_ must follow, and only after the
  // close has finished the file.
  original_ = ReadBytes(input_);

  // Id 4 has no descriptor and is kept. The replaced track stays in place and the new one goes
  // last, hence positions 0, 1 and 2 below.
  ASSERT_NE(Mix({replacement.Descriptor(3), added.Descriptor(9)}), 0u);
  const Parsed in = Parse(original_), out = Parse(ReadBytes(output_));
  ASSERT_TRUE(out.ok);
  EXPECT_EQ(out.tracks.id, (std::vector<uint32_t>{3, 4, 9}));
  EXPECT_EQ(out.video, in.video);
  const auto before = Pictures(input_);
  // Without this check, two failed opens would compare as equal.
  ASSERT_EQ(before.size(), kFrames);
  EXPECT_EQ(Pictures(output_), before);
  // Kept packets are copied, so the samples match exactly; newly coded sound is lossy and only has
  // to come close.
  EXPECT_EQ(DecodeTrack(output_, 1), DecodeTrack(input_, 1));
  EXPECT_GT(SnrDb(replacement.pcm, DecodeTrack(output_, 0)), 15.0);
  EXPECT_GT(SnrDb(added.pcm, DecodeTrack(output_, 2)), 15.0);
}

}  // namespace
}  // namespace zelm::testing
