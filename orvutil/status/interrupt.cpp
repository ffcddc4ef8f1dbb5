/*
 * Counts each SIGINT in an atomic and writes a byte to a non-blocking pipe, so a poll on its read
 * end wakes. The first watch installs the handler and the last puts the previous one back, both
 * under the mutex. The pipe is made once and stays for later watches.
 */
#include "orvutil/status/interrupt.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <mutex>

namespace orv::status {
namespace {

// What the handler touches must be lock-free and async-signal-safe.
std::atomic<uint32_t> g_pending{0};
int g_wake[2] = {-1, -1};
std::mutex g_install_mutex;
int g_watches = 0;
struct sigaction g_previous {};

void OnInterrupt(int) {
  const int saved = errno;
  g_pending.fetch_add(1, std::memory_order_relaxed);
  const char byte = 1;
  [[maybe_unused]] ssize_t ignored = ::write(g_wake[1], &byte, 1);
  errno = saved;
}

}  // namespace

InterruptWatch::InterruptWatch() {
  std::lock_guard lock(g_install_mutex);
  if (g_watches++ > 0) return;
  if (g_wake[0] < 0 && ::pipe2(g_wake, O_CLOEXEC | O_NONBLOCK) != 0) g_wake[0] = g_wake[1] = -1;
  g_pending.store(0);
  struct sigaction action {};
  action.sa_handler = &OnInterrupt;
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;  // no restart: a read waiting for an answer sees the interrupt
  ::sigaction(SIGINT, &action, &g_previous);
}

InterruptWatch::~InterruptWatch() {
  std::lock_guard lock(g_install_mutex);
  if (--g_watches > 0) return;
  ::sigaction(SIGINT, &g_previous, nullptr);
}

int InterruptWatch::wake_descriptor() const { return g_wake[0]; }

uint32_t InterruptWatch::Take() {
  char drain[64];
  // Drained before the count is emptied: an interrupt in between leaves just a spare wake, while
  // the reverse order could leave a count that wakes nobody.
  while (g_wake[0] >= 0 && ::read(g_wake[0], drain, sizeof drain) > 0) {
  }
  return g_pending.exchange(0);
}

}  // namespace orv::status
