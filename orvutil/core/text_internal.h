// Pieces shared by the command-line, text and file-name helpers.
#pragma once

#include <cctype>
#include <cstddef>
#include <cstring>

namespace orv::text {

// Full paths hold at most this many characters (a buffer of 256 with its NUL).
inline constexpr size_t kMaxPathLength = 255;

// A blank: a code that is at most 32 taken as a signed byte, and not NUL; that is the
// codes 1..32 and 128..255.
constexpr bool IsBlank(char c) {
  const auto code = static_cast<unsigned char>(c);
  return (code >= 1 && code <= 32) || code >= 128;
}

constexpr bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Both the Windows backslash and the POSIX slash separate directories.
constexpr bool IsSeparator(char c) { return c == '\\' || c == '/'; }

constexpr bool IsAsciiLetter(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// "C:..." : a drive letter and its colon.
constexpr bool HasDrivePrefix(const char *name) {
  return IsAsciiLetter(name[0]) && name[1] == ':';
}

// The run-time library's locale-aware upper case of a byte.
inline int UpperCase(char c) { return std::toupper(static_cast<unsigned char>(c)); }

// Removes count characters at position at, moving the rest of the text left.
inline void RemoveChars(char *at, size_t count) {
  std::memmove(at, at + count, std::strlen(at + count) + 1);
}

// The separator to add to a path: the kind it already uses last; with none, a
// backslash after a drive letter and a slash otherwise.
inline char SeparatorFor(const char *path, size_t length) {
  for (size_t i = length; i-- > 0;) {
    if (IsSeparator(path[i])) return path[i];
  }
  return HasDrivePrefix(path) ? '\\' : '/';
}

}  // namespace orv::text
