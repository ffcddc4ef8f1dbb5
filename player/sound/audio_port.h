// What the sound back ends need from the platform's audio: devices that are fed by
// queueing, devices that pull from a callback, and a periodic timer.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>

namespace orv::player::sound {

struct AudioFormat {
  uint32_t rate = 0;
  uint32_t channels = 1;
  uint32_t bits = 8;  // 8: unsigned, 16: signed little-endian
  uint32_t frame_bytes() const { return channels * (bits / 8); }
};

// A device that plays what is queued, in order.
class QueueDevice {
 public:
  virtual ~QueueDevice() = default;
  virtual bool Queue(std::span<const uint8_t> bytes) = 0;
  // Bytes queued and not yet taken by the device.
  virtual uint32_t QueuedBytes() = 0;
  virtual void Clear() = 0;
  // Bytes the device takes at a time (it runs that far ahead of what is heard).
  virtual uint32_t chunk_bytes() const = 0;
};

// A device that asks for its bytes; the pull function runs on the device's thread
// and must fill the whole span.
using PullFunction = std::function<void(std::span<uint8_t>)>;
class PullDevice {
 public:
  virtual ~PullDevice() = default;
  virtual void Play(bool on) = 0;
  // While locked the pull function does not run.
  virtual void Lock() = 0;
  virtual void Unlock() = 0;
  virtual uint32_t chunk_bytes() const = 0;
};

class AudioPort {
 public:
  virtual ~AudioPort() = default;
  // Null when the device cannot be opened; *error gets a reason number.
  virtual std::unique_ptr<QueueDevice> OpenQueue(const AudioFormat &format, int *error) = 0;
  virtual std::unique_ptr<PullDevice> OpenPull(const AudioFormat &format, PullFunction pull, int *error) = 0;
  // Calls tick every period_ms on another thread until StopTimer.
  virtual bool StartTimer(uint32_t period_ms, std::function<void()> tick) = 0;
  virtual void StopTimer() = 0;
};

// SDL audio: one device per track; the audio subsystem starts with the first device.
std::unique_ptr<AudioPort> MakeSdlAudioPort();

}  // namespace orv::player::sound
