// Leading silence in front of a coded track's samples.
#include "zelm/encoder/mix_silence.h"

#include <algorithm>
#include <cstring>

namespace zelm::mix {
namespace {

constexpr uint64_t kMostSilence = 0xFFFFFFFCu;
constexpr uint64_t kMillisecondsPerGroup = 4000;  // bytes per second / 4000 = 4-byte groups per ms

// The wrapper: user is the track. Zeros until the silence is used up, then the
// descriptor's own callback for the rest of the request.
uint32_t SilenceThenSamples(void *owner, void *user, void *buffer, uint32_t bytes_wanted) {
  auto &track = *static_cast<encoder::AudioTrack *>(user);
  const uint32_t silence = std::min(track.leading_silence, bytes_wanted);
  std::memset(buffer, 0, silence);
  track.leading_silence -= silence;
  const uint32_t rest = bytes_wanted - silence;
  if (rest == 0 || !track.saved_samples()) return silence;
  const uint32_t delivered =
      track.saved_samples()(owner, track.saved_user(), static_cast<uint8_t *>(buffer) + silence, rest);
  return silence + std::min(delivered, rest);
}

}  // namespace

uint32_t LeadingSilenceBytes(int32_t delay, uint32_t bytes_per_second, uint32_t rate_num, uint32_t rate_den) {
  uint64_t bytes = 0;
  if (delay > 0 && rate_num != 0) {
    // (n - 1) x bytes per second x den can pass 64 bits; compute it in 128.
    const unsigned __int128 product =
        static_cast<unsigned __int128>(static_cast<uint64_t>(delay - 1) * bytes_per_second) * rate_den;
    const unsigned __int128 frames_bytes = product / rate_num;
    bytes = frames_bytes > kMostSilence ? kMostSilence : static_cast<uint64_t>(frames_bytes) & ~uint64_t{3};
  } else if (delay < 0) {
    const uint64_t ms = static_cast<uint64_t>(-static_cast<int64_t>(delay));
    bytes = std::min(ms * bytes_per_second / kMillisecondsPerGroup * 4, kMostSilence);
  }
  return static_cast<uint32_t>(bytes);
}

void DelayTrack(encoder::AudioTrack &track, int32_t delay, uint32_t rate_num, uint32_t rate_den) {
  track.leading_silence = LeadingSilenceBytes(delay, track.bytes_per_second(), rate_num, rate_den);
  track.SetSource(&track, SilenceThenSamples);
}

}  // namespace zelm::mix
