// Every text the encoder library reports, in one place.
#pragma once

namespace zelm::encoder {

// Progress (kind 1).
inline constexpr const char *kMsgCompressing = "Compressing";
// These are string literals, so a callback may keep the pointer after it returns.
inline constexpr const char *kStageCompressY = "Compressing Y plane";
inline constexpr const char *kStageCompressCr = "Compressing Cr plane";
inline constexpr const char *kStageCompressCb = "Compressing Cb plane";
inline constexpr const char *kStageCompressAlpha = "Compressing alpha plane";
// The high-plane texts cover Y, Cr and alpha; there is none for Cb.
inline constexpr const char *kStageHighY = "Compressing Y high-plane";
inline constexpr const char *kStageHighCr = "Compressing Cr high-plane";
inline constexpr const char *kStageHighAlpha = "Compressing alpha high-plane";
inline constexpr const char *kStageAllocating = "Allocating bandwidth";
inline constexpr const char *kStageMerging = "Merging multi-resolution planes";
inline constexpr const char *kStageEncodeY = "Encoding Y plane";
inline constexpr const char *kStageEncodeCr = "Encoding Cr plane";
inline constexpr const char *kStageEncodeCb = "Encoding Cb plane";
inline constexpr const char *kStageEncodeAlpha = "Encoding alpha plane";

// Errors (kind 2).
inline constexpr const char *kMsgNoTempFile =
    "Couldn't create temporary file.\n\nSome possible reasons for this error include:\n"
    "  1) compressing to a read-only drive (like a CD-ROM),\n"
    "  2) compressing to a drive that is full (out of disk space), or\n"
    "  3) compressing multiple files to the same Zelm output filename.";
// ZelmMake reports this both when the block cannot be had and when a track fails to open, each
// time with a null handle.
inline constexpr const char *kMsgOutOfMemory = "Out of memory!";
// A printf format: the wanted output name comes first, the name the file really has second. A
// caller's buffer must hold both names and the fixed words; ZelmMix allows 128 bytes for the
// latter.
inline constexpr const char *kFmtCannotOverwrite =
    "Zelm couldn't overwrite, '%s', so the new Zelm file is called: '%s'.";
// ZelmMix reports this after the movie is complete, and still returns its size.
inline constexpr const char *kMsgCannotRename = "Zelm couldn't rename the temporary file.";

// Internal consistency errors, shown in a message box.
inline constexpr const char *kBoxCaption = "Zelm Error";
inline constexpr const char *kBoxUnknownBlockType = "Unknown block type.";
inline constexpr const char *kBoxBandwidthError = "Bandwidth error!";

// The temporary file beside the output.
inline constexpr const char *kTempNameFormat = "%s.tmp";

}  // namespace zelm::encoder
