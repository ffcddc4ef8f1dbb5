// Where a movie's bytes are: a whole file, or a file from an offset on (the player's
// own program file for ":offset"). Readers that take a descriptor get one standing at
// the movie's first byte.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "player/file_list.h"

namespace orv::player {

struct MovieFile {
  std::string path;
  uint64_t offset = 0;
  bool whole_file = true;  // opened by name; else through a descriptor at the offset

  static MovieFile Of(const MovieName &name);
  // A descriptor standing at the movie's start (the caller closes it); -1 on failure.
  int OpenAtMovie() const;
  // The movie's first four bytes, when it has them.
  std::optional<std::array<char, 4>> Magic() const;
};

// Closes a descriptor when it goes.
class Descriptor {
 public:
  explicit Descriptor(int fd = -1) : fd_(fd) {}
  ~Descriptor();
  Descriptor(Descriptor &&other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
  Descriptor &operator=(Descriptor &&other) noexcept;
  int get() const { return fd_; }

 private:
  int fd_;
};

}  // namespace orv::player
