// File-name helpers: extensions, full names, drives, directories, the
// pieces of a path, and the size of a named file.
//
// Both '\\' and '/' separate directories. Names are resolved by the platform layer;
// a name it cannot resolve (on POSIX a Windows-form name such as "C:\DIR") is kept as
// it is. Results longer than 255 characters are refused: the name is left as it was.
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "orvutil.h"
#include "orvutil/core/text_internal.h"
#include "platform/directory.h"

namespace {

namespace pf = orv::platform;
using orv::text::HasDrivePrefix;
using orv::text::IsSeparator;
using orv::text::kMaxPathLength;

// The extension piece of GetFilePieces holds at most 7 characters with its dot.
constexpr size_t kMaxExtensionLength = 7;
constexpr std::string_view kAllFiles = "*.*";

bool Fits(const std::string &text) { return text.size() <= kMaxPathLength; }

void Store(char *destination, const std::string &text) {
  std::memcpy(destination, text.c_str(), text.size() + 1);
}

// The length of the root of a full path: "C:\" (3), "/" or "\" (1), none (0).
size_t RootLength(const std::string &path) {
  if (HasDrivePrefix(path.c_str())) return IsSeparator(path[2]) ? 3 : 2;
  return !path.empty() && IsSeparator(path[0]) ? 1 : 0;
}

// Drops trailing separators; a root keeps its own.
void StripTrailingSeparators(std::string *path) {
  const size_t root = RootLength(*path);
  while (path->size() > root && IsSeparator(path->back())) path->pop_back();
}

// The trimmed text.
std::string Trimmed(const char *text) {
  std::string out(text);
  Trim(out.data());
  out.resize(std::strlen(out.c_str()));
  return out;
}

struct PathPieces {
  std::string_view drive, directory, name, extension;
};

// Splits a path into drive ("C:"), directory (up to its last separator), base name
// and extension (from the last dot of the name on).
PathPieces Split(std::string_view path) {
  PathPieces pieces;
  size_t start = 0;
  if (path.size() >= 2 && HasDrivePrefix(path.data())) {
    pieces.drive = path.substr(0, 2);
    start = 2;
  }
  size_t name_start = start;
  for (size_t i = path.size(); i-- > start;) {
    if (IsSeparator(path[i])) {
      name_start = i + 1;
      break;
    }
  }
  pieces.directory = path.substr(start, name_start - start);
  std::string_view file = path.substr(name_start);
  const size_t dot = file.rfind('.');
  pieces.name = dot == std::string_view::npos ? file : file.substr(0, dot);
  pieces.extension = dot == std::string_view::npos ? std::string_view() : file.substr(dot);
  return pieces;
}

}  // namespace

extern "C" ORV_API char *HasExtension(const char *name) noexcept {
  if (!name) return nullptr;
  for (const char *p = name + std::strlen(name); p-- > name;) {
    if (*p == '.') return const_cast<char *>(p);
    if (*p == ':' || IsSeparator(*p)) return nullptr;
  }
  return nullptr;
}

extern "C" ORV_API void ExpandFileName(char *name) noexcept {
  if (!name) return;
  std::string full;
  if (pf::FullPathName(name, &full) && Fits(full)) Store(name, full);
}

extern "C" ORV_API char GetDrive(char *name) noexcept {
  if (!name) return '\0';
  ExpandFileName(name);
  return static_cast<char>(orv::text::UpperCase(name[0]));
}

extern "C" ORV_API int32_t IsDirectory(char *path, int32_t stay) noexcept {
  if (!path) return 0;
  std::string full;
  if (!pf::FullPathName(path, &full)) return 0;
  StripTrailingSeparators(&full);
  if (!Fits(full)) return 0;
  Store(path, full);
  if (stay) return pf::ChangeDirectory(path) ? 1 : 0;
  return pf::CanEnterDirectory(path) ? 1 : 0;
}

extern "C" ORV_API void GetFilePieces(char *path, uint8_t keep_drive, uint8_t keep_directory,
                                      uint8_t keep_name, uint8_t keep_extension) noexcept {
  if (!path) return;
  std::string work = Trimmed(path);
  if (work.empty()) {
    *path = '\0';
    return;
  }
  bool is_directory = false;
  if (std::string full; pf::FullPathName(work.c_str(), &full)) {
    if (!Fits(full)) return;
    work = std::move(full);
    if (pf::CanEnterDirectory(work.c_str())) {
      is_directory = true;
      StripTrailingSeparators(&work);
      if (!IsSeparator(work.back())) work += orv::text::SeparatorFor(work.c_str(), work.size());
      work += kAllFiles;
    }
  }
  const PathPieces pieces = Split(work);
  if (pieces.extension.size() > kMaxExtensionLength) return;
  std::string rebuilt;
  if (keep_drive) rebuilt += pieces.drive;
  if (keep_directory) rebuilt += pieces.directory;
  if (keep_name && !is_directory) rebuilt += pieces.name;
  if (keep_extension && !is_directory) rebuilt += pieces.extension;
  if (!Fits(rebuilt)) return;
  Store(path, rebuilt);
}

extern "C" ORV_API uint32_t orvfilesize(const char *name) noexcept {
  if (!name) return 0;
  ORVFile *file = ORVFileOpen(0, name, ORVFILE_READ);
  if (!file) return 0;
  const uint32_t size = ORVFileSize(file);
  ORVFileClose(file);
  return size;
}
