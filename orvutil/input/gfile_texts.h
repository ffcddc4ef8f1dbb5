// Texts, kind names and limits of the graphics input reader.
#pragma once

#include <cstdint>

namespace orv::gfile {

inline constexpr const char *kErrorOpening = "Error opening: %s";
inline constexpr const char *kNoFilesInList = "No files in the list file.";
inline constexpr const char *kOpeningEntry = "Opening %s...";
inline constexpr const char *kFrameProgress = "%s frame %li of %li...";
inline constexpr const char *kSkippingFrame = "Skipping frame %li...";
inline constexpr const char *kPaletteFileError = "Error opening palette graphics file.";
inline constexpr const char *kOutOfMemory = "Out of memory";
inline constexpr const char *kDefaultTitle = "Processing";
inline constexpr const char *kAnalysisTitle = "Analyzing colors in";

inline constexpr const char *kKindBmp = "BMP still image";
inline constexpr const char *kKindGif = "GIF still image";
inline constexpr const char *kKindTif = "TIF still image";
inline constexpr const char *kKindJpeg = "JPEG still image";
inline constexpr const char *kKindTga = "TGA still image";
inline constexpr const char *kKindPng = "PNG still image";
inline constexpr const char *kKindPcx = "PCX still image";
inline constexpr const char *kKindAvi = "AVI";
inline constexpr const char *kKindQuickTime = "QuickTime";
inline constexpr const char *kKindFlic = "Flic";
inline constexpr const char *kKindVexor = "Vexor";
inline constexpr const char *kKindRaw = "";
inline constexpr const char *kKindZelm = "Zelm";
inline constexpr const char *kKindList = "List";
inline constexpr const char *kKindSoundOnly = "Sound-only";

// Message kinds of the callback.
inline constexpr int32_t kMessageProgress = 0;
inline constexpr int32_t kMessageFirstProgress = 1;
inline constexpr int32_t kMessageError = 2;

// Stills come as one frame at this rate; sound-only inputs as frames at it too.
inline constexpr int32_t kStillRate = 15;
// The largest last frame a range may name.
inline constexpr uint32_t kNoLastFrame = 16777215;
// Frames per palette at or above which one palette serves the whole input.
inline constexpr uint32_t kOnePalettePerInput = 32000;
inline constexpr uint32_t kFramesPerPaletteDefault = 65536;
// Largest picture side of any input other than the small-limit stills.
inline constexpr uint32_t kMaxSourceSide = 16384;

}  // namespace orv::gfile
