// POSIX implementation of directories and full path names.
#include "platform/directory.h"

#include <cerrno>
#include <fcntl.h>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace orv::platform {
namespace {

bool IsAsciiLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// "C:..." or "\...": names of the Windows forms that have no meaning on POSIX.
bool IsWindowsForm(const char *name) {
  // name[1] is read only once name[0] is known to be a letter, so a one-character name stops at
  // its terminator.
  return (IsAsciiLetter(name[0]) && name[1] == ':') || name[0] == '\\';
}

// Folds an absolute POSIX path: repeated '/', "." and ".." (never above the root).
std::string LexicallyNormal(std::string_view path) {
  std::vector<std::string_view> parts;
  size_t start = 0;
  // The bound includes path.size(), so a path ending in '/' yields one last empty part, which is
  // dropped below.
  while (start <= path.size()) {
    size_t end = path.find('/', start);
    if (end == std::string_view::npos) end = path.size();
    std::string_view part = path.substr(start, end - start);
    if (part == "..") {
      // At the root there is nothing to drop, so "/../a" becomes "/a".
      if (!parts.empty()) parts.pop_back();
    } else if (!part.empty() && part != ".") {
      parts.push_back(part);
    }
    start = end + 1;
  }
  std::string out;
  for (std::string_view part : parts) {
    out += '/';
    out += part;
  }
  // "/a/b/../" leaves the part "a" and ends in '/', giving "/a/"; with no parts left the result is
  // the root "/".
  if (out.empty() || path.back() == '/') out += '/';
  return out;
}

}  // namespace

bool CurrentDirectory(std::string *path) {
  std::string buffer(256, '\0');
  for (;;) {
    if (getcwd(buffer.data(), buffer.size())) {
      buffer.resize(std::char_traits<char>::length(buffer.c_str()));
      *path = std::move(buffer);
      return true;
    }
    // ERANGE means the buffer was too small, so it doubles from 256 to 512 and so on; another
    // error ends the search.
    if (errno != ERANGE) return false;
    buffer.resize(buffer.size() * 2);
  }
}

bool ChangeDirectory(const char *path) { return path && *path && chdir(path) == 0; }

bool CanEnterDirectory(const char *path) {
  if (!path || !*path) return false;
  struct stat st{};
  if (stat(path, &st) != 0 || !S_ISDIR(st.st_mode)) return false;
  // AT_EACCESS checks with the effective user and group, as chdir itself would.
  return faccessat(AT_FDCWD, path, X_OK, AT_EACCESS) == 0;
}

bool FullPathName(const char *name, std::string *full) {
  if (!name || !*name || IsWindowsForm(name)) return false;
  std::string joined;
  if (name[0] != '/') {
    if (!CurrentDirectory(&joined)) return false;
    // When the current directory is "/" this makes a double separator, which LexicallyNormal
    // folds.
    joined += '/';
  }
  joined += name;
  *full = LexicallyNormal(joined);
  return true;
}

}  // namespace orv::platform
