// Runs a front end in a child process whose files may not grow past a limit, as
// `ulimit -f` leaves a user's shell: the program must see its writes fail and say so,
// not be ended by SIGXFSZ.
#pragma once

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <string>

namespace orv::test {

struct LimitedRun {
  bool exited = false;  // false: ended by a signal
  int status = -1;      // the exit status, or the signal
  std::string errors;   // what it wrote to standard error
};

// `command` (one program and its arguments) runs in place of /bin/sh with its standard
// error in `errors_file`.
inline LimitedRun RunWithFileLimit(const std::string &command, rlim_t limit_bytes, const std::string &errors_file) {
  const std::string line = "exec " + command + " </dev/null >/dev/null 2>" + errors_file;
  const pid_t child = fork();
  if (child == 0) {
    const rlimit limit{limit_bytes, limit_bytes};
    if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(126);
    execl("/bin/sh", "sh", "-c", line.c_str(), static_cast<char *>(nullptr));
    _exit(127);
  }
  LimitedRun run;
  int raw = 0;
  if (child < 0 || waitpid(child, &raw, 0) != child) return run;
  run.exited = WIFEXITED(raw);
  run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : WTERMSIG(raw);
  std::ifstream in(errors_file);
  run.errors.assign(std::istreambuf_iterator<char>(in), {});
  return run;
}

}  // namespace orv::test
