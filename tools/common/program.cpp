/*
 * Reports failures and finishes output files: a caller writes to TemporaryName, then Commit
 * renames that over the output, replacing an existing file.
 */
#include "common/program.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>

namespace frontend {

int Fail(const char *program, const std::string &message, int code) {
  std::fprintf(stderr, "%s: %s\n", program, message.c_str());
  return code;
}

void WriteFilesSafely() { std::signal(SIGXFSZ, SIG_IGN); }

std::string TemporaryName(const std::string &output) { return output + ".tmp"; }

bool Commit(const std::string &temporary, const std::string &output, std::string &error) {
  if (std::rename(temporary.c_str(), output.c_str()) == 0) return true;
  // errno is read before the remove below, which may change it.
  error = output + ": " + std::strerror(errno);
  std::remove(temporary.c_str());
  return false;
}

}  // namespace frontend
