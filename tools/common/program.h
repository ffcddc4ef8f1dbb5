// What every front end does the same way: its one-line failures, writing files so
// that a full disk or a file-size limit is an ordinary failure, and output written
// under a temporary name that takes the real name only when complete.
#pragma once

#include <string>

namespace frontend {

// "PROGRAM: MESSAGE" on standard error; returns `code` for main to return.
int Fail(const char *program, const std::string &message, int code = 1);

// A write past the process's file-size limit then fails with EFBIG instead of ending
// the program (SIGXFSZ), so the front end reports it and removes its temporary file.
void WriteFilesSafely();

// OUTPUT.tmp, beside the output.
std::string TemporaryName(const std::string &output);
// Renames the finished temporary file to `output`; false with `error` set (and the
// temporary removed) when it cannot.
bool Commit(const std::string &temporary, const std::string &output, std::string &error);

}  // namespace frontend
