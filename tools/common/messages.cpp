#include "common/messages.h"

#include "orvutil/status/reader_progress.h"

namespace frontend {
namespace {

constexpr int32_t kMessageError = 2;
constexpr int32_t kMessageDeclined = 3;

bool &DeclinedSlot() {
  static bool declined = false;
  return declined;
}

}  // namespace

std::string &LastError() {
  static std::string last;
  return last;
}

bool OverwriteDeclined() { return DeclinedSlot(); }

uint8_t KeepMessages(const char *text, int32_t kind) {
  if (kind == kMessageError && text) LastError() = text;
  if (kind == kMessageDeclined) DeclinedSlot() = true;
  // Progress texts go on to the status window when one is shown (a cancel there stops
  // the reader); without a window this does nothing.
  return orv::status::ShowReaderProgress(text, kind);
}

}  // namespace frontend
