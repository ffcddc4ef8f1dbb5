// Frames through the whole encoder at real data rates: what a reader decodes is the
// encoder's own reconstruction bit for bit, the rate control meets its targets, and
// the thread count changes nothing.
#include <gtest/gtest.h>

#include "encoder_test_util.h"
#include "zelm/encoder/encoder_state.h"
#include "zelm/encoder/frame_budget.h"
#include "zelm/encoder/rate_control.h"

namespace zelm::encoder::testing {
namespace {

TEST(FrameCoding, ReadersDecodeTheEncodersReconstructionAtEveryRate) {
  // More frames declared than put, so that no call drains the window: each call past
  // the first writes exactly one frame.
  const uint32_t w = 120, h = 72, frames = 8, declared = 100;
  for (uint32_t target : {0u, 800u, 3000u}) {
    const std::string path = TempName("recon");
    ZelmMakeHandle *enc = ZelmMake(path.c_str(), static_cast<int32_t>(4 * w), w, h, declared, 4, 0, 15, 1, 0, nullptr,
                                   2, nullptr);
    ASSERT_NE(enc, nullptr);
    EncoderState &s = *BlockOf(enc)->state;
    std::vector<Planes> recon;
    for (uint32_t k = 0; k < frames; ++k) {
      const uint32_t done = enc->frames_done;
      ZelmMakePutVideo(enc, target, 4 * target + 100, 0, MovingFrame(w, h, k).pixels.data());
      if (enc->frames_done == done) continue;
      ASSERT_EQ(enc->frames_done, done + 1) << "one frame per call once the window is full";
      // After the swap the reference holds the frame just written.
      Planes p;
      for (uint32_t plane = 0; plane < 3; ++plane) {
        const uint8_t *r = s.reference[plane];
        std::vector<uint8_t> &out = plane == 0 ? p.y : plane == 1 ? p.cr : p.cb;
        out.assign(r, r + size_t{s.PlaneWidth(plane)} * s.PlaneHeight(plane));
      }
      recon.push_back(p);
    }
    const uint32_t written_before_close = enc->frames_done;
    ZelmMakeClose(enc, 0);
    Reader in(path);
    ASSERT_NE(in.r, nullptr);
    for (uint32_t k = 0; k < written_before_close; ++k) {
      CVDecodeFrame(in.r);
      const Planes got = Decoded(in.r, w, h);
      ASSERT_EQ(got.y, recon[k].y) << "target " << target << " frame " << k;
      ASSERT_EQ(got.cr, recon[k].cr) << "target " << target << " frame " << k;
      ASSERT_EQ(got.cb, recon[k].cb) << "target " << target << " frame " << k;
      CVNextFrame(in.r);
    }
    std::remove(path.c_str());
  }
}

// Over a clip the frames' records add up to the targets within 15% once the floor is
// below them (the tolerance the rate control is held to).
TEST(FrameCoding, RateControlMeetsTheTargetsOverAClip) {
  const uint32_t w = 160, h = 120, frames = 16;
  std::vector<Frame> clip;
  for (uint32_t k = 0; k < frames; ++k) clip.push_back(MovingFrame(w, h, k));
  for (uint32_t target : {1500u, 4000u}) {
    const std::string path = TempName("rate");
    Options o;
    o.target = target, o.maximum = 3 * target, o.batch = 4, o.key_interval = 8;
    Encode(path, clip, o);
    Reader in(path);
    ASSERT_NE(in.r, nullptr);
    const auto file = ReadAll(path);
    const uint64_t video = file.size();  // the whole file, header and index included
    const double per_frame = static_cast<double>(video) / frames;
    EXPECT_NEAR(per_frame, target, 0.15 * target) << "target " << target;
    RecordProperty("bytes_per_frame_at_" + std::to_string(target), std::to_string(per_frame));
    std::remove(path.c_str());
  }
}

// Each compression of the window measures its frames again: every frame against the
// frame before it in the window, the oldest against the last frame compressed, which is
// the reference planes (its own slot may already hold a newer frame).
TEST(FrameCoding, EachWindowCompressionMeasuresTheOldestAgainstTheReference) {
  const uint32_t w = 64, h = 48;
  const std::string path = TempName("complexity");
  ZelmMakeHandle *enc = ZelmMake(path.c_str(), static_cast<int32_t>(4 * w), w, h, 100, 0, 0, 15, 1, 0, nullptr, 3,
                                 nullptr);
  ASSERT_NE(enc, nullptr);
  EncoderState &s = *BlockOf(enc)->state;
  const Frame still = MovingFrame(w, h, 0), moved = MovingFrame(w, h, 5);
  // A still scene coded lossily, then a change: after the third frame the window holds
  // frames 1 (same source as frame 0) and 2.
  for (const Frame *f : {&still, &still, &moved}) ZelmMakePutVideo(enc, 150, 600, 0, f->pixels.data());
  ASSERT_EQ(enc->frames_done, 1u);
  ASSERT_EQ(s.window_count, 2u);
  BeginWindowCompression(s);
  auto views = [&](const std::array<uint8_t *, kPlaneCount> &planes) {
    std::vector<PlaneView> v;
    for (uint32_t p = 0; p < 3; ++p)
      v.push_back({planes[p], static_cast<int32_t>(s.PlaneWidth(p)), s.PlaneWidth(p), s.PlaneHeight(p)});
    return v;
  };
  const FrameSlot &oldest = s.window[s.window_first], &next = s.window[(s.window_first + 1) % s.batch];
  EXPECT_EQ(oldest.complexity, InterFrameComplexity(views(oldest.planes), views(s.reference)));
  EXPECT_GT(oldest.complexity, 0u) << "the reconstruction of the still frame is not the still frame";
  EXPECT_EQ(next.complexity, InterFrameComplexity(views(next.planes), views(oldest.planes)));
  ZelmMakeClose(enc, 1);
}

TEST(FrameCoding, LossyOutputDoesNotDependOnTheThreadCount) {
  std::vector<Frame> frames;
  for (uint32_t k = 0; k < 5; ++k) frames.push_back(MovingFrame(96, 64, k));
  Options o;
  o.target = 900, o.maximum = 3000;
  const uint32_t before = ZelmMakeSetMaxCPUs(1);
  const std::string one = TempName("lossy_one"), many = TempName("lossy_many");
  Encode(one, frames, o);
  ZelmMakeSetMaxCPUs(4);
  Encode(many, frames, o);
  ZelmMakeSetMaxCPUs(before);
  EXPECT_EQ(ReadAll(one), ReadAll(many));
  std::remove(one.c_str());
  std::remove(many.c_str());
}

}  // namespace
}  // namespace zelm::encoder::testing
