// Texts the compressed-video reader and the mixer report, in one place.
#pragma once

namespace zelm {

inline constexpr const char *kMsgOpenError = "Error opening file.";
inline constexpr const char *kMsgNotZelm = "Not a Zelm file.";
inline constexpr const char *kMsgNoFrames = "The file doesn't contain any compressed frames yet.";
inline constexpr const char *kMsgOutOfMemory = "Out of memory.";
inline constexpr const char *kMsgMixNotZelm = "Input file isn't a Zelm file.";

}  // namespace zelm
