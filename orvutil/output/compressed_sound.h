// The compressed sound writer for callers inside the kit that choose the coding and
// the track's exact length themselves (the palette-video encoder's tracks): the same
// record and chunks as CSFileOpen gives, on an input already open.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "orvutil.h"
#include "orvutil/output/sound_chunk_coder.h"
#include "orvutil/output/sound_chunk_format.h"

namespace orv::media {

struct TrackPlan {
  SoundCoding coding = SoundCoding::kDpcm;  // raw: the input's bytes pass through
  uint32_t quality = 0;                     // 0..99
  uint32_t delay_bytes = 0;                 // leading silence, whole output frames
  std::optional<uint32_t> length_bytes;     // the track's bytes; none: the input's total
  bool loop_input = false;
  bool repeat = false;
};

// The coding a compression level asks for on this input: transform audio for levels
// of 100 and more on 16-bit sound at 16000 Hz or more, else differential PCM.
SoundCoding CodingForLevel(uint32_t level, const SFile &input);

// The record reads the input and closes it with itself; on failure (null, with
// `error` set when the coding cannot take the input's output format) the input stays
// the caller's.
CSFile *OpenTrackSound(SFile *input, const TrackPlan &plan, std::string &error);

// CSFilePut with the failure told apart from an input with nothing left (false when a
// tree could not be built or the output could not be written), and without its cut
// at the length left: transform audio reads its input a codec frame ahead, so a
// caller that keeps count of the decoded bytes asks for exactly what it needs.
bool PutTrackChunk(CSFile *file, uint32_t bytes, ChunkSizes &sizes);

// The palette-video header's TrackInfo word for the record's track.
uint32_t TrackInfoOf(const CSFile *file);

}  // namespace orv::media
