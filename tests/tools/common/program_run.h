// Runs a front end as a user's shell would, with no input, and keeps what matters to
// the tests: its exit status and what it wrote to standard error.
#pragma once

#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

namespace orv::test {

struct Outcome {
  int status;          // the exit status; -1 when ended by a signal
  std::string errors;  // standard error
};

// `program` with `arguments` (shell words); standard error goes through `errors_file`.
inline Outcome RunProgram(const std::string &program, const std::string &arguments, const std::string &errors_file) {
  const std::string command = program + " " + arguments + " </dev/null >/dev/null 2>" + errors_file;
  const int raw = std::system(command.c_str());
  std::ifstream in(errors_file);
  return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, std::string(std::istreambuf_iterator<char>(in), {})};
}

}  // namespace orv::test
