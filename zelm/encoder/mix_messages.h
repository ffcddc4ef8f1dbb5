// Texts the mixer reports through its progress callback (kind 2), and the name of its
// temporary file.
#pragma once

#include <cstdint>

namespace zelm::mix {

inline constexpr int32_t kKindProgress = 1;
inline constexpr int32_t kKindError = 2;

inline constexpr const char *kMsgOpenInput = "Couldn't open input Zelm file.";
// kMsgMixNotZelm of zelm/format/messages.h covers a file that is not a movie at all;
// the mixer gives the same text for one whose tables or records do not hold together.
inline constexpr const char *kMsgTempFile =
    "Couldn't create temporary file.\n\nSome possible reasons for this error include:\n"
    "  1) mixing to a read-only drive (like a CD-ROM),\n"
    "  2) mixing to a drive that is full (out of disk space), or\n"
    "  3) mixing multiple files to the same Zelm output filename.";
inline constexpr const char *kMsgOverwriteFormat =
    "Zelm couldn't overwrite, '%s', so the new Zelm file is called: '%s'.";
inline constexpr const char *kMsgRename = "Zelm couldn't rename the temporary file.";
inline constexpr const char *kTempNameFormat = "%s.tmp";

}  // namespace zelm::mix
