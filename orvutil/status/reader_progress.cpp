/*
 * Sets the status line before asking StatusCheck, so a cancel met while drawing already stops the
 * reader.
 */
#include "orvutil/status/reader_progress.h"

#include "orvutil.h"

namespace orv::status {

uint8_t ShowReaderProgress(const char *text, int32_t kind) noexcept {
  if (kind != kReaderProgress && kind != kReaderFirstProgress) return 0;
  StatusSet(text);
  return StatusCheck() != 0 ? 1 : 0;
}

}  // namespace orv::status
