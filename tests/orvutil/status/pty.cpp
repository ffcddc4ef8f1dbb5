/*
 * Opens a pseudo-terminal pair and lets a test play the user: text written to the master reaches
 * the program as typed input, and what the program writes to the slave is read back from the
 * master. Reading consumes the output, so each call returns only what came since the last one.
 */
#include "orvutil/status/pty.h"

#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

namespace orv::status::testing {

Pty::Pty(int columns) {
  winsize size{};
  size.ws_col = static_cast<unsigned short>(columns);
  size.ws_row = 24;
  ::openpty(&master_, &slave_, nullptr, nullptr, &size);
  termios mode{};
  ::tcgetattr(slave_, &mode);
  mode.c_lflag &= ~static_cast<tcflag_t>(ECHO);  // the test reads what the program wrote, not what it typed
  mode.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  ::tcsetattr(slave_, TCSANOW, &mode);
}

Pty::~Pty() {
  ::close(master_);
  ::close(slave_);
}

std::string Pty::Output() {
  std::string out;
  char buffer[512];
  pollfd wait{master_, POLLIN, 0};
  // A timeout of 0 makes this return at once when nothing is pending.
  while (::poll(&wait, 1, 0) > 0 && (wait.revents & POLLIN)) {
    const ssize_t got = ::read(master_, buffer, sizeof buffer);
    if (got <= 0) break;
    out.append(buffer, static_cast<size_t>(got));
  }
  return out;
}

std::string Pty::WaitFor(std::string_view text) {
  std::string out;
  char buffer[512];
  // 100 rounds of 50 ms bound a silent wait to about 5 seconds.
  for (int round = 0; round < 100 && out.find(text) == std::string::npos; ++round) {
    pollfd wait{master_, POLLIN, 0};
    if (::poll(&wait, 1, 50) <= 0) continue;
    const ssize_t got = ::read(master_, buffer, sizeof buffer);
    if (got > 0) out.append(buffer, static_cast<size_t>(got));
  }
  return out;
}

void Pty::Type(std::string_view text) {
  [[maybe_unused]] ssize_t done = ::write(master_, text.data(), text.size());
}

}  // namespace orv::status::testing
