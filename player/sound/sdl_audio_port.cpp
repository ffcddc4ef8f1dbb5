// SDL audio devices and the SDL timer behind the sound back ends.
#include <SDL.h>

#include <algorithm>
#include <mutex>

#include "player/sound/audio_port.h"
#include "player/sound/sound_texts.h"

namespace orv::player::sound {
namespace {

// Starts SDL's audio and timer subsystems once; false when they cannot start.
bool StartAudio() {
  // The first call's result is kept: after a failure each later call returns false without trying
  // again.
  static std::once_flag once;
  static bool ok = false;
  std::call_once(once, [] { ok = SDL_InitSubSystem(SDL_INIT_AUDIO | SDL_INIT_TIMER) == 0; });
  return ok;
}

// About kDeviceChunkMillis of samples, a power of two.
Uint16 ChunkSamples(uint32_t rate) {
  // Works in sample frames and rounds down: 22050 Hz wants 220 and gets 128, since 256 would be
  // too many. The result stays within 64 to 8192, so it fits Uint16.
  uint32_t want = std::max<uint32_t>(rate * kDeviceChunkMillis / 1000, 64);
  uint32_t n = 64;
  while (n * 2 <= want && n < 8192) n *= 2;
  return static_cast<Uint16>(n);
}

SDL_AudioSpec SpecFor(const AudioFormat &f) {
  SDL_AudioSpec s{};
  s.freq = static_cast<int>(f.rate);
  // Any width other than 16 is opened as unsigned 8-bit.
  s.format = f.bits == 16 ? AUDIO_S16LSB : AUDIO_U8;
  s.channels = static_cast<Uint8>(f.channels);
  s.samples = ChunkSamples(f.rate);
  return s;
}

class SdlQueueDevice final : public QueueDevice {
 public:
  // SDL opens a device paused; without this call queued bytes would never drain and the back end's
  // priming would time out.
  SdlQueueDevice(SDL_AudioDeviceID id, uint32_t chunk) : id_(id), chunk_(chunk) { SDL_PauseAudioDevice(id_, 0); }
  ~SdlQueueDevice() override { SDL_CloseAudioDevice(id_); }
  bool Queue(std::span<const uint8_t> bytes) override {
    return SDL_QueueAudio(id_, bytes.data(), static_cast<Uint32>(bytes.size())) == 0;
  }
  uint32_t QueuedBytes() override { return SDL_GetQueuedAudioSize(id_); }
  void Clear() override { SDL_ClearQueuedAudio(id_); }
  uint32_t chunk_bytes() const override { return chunk_; }

 private:
  SDL_AudioDeviceID id_;
  uint32_t chunk_;
};

// SDL keeps this object's address as the callback's user data, so the object must stay where it is
// while the device is open.
class SdlPullDevice final : public PullDevice {
 public:
  explicit SdlPullDevice(PullFunction pull) : pull_(std::move(pull)) {}
  // The id is still 0 when Open failed. Closing ends the callbacks, so pull_ is not called once
  // the members go.
  ~SdlPullDevice() override {
    if (id_) SDL_CloseAudioDevice(id_);
  }
  bool Open(const AudioFormat &f, int *error) {
    SDL_AudioSpec want = SpecFor(f), have{};
    want.callback = &SdlPullDevice::Callback;
    want.userdata = this;
    // With no changes allowed, SDL converts to the asked format itself, so the caller's byte rates
    // hold whatever the hardware runs at. The device stays paused until Play(true).
    id_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (!id_) {
      *error = 1;
      return false;
    }
    // Bytes of one callback buffer in the asked format, silence and conversion already worked out
    // by SDL.
    chunk_ = have.size;
    return true;
  }
  void Play(bool on) override { SDL_PauseAudioDevice(id_, on ? 0 : 1); }
  void Lock() override { SDL_LockAudioDevice(id_); }
  void Unlock() override { SDL_UnlockAudioDevice(id_); }
  uint32_t chunk_bytes() const override { return chunk_; }

 private:
  static void SDLCALL Callback(void *self, Uint8 *stream, int len) {
    static_cast<SdlPullDevice *>(self)->pull_({stream, static_cast<size_t>(len)});
  }
  PullFunction pull_;
  SDL_AudioDeviceID id_ = 0;
  uint32_t chunk_ = 0;
};

class SdlAudioPort final : public AudioPort {
 public:
  ~SdlAudioPort() override { StopTimer(); }
  // Leaving the callback null in the spec is what puts SDL in queueing mode. The error is 2 when
  // the subsystems cannot start, 1 when the device cannot be opened.
  std::unique_ptr<QueueDevice> OpenQueue(const AudioFormat &f, int *error) override {
    *error = 0;
    if (!StartAudio()) {
      *error = 2;
      return nullptr;
    }
    SDL_AudioSpec want = SpecFor(f), have{};
    SDL_AudioDeviceID id = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (!id) {
      *error = 1;
      return nullptr;
    }
    return std::make_unique<SdlQueueDevice>(id, have.size);
  }
  std::unique_ptr<PullDevice> OpenPull(const AudioFormat &f, PullFunction pull, int *error) override {
    *error = 0;
    if (!StartAudio()) {
      *error = 2;
      return nullptr;
    }
    auto d = std::make_unique<SdlPullDevice>(std::move(pull));
    if (!d->Open(f, error)) return nullptr;
    return d;
  }
  // The port has one timer: a second start replaces the first. The tick and period are stored
  // before SDL_AddTimer because the callback reads them from its own thread.
  bool StartTimer(uint32_t period_ms, std::function<void()> tick) override {
    StopTimer();
    if (!StartAudio()) return false;
    tick_ = std::move(tick);
    period_ = period_ms;
    timer_ = SDL_AddTimer(period_ms, &SdlAudioPort::Tick, this);
    return timer_ != 0;
  }
  void StopTimer() override {
    if (timer_) SDL_RemoveTimer(timer_);
    timer_ = 0;
  }

 private:
  static Uint32 SDLCALL Tick(Uint32, void *self) {
    auto *port = static_cast<SdlAudioPort *>(self);
    port->tick_();
    // SDL takes the returned value as the next interval; 0 would cancel the timer.
    return port->period_;
  }
  std::function<void()> tick_;
  uint32_t period_ = 0;
  SDL_TimerID timer_ = 0;
};

}  // namespace

std::unique_ptr<AudioPort> MakeSdlAudioPort() { return std::make_unique<SdlAudioPort>(); }

}  // namespace orv::player::sound
