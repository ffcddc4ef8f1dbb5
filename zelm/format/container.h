// The compressed-video container: file header, track table, frame index and the
// geometry of the planes. Shared by the reader and the writers.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "platform/endian.h"

namespace zelm {

inline constexpr uint32_t kHeaderBytes = 44;
inline constexpr uint32_t kTrackTableOffset = kHeaderBytes;

// The magic is "ZLM" and a revision letter.
inline constexpr std::array<char, 3> kMagicStem{'Z', 'L', 'M'};
enum class Revision : char { kF = 'f', kG = 'g', kH = 'h', kI = 'i' };
inline constexpr Revision kWrittenRevision = Revision::kI;

// Video flags of the header.
inline constexpr uint32_t kVideoGrey = 0x00020000u;
inline constexpr uint32_t kVideoAlpha = 0x00100000u;
inline constexpr uint32_t kVideoScaleMask = 0x70000000u;
inline constexpr uint32_t kVideoScaleShift = 28;
// Flags a reader adds for the older revisions: no Y skip offset and sign-magnitude
// colours (f, g, h), red and blue exchanged on conversion (f, g).
inline constexpr uint32_t kVideoOldRevision = 0x00008000u;
inline constexpr uint32_t kVideoSwapRedBlue = 0x00010000u;

// Track format word.
inline constexpr uint32_t kTrackRateMask = 0xFFFFu;
inline constexpr uint32_t kTrackStereo = 0x20000000u;
inline constexpr uint32_t kTrack16Bit = 0x40000000u;
inline constexpr uint32_t kTrackTransform = 0x80000000u;

// Frame index entries: offsets are multiples of 4 and bit 0 marks a key frame.
inline constexpr uint32_t kIndexKeyFrame = 1u;
inline constexpr uint32_t kIndexOffsetMask = ~1u;

struct FileHeader {
  Revision revision = kWrittenRevision;
  uint32_t size_after_magic = 0;
  uint32_t frame_count = 0;
  uint32_t largest_frame = 0;
  uint32_t index_capacity = 0;
  uint32_t width = 0;
  uint32_t height = 0;
  uint32_t rate_num = 0;
  uint32_t rate_den = 0;
  uint32_t video_flags = 0;
  uint32_t track_count = 0;
};

// The three arrays of the track table, one entry per audio track each.
struct TrackTable {
  std::vector<uint32_t> largest_decoded;
  std::vector<uint32_t> format;
  std::vector<uint32_t> id;
};

// False when the magic is not one of the four revisions.
bool ParseHeader(std::span<const uint8_t, kHeaderBytes> bytes, FileHeader &header);
void SerializeHeader(const FileHeader &header, std::span<uint8_t, kHeaderBytes> bytes);

// Where the parts of the file start, for a given track count and index capacity
// (64-bit: the counts come from files).
constexpr uint64_t IndexOffset(uint32_t track_count) { return kHeaderBytes + 12ull * track_count; }
constexpr uint64_t FirstFrameOffset(uint32_t track_count, uint32_t capacity) {
  return IndexOffset(track_count) + 4ull * (static_cast<uint64_t>(capacity) + 1);
}

// Header, track table and frame index as they lie at the start of the file; the
// writers rewrite this whole area at each flush.
std::vector<uint8_t> SerializeLayout(const FileHeader &header, const TrackTable &tracks,
                                     std::span<const uint32_t> index);

// Padded plane sizes: Y and alpha are the frame rounded up to 8; each chrominance
// plane is half the frame (rounded up) rounded up to 8.
struct PlaneGeometry {
  uint32_t luma_width, luma_height;
  uint32_t chroma_width, chroma_height;
};
constexpr uint32_t RoundUp8(uint32_t v) { return (v + 7u) & ~7u; }
constexpr PlaneGeometry GeometryOf(uint32_t width, uint32_t height) {
  return {RoundUp8(width), RoundUp8(height), RoundUp8((width + 1) / 2), RoundUp8((height + 1) / 2)};
}

// Scaling mode of a flags word and how it enlarges the display.
constexpr uint32_t ScaleModeOf(uint32_t flags) { return (flags & kVideoScaleMask) >> kVideoScaleShift; }
constexpr bool ScaleDoublesHeight(uint32_t mode) { return mode == 1 || mode == 2 || mode == 4 || mode == 5; }
constexpr bool ScaleDoublesWidth(uint32_t mode) { return mode == 3 || mode == 4 || mode == 5; }

using orv::platform::LoadLe32;
using orv::platform::StoreLe32;

}  // namespace zelm
