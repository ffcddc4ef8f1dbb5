// Animated GIF files of the benchmark clip, for peer tools (gifsicle) to work on, and
// the PSNR of a GIF they made, composed frame by frame as a viewer shows it.
#pragma once

#include <string>

#include "clip.h"

namespace vexenc::bench {

// Every frame whole, with a palette of its own when the clip changes palettes.
bool WriteClipGif(const std::string &path, const Clip &clip);
// PSNR (RGB) of the GIF's frames against the clip's; 0 when it cannot be read.
double GifPsnr(const std::string &path, const Clip &clip);

}  // namespace vexenc::bench
