// Running one of the kit's programs as a child process and collecting what it said.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace orv::test {

struct ChildResult {
  int exit_code = -1;  // -1 when it did not exit normally
  std::string out;
  std::string err;
};

// Runs program with the arguments; environment entries "NAME=value" are added to (or
// replace) the test's own. Waits for it to end.
ChildResult RunChild(const std::string &program, const std::vector<std::string> &arguments,
                     const std::vector<std::string> &environment = {});

// The path of a program built with the tests.
std::string ProgramPath(const char *name);

std::vector<uint8_t> ReadBytes(const std::string &path);
void WriteBytes(const std::string &path, const std::vector<uint8_t> &bytes);

}  // namespace orv::test
