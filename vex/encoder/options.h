// What a caller chooses when it makes a palette-video movie.
#pragma once

#include <array>
#include <cstdint>

namespace vexenc {

// "VXR2" codes full blocks pixel pair by pixel pair; "VXR4" adds the double and half
// modes, chosen per run of full blocks.
enum class Format { kVxr2, kVxr4 };

// How a player shows the coded rows: as they are, on every other line, or twice.
enum class LineMode { kNormal, kInterlaced, kDoubled };

inline constexpr int kMaxTracks = 7;
// The highest quality value and the highest bound on the loss per colour component.
inline constexpr int kMaxQuality = 255;

struct Options {
  Format format = Format::kVxr4;
  // The header's frame-rate word: > 0 milliseconds per frame, < 0 the negated frame
  // time in 10-microsecond units, 0 no timing.
  int32_t frame_rate = 0;
  // Add the frame that leads from the last frame back to the first, so that a looping
  // player never decodes the first frame from scratch again.
  bool ring_frame = false;
  LineMode line_mode = LineMode::kNormal;
  // 0 is lossless. A value q > 0 weighs size against loss: each block takes the
  // coding (kept from the frame before, one colour, two colours, in "VXR4" doubled or
  // halved detail, or every pixel) with the least distortion + q * q * bits, the
  // distortion being the sum of squared red, green and blue differences as the
  // decoder shows them.
  int quality = 0;
  // A value e > 0 bounds the loss instead (or, with quality, as well): every pixel
  // stays within e of the source in each of red, green and blue.
  int max_error = 0;
  // After writing, decode the movie with the palette-video decoder and compare every
  // record with what was coded.
  bool verify = false;
  // The header's TrackInfo word per audio track; 0 for no track.
  std::array<uint32_t, kMaxTracks> track_info{};
};

}  // namespace vexenc
