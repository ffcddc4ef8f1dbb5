// Deciding the output tracks of a mix.
#include "zelm/encoder/mix_tracks.h"

#include <algorithm>

namespace zelm::mix {
namespace {

std::unique_ptr<encoder::AudioTrack> OpenCoder(const ZelmTrackDesc &desc, uint32_t frames, uint32_t rate_num,
                                               uint32_t rate_den) {
  auto coder = std::make_unique<encoder::AudioTrack>();
  if (!coder->Open(desc, frames, rate_num, rate_den)) return nullptr;
  return coder;
}

}  // namespace

encoder::AudioTrack *TrackPlan::first_coded() const {
  for (const auto &track : output)
    if (track.coder) return track.coder.get();
  return nullptr;
}

void TrackPlan::CloseCoders() {
  for (auto &track : output)
    if (track.coder) track.coder->Close();
}

bool PlanTracks(const MixInput &input, std::span<ZelmTrackDesc> descriptors, uint32_t frames, uint32_t rate_num,
                uint32_t rate_den, TrackPlan &plan) {
  plan = TrackPlan{};
  // Tracks are built from the descriptors as they came in: marking one used must not
  // spoil it for a second input track with the same id. A descriptor that arrives with
  // sample rate 0 counts as used already, so an array handed to a second mix adds
  // nothing twice.
  const std::vector<ZelmTrackDesc> given(descriptors.begin(), descriptors.end());
  std::vector<bool> used(given.size());
  for (size_t d = 0; d < given.size(); ++d) used[d] = given[d].sample_rate == 0;

  for (uint32_t t = 0; t < input.track_count(); ++t) {
    const uint32_t id = input.track_id(t);
    const auto match = std::find_if(given.begin(), given.end(),
                                    [id](const ZelmTrackDesc &desc) { return desc.track_id == id; });
    if (match == given.end()) {
      plan.input.push_back(InputTrackFate::kKeep);
      plan.output.push_back({id, input.track_format(t), input.track_largest_decoded(t), nullptr});
      continue;
    }
    const size_t d = static_cast<size_t>(match - given.begin());
    if (match->samples) {
      auto coder = OpenCoder(*match, frames, rate_num, rate_den);
      if (!coder) return false;
      plan.input.push_back(InputTrackFate::kReplace);
      plan.output.push_back({id, 0, 0, std::move(coder)});
    } else {
      plan.input.push_back(InputTrackFate::kRemove);
    }
    used[d] = true;
    descriptors[d].sample_rate = 0;
  }
  plan.staying = plan.output.size();

  for (size_t d = 0; d < given.size(); ++d) {
    if (used[d] || !given[d].samples) continue;
    auto coder = OpenCoder(given[d], frames, rate_num, rate_den);
    if (!coder) return false;
    plan.output.push_back({given[d].track_id, 0, 0, std::move(coder)});
  }
  return true;
}

}  // namespace zelm::mix
