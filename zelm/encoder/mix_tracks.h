// Which tracks a mix writes. Each input track is kept (its packets copied), replaced
// (new packets coded from a descriptor's samples) or removed (its packets dropped);
// descriptors no input track claimed add tracks after the ones that stay.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "zelm/encoder/audio_track.h"
#include "zelm/encoder/mix_input.h"
#include "zelmmake.h"

namespace zelm::mix {

enum class InputTrackFate : uint8_t { kKeep, kReplace, kRemove };

struct OutputTrack {
  // Table entries of a kept track, as the input has them.
  uint32_t id = 0, format = 0, largest_decoded = 0;
  std::unique_ptr<encoder::AudioTrack> coder;  // set for a replaced or added track

  uint32_t table_id() const { return coder ? coder->id() : id; }
  uint32_t table_format() const { return coder ? coder->format() : format; }
  uint32_t table_largest_decoded() const { return coder ? coder->largest_decoded() : largest_decoded; }
};

struct TrackPlan {
  std::vector<InputTrackFate> input;  // one per input track, in table order
  std::vector<OutputTrack> output;    // the tracks that stay, in input order, then the added ones
  size_t staying = 0;                 // output[staying..] are the added tracks

  encoder::AudioTrack *first_coded() const;
  void CloseCoders();
};

// Decides the output tracks and sets up every coded one for `frames` frames at
// rate_num / rate_den. A descriptor an input track matched (by id) is marked used by
// zeroing its sample rate in the caller's array, after its track was built from it.
// False when a coded track cannot be set up (a descriptor no coder takes, or memory).
bool PlanTracks(const MixInput &input, std::span<ZelmTrackDesc> descriptors, uint32_t frames, uint32_t rate_num,
                uint32_t rate_den, TrackPlan &plan);

}  // namespace zelm::mix
