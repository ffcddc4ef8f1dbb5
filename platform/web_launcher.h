// Opening a web address in the user's browser (ShellExecute's "open" on Windows): the
// desktop's launcher, started directly (never through a shell) and left to run on its
// own.
#pragma once

#include <sys/types.h>

#include <string>

namespace orv::platform {

// The desktop's launcher for addresses, looked up on PATH.
inline constexpr const char *kWebLauncher = "xdg-open";

// Starts program (looked up on PATH) with the one argument in a session of its own,
// with standard input and output on /dev/null. Returns its process id, or -1 when it
// could not be started. The caller may wait for it or leave it.
pid_t StartDetached(const char *program, const std::string &argument);

// Starts the launcher on the address; a failure is ignored.
void OpenWebAddress(const std::string &address);

}  // namespace orv::platform
