/*
 * Writes text to standard error as given, adding no newline; null is ignored.
 */
#include "platform/debug_output.h"

#include <cstdio>

namespace orv::platform {

void DebugOutput(const char *text) {
  if (text) std::fputs(text, stderr);
}

}  // namespace orv::platform
