// The debugger output: diagnostic lines go to standard error.
#pragma once

namespace orv::platform {

void DebugOutput(const char *text);

}  // namespace orv::platform
