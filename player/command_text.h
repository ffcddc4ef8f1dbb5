// The player's command line as an editable text that knows which characters belong
// to movie names.
//
// Switches are a slash and a letter anywhere in the text. Here an absolute path starts
// with a slash too, so a token in double quotes, or one that names an existing file
// (as given, or once the default extension is added), is a name and never a switch:
// the switch operations below skip its characters.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace orv::player {

// Whether a path names an existing file (anything but a directory).
using FileExists = std::function<bool(const std::string &path)>;
bool PathIsExistingFile(const std::string &path);
// Whether a path names an existing directory.
bool PathIsDirectory(const std::string &path);

// A blank separates tokens: the control codes and the space. Bytes of 128 and above
// belong to names (file names here are UTF-8).
constexpr bool IsBlank(char c) {
  const auto code = static_cast<unsigned char>(c);
  return code >= 1 && code <= 32;
}
constexpr bool IsDigit(char c) { return c >= '0' && c <= '9'; }

class CommandText {
 public:
  CommandText() = default;
  // Marks the names of text; exists decides which unquoted tokens name files.
  CommandText(std::string_view text, const FileExists &exists);

  const std::string &text() const { return text_; }
  size_t size() const { return text_.size(); }
  bool empty() const { return text_.empty(); }
  // True when the character at index belongs to a name.
  bool IsNameAt(size_t index) const { return names_[index] != 0; }

  // Adds other after a blank (no blank when either text is empty).
  void Append(const CommandText &other);
  // Marks the whole text as names, one per comma-separated piece (the whole text
  // when it names a file as it is): a program argument that holds no switches.
  void MarkAsNames(const FileExists &exists);
  void Erase(size_t position, size_t count);
  void Trim();

  // The first slash and letter (either case) followed by a character below '0' or
  // by the end: removes those two characters and returns true.
  bool TakeFlag(char letter);
  // The first slash and letter followed by digits or a minus sign and digits: removes
  // it with all its digits and returns the value. Values beyond 32 bits come back
  // held at +-2^32, out of every 32-bit range, so that the caller can refuse them.
  std::optional<int64_t> TakeNumber(char letter);
  // Each slash, minus sign and letter removes every earlier slash and that letter with
  // its argument, then itself; a slash and minus sign at the very end are cut off.
  void CancelMinusSwitches();
  // True while a slash outside the names is left (an unknown switch).
  bool HasSwitchLeft() const;

 private:
  bool IsSwitchAt(size_t index, char letter) const;
  size_t FindSwitch(char letter, size_t from, size_t limit) const;
  size_t ArgumentEnd(size_t from, size_t limit) const;
  void CancelEarlier(size_t &cancel_at, char letter);

  std::string text_;
  std::string names_;  // one byte per character of text_: 1 inside a name
};

// How much of an unquoted token is a name given as a whole: all of it when the token
// (as given or with the default extension, or for "file|offset" the part before the
// bar) names an existing file; else 0.
size_t FileNameLength(std::string_view token, const FileExists &exists);

}  // namespace orv::player
