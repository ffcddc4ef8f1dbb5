// Constants of the AVI (RIFF) file layout, its OpenDML extension, the bitmap and wave
// format records, and the layer's message texts.
#pragma once

#include <cstdint>
#include <cstring>
#include <span>

#include "platform/endian.h"

namespace orv::avi {

// A four-character code as it reads in a little-endian u32.
constexpr uint32_t FourCC(const char (&text)[5]) {
  return static_cast<uint32_t>(static_cast<uint8_t>(text[0])) |
         static_cast<uint32_t>(static_cast<uint8_t>(text[1])) << 8 |
         static_cast<uint32_t>(static_cast<uint8_t>(text[2])) << 16 |
         static_cast<uint32_t>(static_cast<uint8_t>(text[3])) << 24;
}

inline constexpr uint32_t kRiff = FourCC("RIFF");
inline constexpr uint32_t kList = FourCC("LIST");
inline constexpr uint32_t kJunk = FourCC("JUNK");
inline constexpr uint32_t kFormAvi = FourCC("AVI ");
inline constexpr uint32_t kFormAviExtension = FourCC("AVIX");
inline constexpr uint32_t kListHeaders = FourCC("hdrl");
inline constexpr uint32_t kListStream = FourCC("strl");
inline constexpr uint32_t kListMovie = FourCC("movi");
inline constexpr uint32_t kListRecord = FourCC("rec ");
inline constexpr uint32_t kListOpenDml = FourCC("odml");
inline constexpr uint32_t kMainHeader = FourCC("avih");
inline constexpr uint32_t kStreamHeader = FourCC("strh");
inline constexpr uint32_t kStreamFormat = FourCC("strf");
inline constexpr uint32_t kStreamIndex = FourCC("indx");
inline constexpr uint32_t kOpenDmlHeader = FourCC("dmlh");
inline constexpr uint32_t kLegacyIndex = FourCC("idx1");

inline constexpr uint32_t kStreamVideo = FourCC("vids");
inline constexpr uint32_t kStreamAudio = FourCC("auds");

// Chunk ids in the movie list: two hex digits of the stream number, then the kind.
inline constexpr uint16_t kKindCompressed = 'd' | 'c' << 8;
inline constexpr uint16_t kKindUncompressed = 'd' | 'b' << 8;
inline constexpr uint16_t kKindWave = 'w' | 'b' << 8;
// A palette change: first entry, entry count (0 = 256), flags, then red, green, blue,
// flags bytes per entry. It applies from the next frame of its stream on.
inline constexpr uint16_t kKindPaletteChange = 'p' | 'c' << 8;
inline constexpr uint32_t kPaletteChangeHeaderBytes = 4;

// Bitmap compressions this layer decodes.
inline constexpr uint32_t kBiRgb = 0;
inline constexpr uint32_t kBiRle8 = 1;
inline constexpr uint32_t kBiRle4 = 2;
inline constexpr uint32_t kBiBitfields = 3;
inline constexpr uint32_t kCodecDib = FourCC("DIB ");
inline constexpr uint32_t kCodecRaw = FourCC("RAW ");
inline constexpr uint32_t kCodecMjpeg = FourCC("MJPG");
inline constexpr uint32_t kCodecMjpegLower = FourCC("mjpg");

inline constexpr uint16_t kWaveFormatPcm = 1;

// Flags.
inline constexpr uint32_t kMainHasIndex = 0x10;
inline constexpr uint32_t kMainInterleaved = 0x100;
inline constexpr uint32_t kIndexKeyFrame = 0x10;
// OpenDML standard index: bit 31 of a size marks a frame that is not a key frame.
inline constexpr uint32_t kOpenDmlNotKey = 0x80000000u;
inline constexpr uint8_t kIndexOfIndexes = 0;
inline constexpr uint8_t kIndexOfChunks = 1;

// Record sizes.
inline constexpr uint32_t kMainHeaderBytes = 56;
inline constexpr uint32_t kStreamHeaderBytes = 56;
inline constexpr uint32_t kBitmapHeaderBytes = 40;
inline constexpr uint32_t kPcmFormatBytes = 16;
inline constexpr uint32_t kWaveFormatBytes = 18;
// After the chunk header, both the super index and the standard index have 24 bytes.
inline constexpr uint32_t kIndexHeaderBytes = 24;
inline constexpr uint32_t kLegacyIndexEntryBytes = 16;
inline constexpr uint32_t kSuperIndexEntryBytes = 16;
inline constexpr uint32_t kStandardIndexEntryBytes = 8;

// Reading limits. A picture may not cost more memory than this many pixels per byte of
// the whole file (with a floor for tiny files): compressed frames can be very small.
inline constexpr uint64_t kMaxPixelsPerFileByte = 64;
inline constexpr uint64_t kMinPixelLimit = 4096;
inline constexpr uint32_t kMaxDimension = 32768;
// Header lists are small; a larger one is not a header.
inline constexpr uint32_t kMaxHeaderListBytes = 1u << 20;
inline constexpr uint32_t kMaxStreams = 64;
// Bytes readable past the end of every chunk buffer, so decoders may look ahead.
inline constexpr uint32_t kChunkPadding = 16;

// Writing.
inline constexpr uint64_t kDefaultRiffLimit = 1ull << 30;  // the AVI 1.0 part of a file
inline constexpr uint32_t kMaxSegments = 256;             // super index entries reserved
inline constexpr uint32_t kHeaderAreaBytes = 12288;       // from the file start to "movi"

// Messages.
inline constexpr const char *kErrorReading = "Error reading AVI file.";
inline constexpr const char *kErrorNoVideo = "The AVI file has no video stream.";
inline constexpr const char *kErrorNoSound = "The AVI file has no such sound stream.";
inline constexpr const char *kUnsupportedVideo = "AVI video compression \"%s\" is not supported.";
inline constexpr const char *kUnsupportedSound = "AVI sound format 0x%04X is not supported (PCM only).";
inline constexpr const char *kErrorCreating = "Error creating the output AVI file.";


// Records read from and written to files are little-endian.
using orv::platform::LoadLe16;
using orv::platform::LoadLe32;
using orv::platform::LoadLe64;
using orv::platform::StoreLe16;
using orv::platform::StoreLe32;
using orv::platform::StoreLe64;

// A code printed for people: its four characters, or hex when any is not printable.
void FourCCText(uint32_t code, char (&text)[12]);

}  // namespace orv::avi
