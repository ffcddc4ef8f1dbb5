// Messages and constants of the graphics output writer.
#pragma once

#include <cstdint>

namespace orv::output {

inline constexpr const char *kErrorCreatingFlic = "Error creating the output flic.";
inline constexpr const char *kErrorCreatingAvi = "Error creating the output AVI file.";
inline constexpr const char *kUnsupportedOutput = "Unsupported output file type or color depth.";
inline constexpr const char *kOutOfMemory = "Out of memory.";
inline constexpr const char *kErrorCreatingSound = "Error creating the output sound track.";
inline constexpr const char *kNameTooLong = "The output file name is too long.";
inline constexpr const char *kStillsSummaryFormat = "%s to %s";

// Message kinds of the caller's callback.
inline constexpr int32_t kMessageError = 2;
inline constexpr int32_t kMessageDeclined = 3;

inline constexpr uint32_t kColourIndexedMask = 7;  // the colour argument's low 3 bits
inline constexpr int kStillJpegQuality = 100;
inline constexpr int kAviJpegQuality = 90;
// AVI frame bitmap: a 40-byte header, and 256 x blue, green, red, 0 for 8 bits.
inline constexpr uint32_t kBitmapHeaderBytes = 40;
inline constexpr uint32_t kBitmapPaletteBytes = 1024;
inline constexpr uint32_t kWaveFormatPcm = 1;

}  // namespace orv::output
