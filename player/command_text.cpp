#include "player/command_text.h"

#include <sys/stat.h>

#include <algorithm>

#include "player/player_texts.h"

namespace orv::player {
namespace {

// Past every 32-bit value, yet far from overflowing the sum below.
constexpr int64_t kLargestMagnitude = int64_t{1} << 32;

constexpr char UpperAscii(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; }

// A flag switch's letter is followed by the end or a character below '0' (blank,
// slash, minus sign, ...). Bytes of 128 and above are name characters, not that.
constexpr bool EndsFlag(char c) { return static_cast<unsigned char>(c) < '0'; }

// "file|123": the position of the bar when digits, and only digits, follow it.
std::optional<size_t> OffsetBar(std::string_view token) {
  const size_t bar = token.rfind('|');
  if (bar == std::string_view::npos || bar == 0 || bar + 1 == token.size()) return std::nullopt;
  for (size_t i = bar + 1; i < token.size(); ++i) {
    if (!IsDigit(token[i])) return std::nullopt;
  }
  return bar;
}

bool NamesFileAsGiven(std::string_view token, const FileExists &exists) {
  std::string name(token);
  if (exists(name)) return true;
  if (exists(name + std::string(kDefaultExtension))) return true;
  return exists(name + ".vxr");
}

}  // namespace

bool PathIsExistingFile(const std::string &path) {
  struct stat info {};
  return !path.empty() && ::stat(path.c_str(), &info) == 0 && !S_ISDIR(info.st_mode);
}

bool PathIsDirectory(const std::string &path) {
  struct stat info {};
  return !path.empty() && ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

size_t FileNameLength(std::string_view token, const FileExists &exists) {
  if (token.empty() || !exists) return 0;
  if (NamesFileAsGiven(token, exists)) return token.size();
  if (const auto bar = OffsetBar(token); bar && exists(std::string(token.substr(0, *bar)))) {
    return token.size();
  }
  return 0;
}

// Names are marked token by token: a double-quoted string; a run of non-blanks that
// names a file as a whole; otherwise each comma-separated piece of the run that names
// a file (a quoted string may follow a comma).
CommandText::CommandText(std::string_view text, const FileExists &exists)
    : text_(text), names_(text.size(), 0) {
  const auto mark = [this](size_t start, size_t length) { names_.replace(start, length, length, 1); };
  size_t i = 0;
  while (i < text_.size()) {
    if (IsBlank(text_[i])) {
      ++i;
      continue;
    }
    if (text_[i] == '"') {
      if (const size_t close = text_.find('"', i + 1); close != std::string::npos) {
        mark(i, close + 1 - i);
        i = close + 1;
        continue;
      }
    }
    size_t end = i;
    while (end < text_.size() && !IsBlank(text_[end])) ++end;
    const std::string_view run = std::string_view(text_).substr(i, end - i);
    if (FileNameLength(run, exists) == run.size()) {
      mark(i, run.size());
      i = end;
      continue;
    }
    const size_t comma = run.find(',');
    const std::string_view piece = run.substr(0, comma);
    mark(i, FileNameLength(piece, exists));
    i += comma == std::string_view::npos ? run.size() : comma + 1;
  }
}

void CommandText::Append(const CommandText &other) {
  if (other.empty()) return;
  if (!empty()) {
    text_ += ' ';
    names_ += '\0';
  }
  text_ += other.text_;
  names_ += other.names_;
}

void CommandText::MarkAsNames(const FileExists &exists) {
  if (FileNameLength(text_, exists) == text_.size()) {
    names_.assign(text_.size(), 1);
    return;
  }
  // The commas stay unmarked: they separate the names of a list.
  for (size_t i = 0; i < text_.size(); ++i) names_[i] = text_[i] == ',' ? 0 : 1;
}

void CommandText::Erase(size_t position, size_t count) {
  text_.erase(position, count);
  names_.erase(position, count);
}

void CommandText::Trim() {
  size_t end = text_.size();
  while (end > 0 && IsBlank(text_[end - 1])) --end;
  Erase(end, text_.size() - end);
  size_t start = 0;
  while (start < text_.size() && IsBlank(text_[start])) ++start;
  Erase(0, start);
}

bool CommandText::IsSwitchAt(size_t index, char letter) const {
  return index + 1 < text_.size() && text_[index] == '/' && !IsNameAt(index) && !IsNameAt(index + 1) &&
         UpperAscii(text_[index + 1]) == UpperAscii(letter);
}

size_t CommandText::FindSwitch(char letter, size_t from, size_t limit) const {
  for (size_t i = from; i < limit; ++i) {
    if (IsSwitchAt(i, letter)) return i;
  }
  return std::string::npos;
}

bool CommandText::TakeFlag(char letter) {
  for (size_t at = FindSwitch(letter, 0, text_.size()); at != std::string::npos;
       at = FindSwitch(letter, at + 1, text_.size())) {
    if (at + 2 == text_.size() || EndsFlag(text_[at + 2])) {
      Erase(at, 2);
      return true;
    }
  }
  return false;
}

std::optional<int64_t> CommandText::TakeNumber(char letter) {
  for (size_t at = FindSwitch(letter, 0, text_.size()); at != std::string::npos;
       at = FindSwitch(letter, at + 1, text_.size())) {
    size_t p = at + 2;
    const bool negative = p < text_.size() && text_[p] == '-';
    if (negative) ++p;
    if (p == text_.size() || !IsDigit(text_[p]) || IsNameAt(p)) continue;
    int64_t magnitude = 0;
    for (; p < text_.size() && IsDigit(text_[p]) && !IsNameAt(p); ++p) {
      magnitude = std::min(magnitude * 10 + (text_[p] - '0'), kLargestMagnitude);
    }
    Erase(at, p - at);
    return negative ? -magnitude : magnitude;
  }
  return std::nullopt;
}

// The argument of a cancelled switch: a quoted string, or the non-blank characters up
// to the next slash; never past limit or into a name.
size_t CommandText::ArgumentEnd(size_t from, size_t limit) const {
  if (from < limit && text_[from] == '"' && !IsNameAt(from)) {
    const size_t close = text_.find('"', from + 1);
    return close < limit ? close + 1 : limit;
  }
  size_t end = from;
  while (end < limit && !IsBlank(text_[end]) && text_[end] != '/' && !IsNameAt(end)) ++end;
  return end;
}

void CommandText::CancelEarlier(size_t &cancel_at, char letter) {
  size_t at = FindSwitch(letter, 0, cancel_at);
  while (at != std::string::npos) {
    // The letter itself may sit at cancel_at - 1 only for "/" right before "/-".
    const size_t end = ArgumentEnd(std::min(at + 2, cancel_at), cancel_at);
    Erase(at, end - at);
    cancel_at -= end - at;
    at = FindSwitch(letter, at, cancel_at);
  }
}

void CommandText::CancelMinusSwitches() {
  size_t i = 0;
  while (i + 1 < text_.size()) {
    if (text_[i] != '/' || text_[i + 1] != '-' || IsNameAt(i) || IsNameAt(i + 1)) {
      ++i;
      continue;
    }
    if (i + 2 == text_.size()) {
      Erase(i, 2);
      return;
    }
    const char letter = text_[i + 2];
    CancelEarlier(i, letter);
    Erase(i, 3);
  }
}

bool CommandText::HasSwitchLeft() const {
  for (size_t i = 0; i < text_.size(); ++i) {
    if (text_[i] == '/' && !IsNameAt(i)) return true;
  }
  return false;
}

}  // namespace orv::player
