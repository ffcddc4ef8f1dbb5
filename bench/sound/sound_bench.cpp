// Audio decoding cost per movie second for each track coding: every chunk of a
// ten-second movie decoded into its ring through VexDecodeFrame (no target, so no
// video work), the sound taken by a back end that only counts. Bytes per second are
// bytes of PCM produced; "movie_s_per_s" is movie seconds decoded per second.
#include <benchmark/benchmark.h>

#include <array>
#include <vector>

#include "sound_chunks.h"
#include "vex/decoder/sound_backend.h"
#include "vexor.h"

namespace {

using namespace vexor::testing;

constexpr uint32_t kFrames = 150;  // ten seconds at 15 frames a second

// Takes every pending byte at once; never behind, so no frame waits or is late.
class SinkBackEnd final : public vexor::SoundBackEnd {
 public:
  bool Open(vexor::SoundTrack &t, uint32_t) override {
    track_ = &t;
    return true;
  }
  uint64_t PlayedPosition(vexor::SoundTrack &) override { return 0; }
  void Reset(vexor::SoundTrack &t) override { vexor::DropPending(t); }
  void Close(vexor::SoundTrack &) override { track_ = nullptr; }
  void Service() override {
    if (track_) while (vexor::TakePending(*track_, sink_)) {}
  }
  void Pause(vexor::SoundTrack &t) override { vexor::DropPending(t); }
  bool Resume(vexor::SoundTrack &) override { return true; }

 private:
  vexor::SoundTrack *track_ = nullptr;
  std::array<uint8_t, 1 << 16> sink_{};
};

void DecodeTrack(benchmark::State &state, TrackFormat f) {
  SoundMovie sm = MakeSoundMovie(f, kFrames, -6667, 0);
  std::vector<uint8_t> bytes = WriteMovie(sm.movie);
  SinkBackEnd sink;
  vexor::SetDefaultSoundBackEnd(&sink);
  Vex *vex = VexOpen(reinterpret_cast<const char *>(bytes.data()), VEX_OPEN_MEMORY | VEX_OPEN_TRACK(0), -1);
  if (!vex || !(vex->OpenFlags & VEX_OPEN_TRACK(0))) {
    state.SkipWithError("track did not open");
    return;
  }
  for (auto _ : state) {
    for (uint32_t i = 0; i < kFrames; ++i) {
      VexDecodeFrame(vex);
      sink.Service();
      VexAdvance(vex);
    }
  }
  VexClose(vex);
  vexor::SetDefaultSoundBackEnd(nullptr);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * sm.decoded.size()));
  state.counters["movie_s_per_s"] = benchmark::Counter(
      static_cast<double>(state.iterations()) * kFrames * 6667 / 100000.0, benchmark::Counter::kIsRate);
}

TrackFormat Format(bool stereo, bool wide, Coding c, uint32_t rate) {
  TrackFormat f;
  f.stereo = stereo;
  f.wide = wide;
  f.coding = c;
  f.rate = rate;
  return f;
}

BENCHMARK_CAPTURE(DecodeTrack, raw8_mono_22k, Format(false, false, Coding::kRaw, 22050));
BENCHMARK_CAPTURE(DecodeTrack, raw16_stereo_44k, Format(true, true, Coding::kRaw, 44100));
BENCHMARK_CAPTURE(DecodeTrack, dpcm8_mono_22k, Format(false, false, Coding::kDpcm, 22050));
BENCHMARK_CAPTURE(DecodeTrack, dpcm16_stereo_44k, Format(true, true, Coding::kDpcm, 44100));
BENCHMARK_CAPTURE(DecodeTrack, transform_mono_22k, Format(false, true, Coding::kTransform, 22050));
BENCHMARK_CAPTURE(DecodeTrack, transform_stereo_44k, Format(true, true, Coding::kTransform, 44100));

}  // namespace

BENCHMARK_MAIN();
