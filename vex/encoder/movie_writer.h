// Writing a coded movie to its file: header, the two tables, the trees and the frame
// records, under a temporary name that replaces the output name only when all of it
// was written.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "vex/encoder/frame_ops.h"
#include "vex/encoder/frame_store.h"
#include "vex/encoder/marker_guard.h"
#include "vex/encoder/options.h"
#include "vex/encoder/tree_coder.h"

namespace vexenc {

// A frame record but for its video, which waits in the frame store.
struct CodedFrame {
  std::vector<uint8_t> palette_chunk;                  // empty: no chunk
  std::array<std::vector<uint8_t>, kMaxTracks> audio;  // chunk bodies; empty: none
};

struct MovieShape {
  bool vxr4 = true;
  uint32_t width = 0;        // whole blocks
  uint32_t height = 0;
  uint32_t frame_count = 0;  // not counting the ring frame
  int32_t frame_rate = 0;
  uint32_t flags = 0;
  std::array<uint32_t, kMaxTracks> track_info{};
};

// Writes `records` (the ring frame last when the shape's flags ask for it), with
// their video from `video` in the same order (each frame rewritten by `guard`), to
// `path`.
// The file is written under a temporary name beside `path` and then moved over it;
// on failure the temporary file is removed, a file already under `path` stays as it
// was, and `error` names `path` and the reason. `bytes` receives the file size.
bool WriteMovie(const std::string &path, const MovieShape &shape, std::span<const CodedFrame> records,
                FrameStore &video, const MarkerGuard &guard, TreeCoder &trees, uint64_t &bytes,
                std::string &error);

}  // namespace vexenc
