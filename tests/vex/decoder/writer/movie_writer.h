// A small palette-video movie writer for tests, fuzz seeds and benchmarks: frames
// given as runs of blocks and palette codes become a complete movie file, and a
// plain model draws the frames that a decoder must produce.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <vector>

namespace vexor::testing {

// LSB-first bit writer.
class BitWriter {
 public:
  void Put(uint32_t value, unsigned bits);
  void PutBit(uint32_t bit) { Put(bit, 1); }
  std::vector<uint8_t> Finish() const;
  size_t bit_count() const { return bits_; }

 private:
  std::vector<uint8_t> bytes_;
  size_t bits_ = 0;
};

enum : uint32_t { kTwoColor = 0, kFull = 1, kSkip = 2, kSolid = 3 };
enum : int { kMaskTree = 0, kColorTree = 1, kFullTree = 2, kTypeTree = 3 };

struct BlockRun {
  uint32_t kind = kSkip;
  uint32_t length_index = 0;   // run length from the 64-entry table
  uint8_t color = 0;           // solid runs
  // Two-colour runs: (colour pair, mask) per block.
  std::vector<std::pair<uint16_t, uint16_t>> blocks;
  // Full runs: "VXR4" mode (0 normal, 1 double, 2 half) and the values in stream order.
  int full_mode = 0;
  std::vector<uint16_t> full_values;
};

struct Frame {
  std::optional<std::vector<uint8_t>> palette_codes;  // chunk without its length byte
  std::vector<std::pair<int, std::vector<uint8_t>>> audio;  // (track, raw bytes)
  std::vector<BlockRun> runs;
  std::optional<std::vector<uint8_t>> raw_video;  // replaces the coded runs
  uint32_t size_flag_bits = 0;
};

struct Movie {
  bool vxr4 = false;
  uint32_t width = 16;
  uint32_t height = 16;
  int32_t frame_rate = 66;
  uint32_t flags = 0;
  std::array<uint32_t, 7> track_info{};
  std::vector<Frame> frames;  // the ring frame last when flags bit 0 is set
  // Per tree: escape values that become cache leaves (values no block uses).
  std::array<std::vector<uint16_t>, 4> escapes;
  // Use a cache leaf whenever the value sits in its slot.
  bool prefer_cache = false;
  // Extra weight per value: skews code lengths (long codes for rare values).
  std::array<std::map<uint16_t, uint64_t>, 4> extra_weight;
  // Trees written as absent when no value needs them.
  bool omit_unused_trees = true;
};

// The complete file.
std::vector<uint8_t> WriteMovie(const Movie &movie);

// The run-length table of the format.
uint32_t RunLength(uint32_t index);

// Draws the frames of a movie on an 8-bit canvas (width/4*4 by height/4*4), each frame
// over the previous one, from frame 0 through the records in order.
std::vector<std::vector<uint8_t>> RenderFrames(const Movie &movie);

// Applies palette codes to a palette, as a decoder must.
void ApplyPaletteCodes(const std::vector<uint8_t> &codes, std::array<uint8_t, 768> &palette);

// A movie of random runs of every kind over `frames` frames, deterministic per seed.
Movie RandomMovie(uint32_t seed, uint32_t width, uint32_t height, uint32_t frames, bool vxr4);

}  // namespace vexor::testing
