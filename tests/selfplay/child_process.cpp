/*
 * Runs a program as a child process, waits for it to end and returns its exit code with everything
 * it wrote; small helpers read and write whole files for the tests. The child's output goes to
 * files, not pipes, so it can write any amount while the parent only waits. The files are read
 * after the wait, when they are complete.
 */
#include "selfplay/child_process.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>

#include "support/media.h"

extern char **environ;

namespace orv::test {
namespace {

std::string ReadText(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace

ChildResult RunChild(const std::string &program, const std::vector<std::string> &arguments,
                     const std::vector<std::string> &environment) {
  // Keyed by variable name, so a passed "A=2" replaces an inherited "A=1" and the child sees A
  // once.
  std::map<std::string, std::string> env;
  for (char **e = environ; *e; ++e) {
    const std::string entry(*e);
    env[entry.substr(0, entry.find('='))] = entry;
  }
  for (const auto &entry : environment) env[entry.substr(0, entry.find('='))] = entry;
  std::vector<std::string> env_list;
  for (auto &[name, entry] : env) env_list.push_back(entry);

  std::vector<std::string> args{program};
  args.insert(args.end(), arguments.begin(), arguments.end());
  // These point into args and env_list, which must stay unchanged until the spawn; both arrays
  // must end in a null pointer.
  std::vector<char *> argv, envp;
  for (auto &a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  for (auto &e : env_list) envp.push_back(e.data());
  envp.push_back(nullptr);

  const std::string dir = TempDir();
  const std::string out_path = dir + "/out", err_path = dir + "/err";
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // A child that reads its input gets end of file at once.
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&actions, 2, err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  ChildResult result;
  pid_t pid = -1;
  const int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) {
    // posix_spawn returns its error number and exit_code keeps its initial value.
    result.err = std::string("cannot start ") + program + ": " + std::strerror(spawned);
    return result;
  }
  int status = 0;
  // A signal can interrupt the wait, which is then repeated.
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  // A child killed by a signal has no exit code, so the initial value stays.
  if (WIFEXITED(status)) result.exit_code = WEXITSTATUS(status);
  result.out = ReadText(out_path);
  result.err = ReadText(err_path);
  return result;
}

std::string ProgramPath(const char *name) { return std::string(ORV_PROGRAM_DIR) + "/" + name; }

std::vector<uint8_t> ReadBytes(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

void WriteBytes(const std::string &path, const std::vector<uint8_t> &bytes) {
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char *>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace orv::test
