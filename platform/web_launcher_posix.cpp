/*
 * Starts a program in a session of its own through posix_spawnp and uses that to hand web
 * addresses to the desktop's launcher. StartDetached builds a SpawnSetup, spawns with it and
 * returns the new process id, and the setup's destructor then frees the spawn objects.
 */
#include "platform/web_launcher.h"

#include <fcntl.h>
#include <spawn.h>

#include <array>

extern char **environ;

namespace orv::platform {
namespace {

constexpr const char *kNullDevice = "/dev/null";

// posix_spawn's attribute and file-action objects, released on every path.
struct SpawnSetup {
  posix_spawnattr_t attributes;
  posix_spawn_file_actions_t actions;
  bool ready = false;

  SpawnSetup() {
    if (posix_spawnattr_init(&attributes) != 0) return;
    // The destructor does nothing while ready is false, so the attributes initialised just above
    // have to be destroyed here.
    if (posix_spawn_file_actions_init(&actions) != 0) {
      posix_spawnattr_destroy(&attributes);
      return;
    }
    ready = posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID) == 0 &&
            posix_spawn_file_actions_addopen(&actions, 0, kNullDevice, O_RDONLY, 0) == 0 &&
            posix_spawn_file_actions_addopen(&actions, 1, kNullDevice, O_WRONLY, 0) == 0 &&
            posix_spawn_file_actions_addopen(&actions, 2, kNullDevice, O_WRONLY, 0) == 0;
    // With ready false the destructor skips Release, so the two objects are destroyed once.
    if (!ready) Release();
  }
  ~SpawnSetup() {
    if (ready) Release();
  }
  SpawnSetup(const SpawnSetup &) = delete;
  SpawnSetup &operator=(const SpawnSetup &) = delete;

 private:
  void Release() {
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
  }
};

}  // namespace

pid_t StartDetached(const char *program, const std::string &argument) {
  SpawnSetup setup;
  if (!setup.ready) return -1;
  // argv takes pointers to writable characters, so both strings are copied into locals that
  // outlive the spawn call.
  std::string name(program), arg(argument);
  std::array<char *, 3> argv = {name.data(), arg.data(), nullptr};
  pid_t pid = -1;
  if (posix_spawnp(&pid, program, &setup.actions, &setup.attributes, argv.data(), environ) != 0) return -1;
  return pid;
}

void OpenWebAddress(const std::string &address) { static_cast<void>(StartDetached(kWebLauncher, address)); }

}  // namespace orv::platform
