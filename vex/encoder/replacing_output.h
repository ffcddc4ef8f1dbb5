// The output file of a movie: written under a temporary name in the output's own
// directory and moved over the output name in one step when complete, so that a
// failure never leaves half a movie and never loses the movie the name held before.
#pragma once

#include <string>

namespace vexenc {

class ReplacingOutput {
 public:
  ReplacingOutput() = default;
  ReplacingOutput(const ReplacingOutput &) = delete;
  ReplacingOutput &operator=(const ReplacingOutput &) = delete;
  // Removes the temporary file unless it was committed.
  ~ReplacingOutput();

  // Makes an empty temporary file beside `path`; false with `error` naming the output
  // and the reason.
  bool Begin(const std::string &path, std::string &error);
  // A name of the temporary file short enough for the buffered file layer's record,
  // however long the output's own name is.
  const std::string &temp_name() const { return temp_name_; }
  // Moves the temporary file over the output name (replacing a file there).
  bool Commit(std::string &error);
  // Removes the temporary file now.
  void Abandon();

 private:
  std::string path_;
  std::string leaf_;       // the temporary file's name inside the directory
  std::string temp_name_;  // a path to it
  int directory_ = -1;     // the output's directory, held open
};

}  // namespace vexenc
