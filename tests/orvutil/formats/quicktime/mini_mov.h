// A small QuickTime movie builder for tests: tracks of video samples or sound chunks
// in one mdat, the movie header after it, and the sample description entries made
// to order. Tests edit its bytes to make broken movies.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace orv::test {

struct MiniTrack {
  const char *media_type;              // "vide" or "soun"
  std::vector<uint8_t> description;    // one sample description entry
  std::vector<std::vector<uint8_t>> chunks;  // video: one sample each; sound: sample frames
  uint32_t time_scale = 600;
  uint32_t sample_delta = 40;          // video: media time per sample
  uint32_t frame_bytes = 0;            // sound: bytes per sample frame
  bool sound_sizes_are_bytes = false;  // sound: stsz gives frame_bytes, not 1
  bool co64 = false;
  bool enabled = true;
};

struct MiniMov {
  std::vector<uint8_t> bytes;
  size_t moov = 0;  // offset of the moov atom
};

MiniMov BuildMov(uint32_t time_scale, uint32_t duration, const std::vector<MiniTrack> &tracks);

// A video sample entry; depth 8 with colours gives an inline colour table.
std::vector<uint8_t> VideoEntry(const char *format, uint16_t width, uint16_t height, uint16_t depth,
                                const std::vector<uint32_t> &colours = {});
// A version 0 sound entry, or version 2 for "lpcm" with its flags.
std::vector<uint8_t> SoundEntry(const char *format, uint16_t channels, uint16_t bits, uint32_t rate,
                                uint32_t lpcm_flags = 0);

// Finds an atom type's first occurrence in the bytes (the offset of its size field).
size_t FindAtom(const std::vector<uint8_t> &bytes, const char *type);

}  // namespace orv::test
