#include "player/movie_source.h"

#include <fcntl.h>
#include <unistd.h>

namespace orv::player {
namespace {

constexpr const char *kOwnProgramFile = "/proc/self/exe";

}  // namespace

bool OpenMovie::Open(const MovieName &name, uint32_t flags, int32_t extra_buffer) {
  Close();
  if (name.kind == MovieName::Kind::kFile) {
    vex_ = VexOpen(name.path.c_str(), flags, extra_buffer);
    return vex_ != nullptr;
  }
  // A movie inside a file: the decoder reads from a descriptor standing at the movie.
  const char *path = name.kind == MovieName::Kind::kOwnFile ? kOwnProgramFile : name.path.c_str();
  fd_ = open(path, O_RDONLY | O_CLOEXEC);
  if (fd_ < 0) return false;
  if (lseek(fd_, static_cast<off_t>(name.offset), SEEK_SET) < 0) {
    Close();
    return false;
  }
  vex_ = VexOpen(reinterpret_cast<const char *>(static_cast<intptr_t>(fd_)), flags | VEX_OPEN_FILE_HANDLE,
                 extra_buffer);
  if (!vex_) Close();
  return vex_ != nullptr;
}

bool OpenMovie::OpenImage(std::span<const uint8_t> image, uint32_t flags, int32_t extra_buffer) {
  Close();
  if (image.empty()) return false;
  vex_ = VexOpen(reinterpret_cast<const char *>(image.data()), flags | VEX_OPEN_MEMORY, extra_buffer);
  return vex_ != nullptr;
}

void OpenMovie::Close() {
  if (vex_) VexClose(vex_);
  vex_ = nullptr;
  if (fd_ >= 0) close(fd_);
  fd_ = -1;
}

std::string DisplayName(const MovieName &name) {
  switch (name.kind) {
    case MovieName::Kind::kFile: return name.path;
    case MovieName::Kind::kOwnFile: {
      // Appended rather than prefixed: GCC 12 warns falsely (-Wrestrict) on inserting a
      // literal in front of a temporary string.
      std::string text = ":";
      text += std::to_string(name.offset);
      return text;
    }
    case MovieName::Kind::kFileAtOffset: return name.path + "|" + std::to_string(name.offset);
  }
  return name.path;
}

}  // namespace orv::player
