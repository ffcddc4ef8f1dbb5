// The benchmark clip: a photograph panned and zoomed over 100 frames of 640x480,
// reduced to one palette of 256 colours.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "vex/encoder/palette_coder.h"

namespace vexenc::bench {

inline constexpr uint32_t kClipWidth = 640;
inline constexpr uint32_t kClipHeight = 480;
inline constexpr uint32_t kClipFrames = 100;

struct Clip {
  std::vector<std::vector<uint8_t>> frames;  // palette indices
  vexenc::Palette palette{};
  std::vector<vexenc::Palette> palettes;     // one per frame; empty: `palette` for all
  std::string source;                        // the photograph, or why there is none
};

// Empty frames (and the reason in `source`) when the photograph is missing.
const Clip &NaturalClip();
// The same pan with a palette of its own for every frame.
const Clip &ChangingPaletteClip();

inline const vexenc::Palette &PaletteOf(const Clip &clip, size_t frame) {
  return clip.palettes.empty() ? clip.palette : clip.palettes[frame];
}

}  // namespace vexenc::bench
