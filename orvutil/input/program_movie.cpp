#include "orvutil/input/program_movie.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <vector>

#include "vexor.h"

namespace orv::input {
namespace {

constexpr size_t kStringAreaSize = 64;
// Any input is searched whole when it is no program file, so the search reads large
// pieces and looks through them with memmem.
constexpr size_t kChunk = 1 << 20;

// Put together at run time, so that this library never holds the marker's bytes
// itself (the packaging tool finds the area by them).
std::string StringAreaMarker() { return std::string("VEXSTR") + "01"; }

struct Descriptor {
  int fd = -1;
  ~Descriptor() {
    if (fd >= 0) ::close(fd);
  }
};

// ":digits" in the area's text (which ends at a tilde or a zero byte).
std::optional<uint64_t> OffsetInArea(const char *area, size_t size) {
  for (size_t i = 0; i < size && area[i] != '~' && area[i] != '\0'; ++i) {
    if (area[i] != ':' || i + 1 >= size || !std::isdigit(static_cast<unsigned char>(area[i + 1]))) continue;
    uint64_t value = 0;
    for (size_t j = i + 1; j < size && std::isdigit(static_cast<unsigned char>(area[j])); ++j) {
      value = value * 10 + static_cast<uint64_t>(area[j] - '0');
      if (value > UINT32_MAX) return std::nullopt;
    }
    return value;
  }
  return std::nullopt;
}

}  // namespace

std::optional<uint32_t> FindProgramMovie(const std::string &name) {
  Descriptor file;
  file.fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
  struct stat info {};
  if (file.fd < 0 || ::fstat(file.fd, &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
  const std::string marker = StringAreaMarker();
  const size_t keep = marker.size() + kStringAreaSize;
  std::vector<char> window(kChunk + keep);
  size_t held = 0;
  for (;;) {
    const ssize_t got = ::read(file.fd, window.data() + held, kChunk);
    if (got < 0) return std::nullopt;
    const size_t end = held + static_cast<size_t>(got);
    const void *found = ::memmem(window.data(), end, marker.data(), marker.size());
    const size_t at = found ? static_cast<size_t>(static_cast<const char *>(found) - window.data()) : end;
    if (at < end && (at + keep <= end || got == 0)) {
      const auto offset = OffsetInArea(window.data() + at + marker.size(), std::min(kStringAreaSize, end - at - marker.size()));
      if (!offset || *offset >= static_cast<uint64_t>(info.st_size)) return std::nullopt;
      return static_cast<uint32_t>(*offset);
    }
    if (got == 0) return std::nullopt;
    // Keep the tail, where a marker may have been cut.
    const size_t tail = std::min(end, keep);
    std::memmove(window.data(), window.data() + end - tail, tail);
    held = tail;
  }
}

std::optional<OpenedSound> OpenProgramVexorSound(const std::string &name, uint32_t offset, uint32_t track,
                                                 ORVMessageFn callback, bool *refused) {
  auto file = std::make_shared<Descriptor>();
  file->fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
  if (file->fd < 0) return std::nullopt;
  const int fd = file->fd;
  // Each open starts where the movie does.
  const VexOpener open = [fd, offset](uint32_t track_flags) -> Vex * {
    if (::lseek(fd, offset, SEEK_SET) != static_cast<off_t>(offset)) return nullptr;
    return VexOpen(reinterpret_cast<const char *>(static_cast<intptr_t>(fd)), VEX_OPEN_FILE_HANDLE | track_flags, -1);
  };
  return OpenVexorSound(open, track, callback, refused, file);
}

std::optional<OpenedSound> OpenProgramZelmSound(const std::string &name, uint32_t offset, uint32_t track,
                                                ORVMessageFn callback, bool *refused) {
  auto file = std::make_shared<Descriptor>();
  file->fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
  if (file->fd < 0) return std::nullopt;
  const int fd = file->fd;
  const ZelmOpener open = [fd, offset](uint32_t flags) -> CVReader * {
    if (::lseek(fd, offset, SEEK_SET) != static_cast<off_t>(offset)) return nullptr;
    return CVOpen(reinterpret_cast<const char *>(static_cast<intptr_t>(fd)), CV_OPEN_HANDLE | flags);
  };
  return OpenZelmSound(open, track, callback, refused, file);
}

}  // namespace orv::input
