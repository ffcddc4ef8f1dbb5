// Every text the sound input reader reports, and its kind names.
#pragma once

#include <cstdint>
#include <string_view>

namespace orv::input {

// Holds the sound input code's message texts, kind names and message kinds as inline constants, so
// that all files including it share one definition of each.
inline constexpr std::string_view kNoSoundInVexorTrack = "No sound found in the specified Vexor track.";
inline constexpr std::string_view kNoSoundInVexor = "No sound found in the Vexor file.";
inline constexpr std::string_view kNoSoundInZelm = "No sound found in the Zelm file.";
inline constexpr std::string_view kErrorReadingAvi = "Error reading AVI file.";
inline constexpr std::string_view kErrorOpeningAudio = "Error opening the audio input file.";
inline constexpr std::string_view kNoFilesInList = "No files in the list file.";
// A printf-style format taking one int: 40 gives "Processing sound data (40%)...". It is a plain C
// string because such functions need the terminating zero, which a string_view does not promise.
inline constexpr const char *kProcessingFormat = "Processing sound data (%i%%)...";

inline constexpr std::string_view kWaveKindName = "Wave";
inline constexpr std::string_view kAviKindName = "AVI";
inline constexpr std::string_view kQuickTimeKindName = "QuickTime";
inline constexpr std::string_view kListKindName = "List";
inline constexpr std::string_view kVexorKindName = "Vexor";

// Message kinds.
inline constexpr int32_t kMessageProgress = 0;
inline constexpr int32_t kMessageFirstProgress = 1;
// Passed to the message callback as its second argument, after the text.
inline constexpr int32_t kMessageError = 2;

}  // namespace orv::input
