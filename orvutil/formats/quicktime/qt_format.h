// Constants of the QuickTime movie layout (atoms, sample descriptions) and the
// readers' message texts. QuickTime stores every number big-endian.
#pragma once

#include <cstdint>

namespace orv::qt {

constexpr uint32_t Type(const char (&t)[5]) {
  return static_cast<uint32_t>(static_cast<uint8_t>(t[0])) << 24 | static_cast<uint32_t>(static_cast<uint8_t>(t[1])) << 16 |
         static_cast<uint32_t>(static_cast<uint8_t>(t[2])) << 8 | static_cast<uint32_t>(static_cast<uint8_t>(t[3]));
}

inline constexpr uint32_t kMovie = Type("moov");
inline constexpr uint32_t kCompressedMovie = Type("cmov");
inline constexpr uint32_t kMovieHeader = Type("mvhd");
inline constexpr uint32_t kTrack = Type("trak");
inline constexpr uint32_t kTrackHeader = Type("tkhd");
inline constexpr uint32_t kMedia = Type("mdia");
inline constexpr uint32_t kMediaHeader = Type("mdhd");
inline constexpr uint32_t kHandler = Type("hdlr");
inline constexpr uint32_t kMediaInfo = Type("minf");
inline constexpr uint32_t kSampleTable = Type("stbl");
inline constexpr uint32_t kSampleDescriptions = Type("stsd");
inline constexpr uint32_t kTimeToSample = Type("stts");
inline constexpr uint32_t kSampleToChunk = Type("stsc");
inline constexpr uint32_t kSampleSizes = Type("stsz");
inline constexpr uint32_t kChunkOffsets = Type("stco");
inline constexpr uint32_t kChunkOffsets64 = Type("co64");
inline constexpr uint32_t kEndianness = Type("enda");

inline constexpr uint32_t kVideoMedia = Type("vide");
inline constexpr uint32_t kSoundMedia = Type("soun");

// Video sample formats.
inline constexpr uint32_t kRaw = Type("raw ");
inline constexpr uint32_t kJpeg = Type("jpeg");
inline constexpr uint32_t kMotionJpegA = Type("mjpa");
inline constexpr uint32_t kMotionJpegB = Type("mjpb");
inline constexpr uint32_t kMatroxJpeg = Type("dmb1");
// Sound sample formats.
inline constexpr uint32_t kTwos = Type("twos");
inline constexpr uint32_t kSowt = Type("sowt");
inline constexpr uint32_t kNone = Type("NONE");
inline constexpr uint32_t kLpcm = Type("lpcm");
inline constexpr uint32_t kIn24 = Type("in24");
inline constexpr uint32_t kIn32 = Type("in32");
inline constexpr uint32_t kFloat32 = Type("fl32");

// Linear PCM flags of version 2 sound descriptions.
inline constexpr uint32_t kLpcmFloat = 1;
inline constexpr uint32_t kLpcmBigEndian = 2;
inline constexpr uint32_t kLpcmSigned = 4;

// Track header flag.
inline constexpr uint32_t kTrackEnabled = 1;

// Record sizes.
inline constexpr uint32_t kSampleEntryHeaderBytes = 16;  // size, format, reserved, data reference
inline constexpr uint32_t kVideoEntryBytes = 86;
inline constexpr uint32_t kSoundEntryBytes = 36;
// Sound description fields, counted from the entry's size field.
inline constexpr uint32_t kSoundVersionOffset = 16;
inline constexpr uint32_t kSoundChannelsOffset = 24;
inline constexpr uint32_t kSoundSampleSizeOffset = 26;
inline constexpr uint32_t kSoundRateOffset = 32;

// Limits: a movie header bigger than this is not one; atoms nest only so deep.
inline constexpr uint64_t kMaxMovieHeaderBytes = 64ull << 20;
inline constexpr int kMaxAtomDepth = 12;
inline constexpr uint32_t kMaxChannels = 8;
inline constexpr uint32_t kMaxSampleRate = 384000;
inline constexpr uint32_t kMaxDimension = 16384;
inline constexpr uint64_t kMaxPixelsPerFileByte = 64;
inline constexpr uint64_t kMinPixelLimit = 4096;

// Messages.
inline constexpr const char *kErrorReading = "Error reading QuickTime movie.";
inline constexpr const char *kErrorNoVideo = "The QuickTime movie has no video track.";
inline constexpr const char *kErrorNoSound = "The QuickTime movie has no such sound track.";
inline constexpr const char *kUnsupportedVideo = "QuickTime video format \"%s\" is not supported.";
inline constexpr const char *kUnsupportedSound = "QuickTime sound format \"%s\" is not supported.";

inline uint16_t Load16(const uint8_t *p) { return static_cast<uint16_t>(p[0] << 8 | p[1]); }
inline uint32_t Load32(const uint8_t *p) {
  return static_cast<uint32_t>(p[0]) << 24 | static_cast<uint32_t>(p[1]) << 16 | static_cast<uint32_t>(p[2]) << 8 | p[3];
}
inline uint64_t Load64(const uint8_t *p) { return static_cast<uint64_t>(Load32(p)) << 32 | Load32(p + 4); }

// A format code printed for people: its characters, or hex when any is not printable.
void TypeText(uint32_t type, char (&text)[12]);

}  // namespace orv::qt
