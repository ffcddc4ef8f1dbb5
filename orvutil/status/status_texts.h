// Every text the status window, the questions and the dialog runner show.
#pragma once

#include <cstddef>
#include <string_view>

namespace orv::status {

inline constexpr std::string_view kLoading = "Loading...";
inline constexpr std::string_view kAskCancel = "Do you want to cancel?";
inline constexpr std::string_view kAnsweredYes = " Yes.";
inline constexpr std::string_view kAnsweredNo = " No.";
inline constexpr std::string_view kCancelButton = "&Cancel";
inline constexpr std::string_view kDoneButton = "&Done";
inline constexpr std::string_view kCouldNotCreateWindow = "Couldn't create window.";
inline constexpr const char *kDoneCaptionFormat = "%s - Done!";
inline constexpr std::string_view kSameInputAndOutput = "Output filename must be different than the input filename.";
inline constexpr std::string_view kOverwritePrefix = "File ";
inline constexpr std::string_view kOverwriteSuffix = " exists, overwrite?";
inline constexpr std::string_view kReportSeparator = " - ";
inline constexpr std::string_view kReportLineBreak = "\r\n  ";
// The terminal's stand-ins for the window's Done button and for a missing terminal.
inline constexpr std::string_view kPressEnterToClose = "Done. Press Enter to close.";
inline constexpr std::string_view kNoTerminalAnswer = " (no terminal: the default answer)";

// Field sizes, terminator not counted.
inline constexpr size_t kStatusLineChars = 99;
inline constexpr size_t kFooterChars = 95;
inline constexpr size_t kCaptionChars = 255;

// Host messages.
inline constexpr unsigned kHostRestoredMessage = 2304;
inline constexpr unsigned kHostReportNumber = 4660;

}  // namespace orv::status
