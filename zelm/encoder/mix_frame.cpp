// Walking an input record's audio packets alongside the output tracks.
#include "zelm/encoder/mix_frame.h"

#include "zelm/format/container.h"
#include "zelm/format/frame_record.h"

namespace zelm::mix {
namespace {

// Builds one output record by stepping through the input's audio packets in plan order, keeping,
// replacing or dropping each, then adding new tracks and the remaining bytes, the video.
// PacketLength decides each step, so its answer must be exact or everything behind it shifts. New
// packets come from a track's coder through PutCoded.
constexpr uint32_t kWordMask = 3u;

// The length (size field included) of the packet at pos, or 0 when it does not fit.
uint32_t PacketLength(std::span<const uint8_t> record, size_t pos) {
  // Cannot wrap: pos only advances by lengths already found to fit.
  const size_t left = record.size() - pos;
  if (left < kAudioSizeBytes) return 0;
  const uint32_t size = LoadLe32(record.data() + pos);
  // An empty packet is just its size field, which keeps it distinct from the 0 that means
  // malformed.
  if (size == 0) return kAudioSizeBytes;
  if (size < kAudioDecodedBytes || size > left - kAudioSizeBytes || (size & kWordMask) != 0) return 0;
  return kAudioSizeBytes + size;
}

bool PutCoded(encoder::AudioTrack &coder, const FrameTiming &timing, ORVFile *output) {
  if (!coder.CodeFrame(timing.owner, timing.frame, timing.rate_num, timing.rate_den)) return false;
  const auto packet = coder.packet();
  ORVFilePut(output, packet.data(), static_cast<uint32_t>(packet.size()));
  return true;
}

}  // namespace

FrameResult MixFrame(std::span<const uint8_t> record, TrackPlan &plan, const FrameTiming &timing, ORVFile *output) {
  size_t pos = 0;
  // Counts output tracks, so removed ones do not advance it: after keep and remove, a replace uses
  // output 1.
  size_t out = 0;
  for (const InputTrackFate fate : plan.input) {
    const uint32_t length = PacketLength(record, pos);
    if (length == 0) return FrameResult::kMalformed;
    switch (fate) {
      case InputTrackFate::kKeep:
        ORVFilePut(output, record.data() + pos, length);
        ++out;
        break;
      case InputTrackFate::kReplace:
        if (!PutCoded(*plan.output[out].coder, timing, output)) return FrameResult::kOutOfMemory;
        ++out;
        break;
      case InputTrackFate::kRemove: break;
    }
    pos += length;
  }
  for (size_t added = plan.staying; added < plan.output.size(); ++added)
    if (!PutCoded(*plan.output[added].coder, timing, output)) return FrameResult::kOutOfMemory;
  ORVFilePut(output, record.data() + pos, static_cast<uint32_t>(record.size() - pos));
  return FrameResult::kWritten;
}

}  // namespace zelm::mix
