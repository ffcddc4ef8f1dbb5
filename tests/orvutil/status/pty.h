// A pseudo-terminal for driving the terminal status: the program side writes and
// reads the slave, the test types into and reads from the master.
#pragma once

#include <string>
#include <string_view>

namespace orv::status::testing {

class Pty {
 public:
  explicit Pty(int columns = 80);
  ~Pty();
  Pty(const Pty &) = delete;
  Pty &operator=(const Pty &) = delete;

  int slave() const { return slave_; }
  // What the program has written so far (and not read before).
  std::string Output();
  // Waits (at most a few seconds) until the output holds text; returns everything read.
  std::string WaitFor(std::string_view text);
  void Type(std::string_view text);

 private:
  int master_ = -1;
  int slave_ = -1;
};

}  // namespace orv::status::testing
