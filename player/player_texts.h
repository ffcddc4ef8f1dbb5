// Every text the player shows or sends, in one place so that the code and its tests
// use the same words.
#pragma once

#include <string_view>

namespace orv::player {

// The program title: the window caption and the title of its message boxes.
inline constexpr std::string_view kProgramTitle = "VexPlay";
// The one-line notice shown in the usage title and reported to a host.
inline constexpr std::string_view kProgramNotice = "ORV Video Tools palette-video movie player.";
// The usage box title is this prefix followed by the notice.
inline constexpr std::string_view kUsageTitlePrefix = "VexPlay  V 4.0i - ";
// The report to a host is this text, two blanks and the notice.
inline constexpr std::string_view kHostReportPrefix = "VexPlay - V4.0i";
// "--version" names the player's own version after the kit's.
inline constexpr std::string_view kPlayerVersionName = "VexPlay V4.0i";
// With /Q the caption shows this text followed by the frame number.
inline constexpr std::string_view kFrameCaptionPrefix = "VexPlay - Frame: ";

// Only a host whose title starts like this is asked whether it wants the report.
inline constexpr std::string_view kHostTitlePrefix = "Vexor for Windows";

// The profile entry whose switches /! adds to the command line.
inline constexpr const char *kProfileSection = "ORV Video Tools";
inline constexpr const char *kProfileQuickPlayKey = "VexQuickPlay";

// The error boxes: a movie that does not open ("Error opening file: " + name + "."),
// and a window or display buffer that cannot be made.
inline constexpr std::string_view kOpenErrorPrefix = "Error opening file: ";
inline constexpr std::string_view kOpenErrorSuffix = ".";
inline constexpr std::string_view kGraphicsBufferError = "Error opening graphics buffer.";

// The summary box (/S): its title, and the frame rate shown for /F alone.
inline constexpr const char *kSummaryTitle = "Vexor Summary";
inline constexpr std::string_view kAsFastAsPossibleText = "As fast as possible.";

// The summary's lines, in order: each label is followed by its figure. The breaks
// between the lines are part of the text as the summary has always shown it.
namespace summary_text {
inline constexpr std::string_view kFrameRate = "  Frame rate: ";
inline constexpr std::string_view kFrameRateObtained = "\r\n  Frame rate obtained: ";
inline constexpr std::string_view kFramesPlayed = "\r\n  Total frames played: ";
inline constexpr std::string_view kFramesSkipped = "\r\n  Skipped frames: ";
inline constexpr std::string_view kSoundSkips = "\r\n  Sound skips: ";
inline constexpr std::string_view kPlaybackTime = "\r\n  Total playback time: ";
inline constexpr std::string_view kOpenTime = "\r\n  Total open time: ";
inline constexpr std::string_view kAverageFrameSize = "\r\n\r\n  Average frame size: ";
inline constexpr std::string_view kHighestRate = "\r\n  Highest one second data rate: ";
inline constexpr std::string_view kHighestRateFrame = "\r\n  Highest one second data rate start frame: ";
inline constexpr std::string_view kDeviceSpeed = "\r\n  Speed of playback device: ";
inline constexpr std::string_view kMemoryUsed = "\r\n  Memory used for playback: ";
inline constexpr std::string_view kExtraBuffer = "\r\n  Total extra buffering memory: ";
inline constexpr std::string_view kExtraBufferUsed = "\r\n  Highest extra buffering memory used: ";
inline constexpr std::string_view kVideoShare = "\r\n\n  Percentage spent decompressing video: ";
inline constexpr std::string_view kAudioShare = "\r\n  Percentage spent decompressing audio: ";
inline constexpr std::string_view kBlitShare = "\r\n  Percentage spent blitting: ";
inline constexpr std::string_view kReadShare = "\r\n  Percentage spent reading: ";
inline constexpr std::string_view kBackgroundReadShare = "\r\n  Percentage spent background reading: ";
inline constexpr std::string_view kSlowestFrame = " (when idle)\r\n\n  Slowest frame: ";
inline constexpr std::string_view kSecondSlowestFrame = "\r\n  Second slowest frame: ";
inline constexpr std::string_view kSlowFrameRate = "  Frame rate: ";  // after each slowest frame
inline constexpr std::string_view kScreenColors = "\r\n\r\n  Screen colors: ";
inline constexpr std::string_view kDisplayBlitter = "\r\n  Display blitter: ";
}  // namespace summary_text

// The display types' names, as the summary's "Display blitter" line starts.
namespace display_text {
inline constexpr const char *kAutomatic = "Automatic";
inline constexpr const char *kFullScreen320x240 = "Full screen 320x240";
inline constexpr const char *kFullScreen320x200 = "Full screen 320x200";
inline constexpr const char *kFullScreenDirect = "Full screen 320x200 direct";
inline constexpr const char *kStandardDibs = "Standard Windows DIBs";
inline constexpr const char *kDibSection = "DIBSection";
// What follows the name when the player's own blitters write the window: " with
// accelerated blitting (32-bit 1x)", the depth, the mode and, for the doubling
// blitters' SIMD versions, " using MMX".
inline constexpr std::string_view kAcceleratedOpen = " with accelerated blitting (";
inline constexpr std::string_view kAcceleratedClose = ")";
inline constexpr const char *kDepth8 = "8-bit";
inline constexpr const char *kDepth16 = "16-bit";
inline constexpr const char *kDepth32 = "32-bit";
inline constexpr const char *kMode1x = "1x";
inline constexpr const char *kMode2x = "2x";
inline constexpr const char *kMode2xInterlaced = "2x Interlaced";
inline constexpr const char *kMode2xSmoothing = "2x Smoothing";
inline constexpr std::string_view kUsingSimd = " using MMX";
}  // namespace display_text

// The movie name extension added to names without one.
inline constexpr std::string_view kDefaultExtension = ".Vxr";

inline constexpr std::string_view kUsageText =
    "  SYNTAX: VexPly <Vex1 Vex2...> [/Switches]\r\n"
    "  Switches:\r\n"
    "    /P  \t- Preload the entire Vexor animation.\r\n"
    "    /L##\t- Loop the animation (/L for infinite).\r\n"
    "    /F##\t- Use this frame rate (/F for fast).\r\n"
    "    /T##\t- Play the specified sound tracks.\r\n"
    "    /S  \t- Show the playback summary when finished.\r\n"
    "    /X##\t- Specifies the X coordinate of the playback.\r\n"
    "    /Y##\t- Specifies the Y coordinate of the playback.\r\n"
    "    /B  \t- Double-buffer (slower, but reduces tearing).\r\n"
    "    /M##\t- Simulate this read speed (in bytes/second).\r\n"
    "    /E##\t- Use this much extra memory for buffering.\r\n"
    "    /G  \t- Fill the extra memory buffer in VexOpen.\r\n"
    "    /U##\t- Disable controls: 1=pause, 2=skip, 4=quit.\r\n"
    "    /N  \t- Never skip frames when falling behind.\r\n"
    "    /C  \t- Don't clear the buffer in between animations.\r\n"
    "    /O  \t- Play sound tracks only - no video.\r\n"
    "    /K  \t- Only show differences between frames.\r\n"
    "    /A##\t- Height scaling: 1=Interlace, 2=Double, 3=Force none.\r\n"
    "    /Z  \t- Use DirectSound for sound output.\r\n"
    "    /Q  \t- Show current frame number in caption.\r\n"
    "    /I# \t- Window style: 1=thin border, 2=thin, no caption, 3=no caption, 4=nothing.\r\n"
    "        \t    Add 100 for always-on-top.  Add 1000 to hide the cursor.\r\n"
    "    /J  \t- Don't pause the video when the focus is lost.\r\n"
    "    /R##\t- Remap options: 1=remap to current system palette, 2=don't remap at all.\r\n"
    "    /W##\t- Stretch to this width in pixels (slow!!)\r\n"
    "    /H##\t- Stretch to this height in pixels (slow!!)\r\n"
    "    /@  \t- Don't use MMX (even if supported by the CPU).\r\n"
    "    /D##\t- Display resolution: 1=640x400, 2=640x480, 3=800x600, 4=1024x768.\r\n"
    "    /V##\t- Video type: 1=320x240, 2=320x200, 3=Standard, 4=DIBSection.\r\n"
    "        \t    Add 128 for interlaced, 256 for smoothing, or 384 for no DirectDraw.\r\n";

}  // namespace orv::player
