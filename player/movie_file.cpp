/*
 * Turns a movie name into a path and start offset, then opens that place for readers. Of makes the
 * choice once, so the two openers need no knowledge of the name's kind. OpenAtMovie hands its
 * descriptor to the caller, while Magic closes its own through Descriptor.
 */
#include "player/movie_file.h"

#include <fcntl.h>
#include <unistd.h>

namespace orv::player {
namespace {

constexpr const char *kOwnProgramFile = "/proc/self/exe";

}  // namespace

MovieFile MovieFile::Of(const MovieName &name) {
  switch (name.kind) {
    case MovieName::Kind::kFile: return {name.path, 0, true};
    case MovieName::Kind::kOwnFile: return {kOwnProgramFile, name.offset, false};
    case MovieName::Kind::kFileAtOffset: return {name.path, name.offset, false};
  }
  return {name.path, 0, true};
}

int MovieFile::OpenAtMovie() const {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return -1;
  if (lseek(fd, static_cast<off_t>(offset), SEEK_SET) < 0) {
    close(fd);
    return -1;
  }
  return fd;
}

std::optional<std::array<char, 4>> MovieFile::Magic() const {
  const Descriptor fd(open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (fd.get() < 0) return std::nullopt;
  std::array<char, 4> magic{};
  // A file with fewer than four bytes after the offset gives a short count and so no magic.
  if (pread(fd.get(), magic.data(), magic.size(), static_cast<off_t>(offset)) != static_cast<ssize_t>(magic.size()))
    return std::nullopt;
  return magic;
}

Descriptor::~Descriptor() {
  if (fd_ >= 0) close(fd_);
}

Descriptor &Descriptor::operator=(Descriptor &&other) noexcept {
  // Without this test a self-assignment would close the descriptor and then lose it.
  if (this != &other) {
    if (fd_ >= 0) close(fd_);
    fd_ = other.fd_;
    other.fd_ = -1;
  }
  return *this;
}

}  // namespace orv::player
