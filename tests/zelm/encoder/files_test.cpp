// The encoder's file: playable after every flush (also from another thread while frames
// are written), discard and failures that leave the old output alone, audio tracks
// that cover the movie, memory through the caller's hooks.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <fstream>
#include <thread>

#include "encoder_test_util.h"
#include "zelm/format/frame_record.h"

namespace zelm::encoder::testing {
namespace {

// Follows the movie file on disk: while it grows under its temporary name, when it is closed or
// discarded, and when a step fails. Output goes to the path plus ".tmp" and takes the final name
// only on a successful close, so several tests put old text at the path and check whether it
// survives. The handle's fields are read before ZelmMakeClose, never after. Tests that change
// process-wide state, such as the file-size limit, the memory hooks or g_messages, put it back
// before they end.
void WriteText(const std::string &path, const std::string &text) { std::ofstream(path, std::ios::binary) << text; }
std::string ReadText(const std::string &path) {
  const auto bytes = ReadAll(path);
  return {bytes.begin(), bytes.end()};
}

TEST(EncoderFile, EveryFlushLeavesAPlayableFile) {
  const std::string path = TempName("growing");
  std::vector<Frame> frames;
  for (uint32_t k = 0; k < 6; ++k) frames.push_back(NoiseFrame(24, 16, 40 + k));
  ZelmMakeHandle *h = ZelmMake(path.c_str(), 96, 24, 16, 6, 0, 0, 10, 1, 0, nullptr, 2, nullptr);
  ASSERT_NE(h, nullptr);
  for (uint32_t k = 0; k < 6; ++k) {
    ZelmMakePutVideo(h, kLossless, kLossless, 0, frames[k].pixels.data());
    ASSERT_EQ(ZelmMakeFlush(h), 1);
    // Opens the temporary file while the encoder still has it open, just as a player would find it
    // after the flush.
    Reader in(path + ".tmp");
    // The window holds two frames, so the first flush finds no finished frame and the reader must
    // refuse the file.
    if (h->frames_done == 0) {
      EXPECT_EQ(in.r, nullptr) << "no frame yet";
      continue;
    }
    ASSERT_NE(in.r, nullptr) << CVLastError();
    EXPECT_EQ(in.r->frame_count, h->frames_done);
    // CVGoto counts frames from 1: with 4 frames done it goes to frame 4, which is frames[3] here.
    CVGoto(in.r, h->frames_done);
    CVDecodeFrame(in.r);
    EXPECT_TRUE(Within(Decoded(in.r, 24, 16).y, Converted(frames[h->frames_done - 1]).y, h->frames_done > 1 ? 2 : 0));
  }
  ZelmMakeClose(h, 0);
  std::remove(path.c_str());
}

TEST(EncoderFile, FlushFromAnotherThreadWhileFramesAreWritten) {
  const std::string path = TempName("threaded");
  const uint32_t count = 12;
  std::vector<Frame> frames;
  for (uint32_t k = 0; k < count; ++k) frames.push_back(NoiseFrame(64, 48, k));
  // The source delivers no bytes, so the encoder fills in silence. The track is there so that
  // audio packets are also written while the other thread flushes.
  std::vector<ZelmTrackDesc> tracks{{1, 11025, 16, 1, 0, nullptr, [](void *, void *, void *, uint32_t) { return 0u; }}};
  ZelmMakeHandle *h =
      ZelmMake(path.c_str(), 256, 64, 48, count, 0, 0, 25, 1, 1, tracks.data(), 3, nullptr);
  ASSERT_NE(h, nullptr);
  std::atomic<bool> done{false};
  std::atomic<uint32_t> flushed{0};
  // The thread uses `h` and both atomics by reference, so it has to be joined before the handle is
  // closed.
  std::thread flusher([&] {
    // Each flush commits the file to disk: a few dozen overlap the frames well enough.
    for (int tries = 0; tries < 30 && !done.load(); ++tries) flushed += static_cast<uint32_t>(ZelmMakeFlush(h));
  });
  for (const Frame &f : frames) ZelmMakePutVideo(h, kLossless, kLossless, 0, f.pixels.data());
  done = true;
  flusher.join();
  // At least one flush must have succeeded, or the test would pass without any overlap.
  EXPECT_GT(flushed.load(), 0u);
  EXPECT_EQ(h->error, 0);
  ZelmMakeClose(h, 0);
  Reader in(path);
  ASSERT_NE(in.r, nullptr) << CVLastError();
  ASSERT_EQ(in.r->frame_count, count);
  for (uint32_t k = 0; k < count; ++k) {
    CVDecodeFrame(in.r);
    ASSERT_TRUE(Within(Decoded(in.r, 64, 48).y, Converted(frames[k]).y, k ? 2 : 0)) << k;
    CVNextFrame(in.r);
  }
  std::remove(path.c_str());
}

TEST(EncoderFile, DiscardKeepsTheOldOutput) {
  const std::string path = TempName("discard");
  WriteText(path, "the old movie");
  const Frame f = NoiseFrame(8, 8, 1);
  ZelmMakeHandle *h = ZelmMake(path.c_str(), 32, 8, 8, 3, 0, 0, 10, 1, 0, nullptr, 2, nullptr);
  ASSERT_NE(h, nullptr);
  for (int k = 0; k < 3; ++k) ZelmMakePutVideo(h, kLossless, kLossless, 0, f.pixels.data());
  // Even a discarded movie returns a size above 0; only the file is dropped.
  EXPECT_GT(ZelmMakeClose(h, 1), 0u);
  EXPECT_EQ(ReadText(path), "the old movie");
  EXPECT_FALSE(Exists(path + ".tmp"));
  // Without discard the new movie replaces it.
  Encode(path, {f});
  EXPECT_EQ(ReadText(path).substr(0, 4), "ZLMi");
  std::remove(path.c_str());
}

TEST(EncoderFile, FailuresAreReportedWithTheirTexts) {
  Messages m;
  g_messages = &m;
  // A temporary file in a folder that does not exist.
  const std::string nowhere = ::testing::TempDir() + "no/such/folder/movie.zlm";
  EXPECT_EQ(ZelmMake(nowhere.c_str(), 32, 8, 8, 1, 0, 0, 10, 1, 0, nullptr, 2, Record), nullptr);
  ASSERT_EQ(m.seen.size(), 1u);
  EXPECT_EQ(m.seen[0].first, 2);
  // rfind with position 0 tests for a prefix, so the list of reasons after it may change freely.
  EXPECT_EQ(m.seen[0].second.rfind("Couldn't create temporary file.\n\nSome possible reasons", 0), 0u);
  // An output name that cannot be replaced: the new movie stays under the temporary name.
  m.seen.clear();
  const std::string folder = TempName("folder");
  ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
  // The file inside keeps the folder from being removed as an empty directory, so the output name
  // stays blocked.
  WriteText(folder + "/inside", "x");
  Encode(folder, {NoiseFrame(8, 8, 3)});
  ASSERT_EQ(m.seen.back().first, 2);
  EXPECT_EQ(m.seen.back().second, "Zelm couldn't overwrite, '" + folder + "', so the new Zelm file is called: '" +
                                      folder + ".tmp'.");
  EXPECT_EQ(ReadText(folder + ".tmp").substr(0, 4), "ZLMi");
  g_messages = nullptr;
  // The folder must be emptied first, since rmdir refuses a directory that still has entries.
  std::remove((folder + "/inside").c_str());
  ::rmdir(folder.c_str());
  std::remove((folder + ".tmp").c_str());
}

TEST(EncoderFile, AFullDiskSetsTheErrorFlagAndTheOldOutputSurvives) {
  const std::string path = TempName("full");
  WriteText(path, "the old movie");
  // A file-size limit stands in for a full disk: writes past it come up short.
  signal(SIGXFSZ, SIG_IGN);
  rlimit saved{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
  rlimit small = saved;
  // Only the soft limit is lowered, so it can be raised again without special rights. Eight noise
  // frames of 160 x 120 hold 153600 luma samples, so their lossless coding runs past 100000 bytes.
  // The signal is ignored above because by default it would end the process instead of letting the
  // write fail.
  small.rlim_cur = 100000;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  std::vector<Frame> frames;
  for (uint32_t k = 0; k < 8; ++k) frames.push_back(NoiseFrame(160, 120, k));
  ZelmMakeHandle *h = ZelmMake(path.c_str(), 640, 160, 120, 8, 0, 0, 10, 1, 0, nullptr, 2, nullptr);
  ASSERT_NE(h, nullptr);
  for (const Frame &f : frames) ZelmMakePutVideo(h, kLossless, kLossless, 0, f.pixels.data());
  EXPECT_EQ(h->error, 1);
  EXPECT_EQ(ZelmMakeClose(h, 0), 0u);  // a failed movie has no size
  // The limit applies to the whole process, so it is lifted before other tests need to write
  // files.
  setrlimit(RLIMIT_FSIZE, &saved);
  EXPECT_EQ(ReadText(path), "the old movie");
  EXPECT_FALSE(Exists(path + ".tmp"));
  std::remove(path.c_str());
}

TEST(EncoderFile, ASilentSourceGivesASilentTrackThatCoversTheMovie) {
  const std::string path = TempName("silent");
  std::vector<ZelmTrackDesc> tracks{{9, 22050, 16, 2, 0, nullptr, [](void *, void *, void *, uint32_t) { return 0u; }}};
  Options o;
  o.tracks = tracks;
  o.rate_num = 10;
  // Twenty frames at 10 per second last 2 seconds. Stereo 16-bit sound at 22050 Hz takes 88200
  // bytes a second, so the track must come to 176400 bytes.
  std::vector<Frame> frames(20, NoiseFrame(8, 8, 4));
  Encode(path, frames, o);
  Reader in(path);
  ASSERT_NE(in.r, nullptr) << CVLastError();
  EXPECT_EQ(CVTrackFormat(in.r, 0), 22050u | kTrackTransform | kTrackStereo | kTrack16Bit);
  EXPECT_EQ(CVTrackId(in.r, 0), 9u);
  CVTrack *t = CVTrackOpen(in.r, 0);
  ASSERT_NE(t, nullptr);
  // buffer_size is in bytes, so half of it is the number of samples, with 8 more to spare.
  std::vector<int16_t> pcm(t->buffer_size / 2 + 8);
  uint64_t total = 0;
  for (uint32_t k = 0; k < 20; ++k) {
    const uint32_t bytes = CVTrackDecode(t, pcm.data());
    // Each call decodes the packet of the current frame. The first packets carry a lead, so late
    // frames may add 0 bytes, and only the sum is fixed.
    total += bytes;
    for (uint32_t i = 0; i < bytes / 2; ++i) ASSERT_EQ(pcm[i], 0) << k;
    CVNextFrame(in.r);
  }
  // The track goes before its reader, which `in` closes when the test ends.
  CVTrackClose(t);
  EXPECT_EQ(total, 88200u * 2) << "two seconds of stereo";
  std::remove(path.c_str());
}

struct HookCounts {
  std::atomic<uint32_t> given{0}, freed{0};
  std::atomic<uint32_t> fail_above{UINT32_MAX};  // sizes above this fail
};
// Global because the hooks are plain functions with no argument that could carry the counts.
HookCounts g_hooks;
void *HookAlloc(uint32_t size) {
  // A refused request is not counted as given, since no matching free will follow.
  if (size > g_hooks.fail_above) return ORV_ALLOC_FAILED;
  ++g_hooks.given;
  return std::malloc(size);
}
void HookFree(void *p) {
  ++g_hooks.freed;
  std::free(p);
}

TEST(EncoderMemory, EverythingComesFromTheHooksAndGoesBack) {
  const std::string path = TempName("hooks");
  // The hooks stay in place for the whole encode, so each block is freed by the partner of the
  // function that gave it.
  ORVSetMemory(HookAlloc, HookFree);
  std::vector<ZelmTrackDesc> tracks{{1, 8000, 16, 1, 0, nullptr, [](void *, void *, void *, uint32_t) { return 0u; }}};
  Options o;
  o.tracks = tracks;
  Encode(path, {NoiseFrame(40, 24, 1), NoiseFrame(40, 24, 2), NoiseFrame(40, 24, 3)}, o);
  // Copies are taken now because the failing attempt below adds to the same counters.
  const uint32_t given = g_hooks.given, freed = g_hooks.freed;
  EXPECT_GT(given, 0u);
  EXPECT_EQ(given, freed) << "every block goes back";

  Messages m;
  g_messages = &m;
  // The file opens (its buffer is small), the encoder's one block does not.
  g_hooks.fail_above = 1 << 20;
  EXPECT_EQ(ZelmMake(path.c_str(), 2560, 640, 480, 1, 0, 0, 10, 1, 0, nullptr, 64, Record), nullptr);
  g_hooks.fail_above = UINT32_MAX;
  // The default memory functions return before the assertions, so a failed one cannot leave the
  // hooks installed for later tests.
  ORVSetMemory(nullptr, nullptr);
  g_messages = nullptr;
  ASSERT_FALSE(m.seen.empty());
  EXPECT_EQ(m.seen.back(), std::make_pair(2, std::string("Out of memory!")));
  // The temporary file already existed when the memory ran out, so ZelmMake has to remove it
  // before returning null.
  EXPECT_FALSE(Exists(path + ".tmp"));
  std::remove(path.c_str());
}

}  // namespace
}  // namespace zelm::encoder::testing
