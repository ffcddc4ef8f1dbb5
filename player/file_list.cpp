#include "player/file_list.h"

#include <limits>
#include <optional>
#include <string_view>

#include "player/player_texts.h"

namespace orv::player {
namespace {

// Digits as a byte offset; more digits than fit give the largest offset, which no
// file reaches, so the open fails rather than reading elsewhere.
std::optional<uint64_t> Offset(std::string_view digits) {
  if (digits.empty()) return std::nullopt;
  uint64_t value = 0;
  constexpr uint64_t kLargest = std::numeric_limits<uint64_t>::max();
  for (char c : digits) {
    if (!IsDigit(c)) return std::nullopt;
    const auto digit = static_cast<uint64_t>(c - '0');
    value = value > (kLargest - digit) / 10 ? kLargest : value * 10 + digit;
  }
  return value;
}

class ListReader {
 public:
  explicit ListReader(const CommandText &text) : text_(text) {}

  bool AtEnd() {
    SkipBlanks();
    return at_ == text_.size();
  }

  // The next name (possibly empty, for a stray comma), with the blanks and the one
  // comma after it.
  std::string Next() {
    SkipBlanks();
    std::string name = text_.IsNameAt(at_) ? TakeName() : TakeRun();
    SkipBlanks();
    if (at_ < text_.size() && text_.text()[at_] == ',' && !text_.IsNameAt(at_)) ++at_;
    return name;
  }

 private:
  // A name given whole: in quotes, or a token naming a file, or a program argument.
  // Only a quote closed within the marked characters encloses a name: an argument's
  // own quote character is part of its name.
  std::string TakeName() {
    const std::string &s = text_.text();
    size_t end = at_;
    while (end < s.size() && text_.IsNameAt(end)) ++end;
    const size_t close = s[at_] == '"' ? s.find('"', at_ + 1) : std::string::npos;
    if (close != std::string::npos && close < end) {
      std::string name = s.substr(at_ + 1, close - at_ - 1);
      at_ = close + 1;
      return name;
    }
    const size_t start = at_;
    at_ = end;
    return s.substr(start, end - start);
  }

  // Any other name: a quoted string, or the characters up to a blank or comma. A quote
  // that never closes is dropped and the name runs on.
  std::string TakeRun() {
    const std::string &s = text_.text();
    if (s[at_] == '"') {
      ++at_;
      const size_t close = s.find('"', at_);
      if (close != std::string::npos) {
        std::string name = s.substr(at_, close - at_);
        at_ = close + 1;
        return name;
      }
    }
    const size_t start = at_;
    while (at_ < s.size() && !IsBlank(s[at_]) && s[at_] != ',' && !text_.IsNameAt(at_)) ++at_;
    return s.substr(start, at_ - start);
  }

  void SkipBlanks() {
    while (at_ < text_.size() && IsBlank(text_.text()[at_])) ++at_;
  }

  const CommandText &text_;
  size_t at_ = 0;
};

}  // namespace

std::string WithDefaultExtension(const std::string &name, const FileExists &exists) {
  const size_t last_slash = name.rfind('/');
  const size_t component = last_slash == std::string::npos ? 0 : last_slash + 1;
  if (name.find('.', component) != std::string::npos) return name;
  std::string with_extension = name + std::string(kDefaultExtension);
  if (exists && !exists(with_extension)) {
    std::string lower = name + ".vxr";
    if (exists(lower)) return lower;
  }
  return with_extension;
}

MovieName ClassifyName(const std::string &name, const FileExists &exists) {
  if (!name.empty() && name[0] == ':') {
    if (const auto offset = Offset(std::string_view(name).substr(1))) {
      return {MovieName::Kind::kOwnFile, {}, *offset};
    }
  }
  const size_t bar = name.rfind('|');
  if (bar != std::string::npos && bar > 0) {
    if (const auto offset = Offset(std::string_view(name).substr(bar + 1))) {
      return {MovieName::Kind::kFileAtOffset, name.substr(0, bar), *offset};
    }
  }
  return {MovieName::Kind::kFile, WithDefaultExtension(name, exists), 0};
}

std::vector<MovieName> SplitFileList(const CommandText &text, const FileExists &exists) {
  std::vector<MovieName> movies;
  ListReader reader(text);
  while (!reader.AtEnd()) {
    const std::string name = reader.Next();
    if (!name.empty()) movies.push_back(ClassifyName(name, exists));
  }
  return movies;
}

}  // namespace orv::player
