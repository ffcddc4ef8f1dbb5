// The kit's readers report their progress through a message callback (a text and a
// kind); this one shows the progress texts in the status window, as front ends show
// their own, and turns a cancel in the window into the callback's cancel answer.
#pragma once

#include <cstdint>

namespace orv::status {

// Message kinds of the readers' callback.
inline constexpr int32_t kReaderProgress = 0;
inline constexpr int32_t kReaderFirstProgress = 1;  // the first text of a new stage
inline constexpr int32_t kReaderError = 2;

// An ORVMessageFn. Progress texts become the status line (nothing happens while no
// window is shown); returns 1 once the window has been closed by a confirmed cancel, so
// the reader stops. Errors are not shown: the caller's own callback takes them and
// passes progress on here.
uint8_t ShowReaderProgress(const char *text, int32_t kind) noexcept;

}  // namespace orv::status
