// The SFile record behind the exported sound reader.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "orvutil.h"
#include "orvutil/input/list_lines.h"
#include "orvutil/input/sound_source.h"

namespace orv::input {

// A source sample frame in 16-bit range.
struct StereoValue {
  int32_t left = 0;
  int32_t right = 0;
};

struct SoundFile {
  SFile pub{};  // first: callers read these fields
  SoundKind kind = SoundKind::kPcm;
  std::unique_ptr<SoundSource> source;
  ORVMessageFn callback = nullptr;
  bool cap_reads = true;       // read no more than the total (a movie's total is an estimate)
  uint32_t skip = 0;           // source bytes still to drop (movies cannot seek into sound)
  uint32_t skip_at_start = 0;
  bool reported = false;

  // The read buffer, filled from the source.
  std::vector<uint8_t> buffer;
  uint32_t buffer_at = 0;
  uint32_t buffer_fill = 0;

  // Rate conversion.
  uint64_t frames_read = 0;    // r
  uint64_t frames_made = 0;    // c
  StereoValue next;            // the source frame read ahead (upward conversion)
  StereoValue held;            // the held value x 1024
  StereoValue step;
  bool primed = false;

  // Lists: the entries, the one open now.
  std::vector<ListEntry> entries;
  size_t entry_index = 0;
  SFile *entry = nullptr;
  uint32_t list_total_out = 0;
  uint32_t list_made_out = 0;
  int32_t start = 0, end = 0;   // the range as asked, for list entries
  uint32_t track = 0;
};

SoundFile *FromPublic(SFile *file);

// Output bytes made by reading a whole input of total source bytes.
uint64_t ConvertedBytes(uint64_t total, const SoundFormat &from, const SoundFormat &to);

// Fills destination with up to frames output frames; returns the frames made.
uint32_t ConvertFrames(SoundFile &file, uint8_t *destination, uint32_t frames);
void ResetConversion(SoundFile &file);

}  // namespace orv::input
