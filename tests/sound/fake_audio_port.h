// Audio devices for back-end tests, played by the manual clock: a device takes one
// chunk of sound at the start of each chunk period (running ahead of what is heard by
// up to a chunk, as real devices do) and keeps everything it played.
#pragma once

#include <algorithm>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <set>
#include <vector>

#include "platform/clock.h"
#include "player/sound/audio_port.h"

namespace orv::player::sound::testing {

// Imitates queue and pull audio devices without a thread: a shared base turns elapsed clock time
// into calls of the virtual Take, which fills a chunk from a byte queue or from the pull callback.
// Each device enters the port's live set when built and hands its recording to closed_output when
// destroyed, so the port must outlive its devices. Tests move the clock, then call AdvanceAll for
// the devices or Tick for the timer callback.
class FakePort;

class FakeDevice {
 public:
  FakeDevice(FakePort &port, const AudioFormat &f);
  virtual ~FakeDevice();
  // Takes the chunks due by now.
  void Advance() {
    if (!playing_) return;
    const uint64_t now = platform::MonotonicNanos();
    const uint64_t bps = uint64_t{format_.rate} * format_.frame_bytes();
    // Compares in bytes times nanoseconds, so no division rounds the due time. At 22050 Hz, 16-bit
    // stereo, a chunk is 880 bytes and a second 88200: the first chunk is due at 0 ms, the second
    // at about 9.98 ms.
    while (taken_chunks_ * chunk_ * 1000000000ull <= (now - start_) * bps) {
      // Starts as silence, so whatever Take leaves unfilled is still recorded as time that passed.
      std::vector<uint8_t> piece(chunk_, format_.bits == 16 ? 0 : 0x80);
      Take(piece);
      played.insert(played.end(), piece.begin(), piece.end());
      ++taken_chunks_;
    }
  }
  void Start() {
    // Queue calls this for each piece it gets; restarting the clock then would shift the later
    // chunks.
    if (playing_) return;
    playing_ = true;
    start_ = platform::MonotonicNanos();
    taken_chunks_ = 0;
  }
  void Stop() { playing_ = false; }

  AudioFormat format_;
  uint32_t chunk_;
  std::vector<uint8_t> played;

 protected:
  virtual void Take(std::vector<uint8_t> &piece) = 0;
  FakePort &port_;

 private:
  bool playing_ = false;
  uint64_t start_ = 0;
  uint64_t taken_chunks_ = 0;
};

class FakePort final : public AudioPort {
 public:
  std::unique_ptr<QueueDevice> OpenQueue(const AudioFormat &f, int *error) override;
  std::unique_ptr<PullDevice> OpenPull(const AudioFormat &f, PullFunction pull, int *error) override;
  bool StartTimer(uint32_t period_ms, std::function<void()> tick) override {
    timer_period = period_ms;
    tick_ = std::move(tick);
    ++timer_starts;
    return true;
  }
  void StopTimer() override {
    tick_ = nullptr;
    ++timer_stops;
  }
  void AdvanceAll() {
    for (FakeDevice *d : live) d->Advance();
  }
  void Tick() {
    if (tick_) tick_();
  }

  std::set<FakeDevice *> live;
  std::vector<std::vector<uint8_t>> closed_output;  // what closed devices played
  std::vector<AudioFormat> opens;
  bool refuse = false;
  bool never_drain = false;      // queue devices take nothing
  bool tick_inside_lock = false; // the timer fires while a service pass holds a device
  uint32_t timer_period = 0;
  int timer_starts = 0;
  int timer_stops = 0;

 private:
  std::function<void()> tick_;
};

inline FakeDevice::FakeDevice(FakePort &port, const AudioFormat &f) : format_(f), port_(port) {
  // The minimum of one sample frame keeps the chunk above zero at rates below 100 Hz; with a zero
  // chunk the loop in Advance would not end.
  chunk_ = std::max<uint32_t>(f.rate / 100, 1) * f.frame_bytes();  // 10 ms
  port_.live.insert(this);
}
inline FakeDevice::~FakeDevice() {
  port_.live.erase(this);
  // Holds only chunks already taken: time since the last Advance adds nothing, as the derived Take
  // is gone by now.
  port_.closed_output.push_back(played);
}

class FakeQueue final : public FakeDevice, public QueueDevice {
 public:
  using FakeDevice::FakeDevice;
  bool Queue(std::span<const uint8_t> bytes) override {
    // Chunks already due must drain the old bytes first, or the new ones would fill time that
    // passed before they came.
    Advance();
    queue_.insert(queue_.end(), bytes.begin(), bytes.end());
    Start();
    return true;
  }
  uint32_t QueuedBytes() override {
    Advance();
    return static_cast<uint32_t>(queue_.size());
  }
  void Clear() override { queue_.clear(); }
  uint32_t chunk_bytes() const override { return chunk_; }

 private:
  void Take(std::vector<uint8_t> &piece) override {
    // The chunk is still recorded, as silence, while the queued bytes stay.
    if (port_.never_drain) return;
    size_t n = std::min(piece.size(), queue_.size());
    std::copy(queue_.begin(), queue_.begin() + static_cast<std::ptrdiff_t>(n), piece.begin());
    queue_.erase(queue_.begin(), queue_.begin() + static_cast<std::ptrdiff_t>(n));
  }
  std::deque<uint8_t> queue_;
};

class FakePull final : public FakeDevice, public PullDevice {
 public:
  FakePull(FakePort &port, const AudioFormat &f, PullFunction pull) : FakeDevice(port, f), pull_(std::move(pull)) {}
  void Play(bool on) override { on ? Start() : Stop(); }
  void Lock() override {
    if (port_.tick_inside_lock) port_.Tick();
  }
  void Unlock() override {}
  uint32_t chunk_bytes() const override { return chunk_; }

 private:
  void Take(std::vector<uint8_t> &piece) override { pull_(piece); }
  PullFunction pull_;
};

inline std::unique_ptr<QueueDevice> FakePort::OpenQueue(const AudioFormat &f, int *error) {
  *error = refuse ? 1 : 0;
  if (refuse) return nullptr;
  opens.push_back(f);
  return std::make_unique<FakeQueue>(*this, f);
}

inline std::unique_ptr<PullDevice> FakePort::OpenPull(const AudioFormat &f, PullFunction pull, int *error) {
  *error = refuse ? 1 : 0;
  if (refuse) return nullptr;
  opens.push_back(f);
  return std::make_unique<FakePull>(*this, f, std::move(pull));
}

}  // namespace orv::player::sound::testing
