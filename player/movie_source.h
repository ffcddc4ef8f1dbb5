// Opening the movies of the file list: a plain file, a movie inside the player's own
// program file (":offset"), or a movie inside another file ("file|offset"); and a
// movie held in memory.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "player/file_list.h"
#include "vexor.h"

namespace orv::player {

class OpenMovie {
 public:
  OpenMovie() = default;
  ~OpenMovie() { Close(); }
  OpenMovie(const OpenMovie &) = delete;
  OpenMovie &operator=(const OpenMovie &) = delete;

  // False when the movie cannot be opened.
  bool Open(const MovieName &name, uint32_t flags, int32_t extra_buffer);
  // A whole movie file held in memory, which must outlive the movie.
  bool OpenImage(std::span<const uint8_t> image, uint32_t flags, int32_t extra_buffer);
  void Close();

  Vex *vex() const { return vex_; }

 private:
  Vex *vex_ = nullptr;
  int fd_ = -1;  // the file a movie at an offset is read from
};

// The name the error box shows for a movie.
std::string DisplayName(const MovieName &name);

}  // namespace orv::player
