// List and text helpers: items of a list text, trimming, quotes, the
// trailing separator of a directory, and findchar. Texts are edited in place.
#include <cstdint>
#include <cstring>

#include "orvutil.h"
#include "orvutil/core/text_internal.h"

namespace {

using orv::text::IsBlank;

char *SkipBlanks(char *p) {
  while (IsBlank(*p)) ++p;
  return p;
}

// After an item: the blanks that follow and at most one comma after them.
char *SkipItemSeparator(char *p) {
  p = SkipBlanks(p);
  return *p == ',' ? p + 1 : p;
}

// Copies [begin, end) into destination as a text.
void CopyItem(char *destination, const char *begin, const char *end) {
  const size_t length = static_cast<size_t>(end - begin);
  std::memmove(destination, begin, length);
  destination[length] = '\0';
}

// The list keeps the text from rest on, without its leading blanks.
void KeepRest(char *list, char *rest) {
  rest = SkipBlanks(rest);
  std::memmove(list, rest, std::strlen(rest) + 1);
}

// The first item of a list whose leading blanks are gone: a run of non-blanks.
void TakeUnquotedItem(char *destination, char *list) {
  char *end = list;
  while (*end && !IsBlank(*end)) ++end;
  char *rest = SkipItemSeparator(end);
  CopyItem(destination, list, end);
  KeepRest(list, rest);
}

}  // namespace

extern "C" ORV_API void TrimL(char *text) noexcept {
  if (!text) return;
  char *start = SkipBlanks(text);
  if (start != text) std::memmove(text, start, std::strlen(start) + 1);
}

extern "C" ORV_API void Trim(char *text) noexcept {
  if (!text) return;
  TrimL(text);
  size_t length = std::strlen(text);
  while (length > 0 && IsBlank(text[length - 1])) --length;
  text[length] = '\0';
}

extern "C" ORV_API void TrimAscii(char *text) noexcept { Trim(text); }

extern "C" ORV_API void GetAndRemoveFirst(char *destination, char *list) noexcept {
  if (!destination) return;
  *destination = '\0';
  if (!list) return;
  TrimL(list);
  if (*list) TakeUnquotedItem(destination, list);
}

extern "C" ORV_API void GetAndRemoveFirstQuoted(char *destination, char *list) noexcept {
  if (!destination) return;
  *destination = '\0';
  if (!list) return;
  TrimL(list);
  if (*list == '"') {
    char *close = std::strchr(list + 1, '"');
    if (close) {
      char *rest = SkipItemSeparator(close + 1);
      CopyItem(destination, list + 1, close);
      KeepRest(list, rest);
    } else {  // no closing quote: the whole list, quote included, is the item
      std::strcpy(destination, list);
      *list = '\0';
    }
  } else if (*list) {
    TakeUnquotedItem(destination, list);
  }
  Trim(destination);
  Trim(list);
}

extern "C" ORV_API void RemoveQuotes(char *text) noexcept {
  if (!text) return;
  Trim(text);
  const size_t length = std::strlen(text);
  if (length >= 2 && text[0] == '"' && text[length - 1] == '"') {
    std::memmove(text, text + 1, length - 2);
    text[length - 2] = '\0';
  }
}

extern "C" ORV_API void AddBackslash(char *path) noexcept {
  if (!path) return;
  // Measure the trimmed text first, so that a path that cannot take the separator
  // within the 255 characters is left exactly as it was.
  const char *start = SkipBlanks(path);
  size_t length = std::strlen(start);
  while (length > 0 && IsBlank(start[length - 1])) --length;
  const bool needs_separator =
      length > 0 && start[length - 1] != ':' && !orv::text::IsSeparator(start[length - 1]);
  if (needs_separator && length + 1 > orv::text::kMaxPathLength) return;
  Trim(path);
  if (needs_separator) {
    path[length] = orv::text::SeparatorFor(path, length);
    path[length + 1] = '\0';
  }
}

extern "C" ORV_API char *findchar(const char *text, int character) noexcept {
  if (!text) return nullptr;
  const char wanted = static_cast<char>(character);
  if (wanted == '\0') return nullptr;
  return const_cast<char *>(std::strchr(text, wanted));
}
