// Switches of a command line: "/" + letter + value, found from the left,
// returned and cut out of the text in place.
#include <cstdint>
#include <cstring>

#include "orvutil.h"
#include "orvutil/core/text_internal.h"

namespace {

using orv::text::IsBlank;
using orv::text::IsDigit;
using orv::text::RemoveChars;
using orv::text::UpperCase;

// The letter after a slash matches the key (given in upper case) after the run-time
// library's upper-case conversion.
bool LetterMatches(char letter, char key) {
  return letter != '\0' && UpperCase(letter) == static_cast<unsigned char>(key);
}

// What may follow the letter of a switch without a value: NUL, a blank, or one of
// ! " # $ % & ' ( ) * + , - . / (codes 33..47); that is every code up to 47 taken
// as a signed byte.
bool EndsPlainSwitch(char c) {
  const auto code = static_cast<unsigned char>(c);
  return code <= '/' || code >= 128;
}

// A digit, or a minus sign and a digit.
bool StartsNumber(const char *text) {
  return IsDigit(text[0]) || (text[0] == '-' && IsDigit(text[1]));
}

// Calls take(slash) for every slash whose letter matches key, from the left, until
// take returns true; returns that slash, or null.
template <typename Take>
char *FindSwitch(char *command_line, char key, Take take) {
  if (!command_line) return nullptr;
  for (char *slash = std::strchr(command_line, '/'); slash;
       slash = std::strchr(slash + 1, '/')) {
    if (LetterMatches(slash[1], key) && take(slash)) return slash;
  }
  return nullptr;
}

// The end of a switch value in RemoveMinusSwitches: a quoted value runs through its
// closing quote (or to limit); another one up to the first blank or slash (or limit).
char *SwitchValueEnd(char *value, const char *limit) {
  if (value < limit && *value == '"') {
    auto *close = static_cast<char *>(std::memchr(value + 1, '"', limit - value - 1));
    return close ? close + 1 : const_cast<char *>(limit);
  }
  while (value < limit && !IsBlank(*value) && *value != '/') ++value;
  return value;
}

}  // namespace

extern "C" ORV_API int32_t GetSwitch(char *command_line, char key) noexcept {
  char *slash = FindSwitch(command_line, key, [](char *s) { return EndsPlainSwitch(s[2]); });
  if (!slash) return 0;
  RemoveChars(slash, 2);
  return 1;
}

extern "C" ORV_API int32_t GetSwitchNum(char *command_line, char key,
                                        int32_t default_value) noexcept {
  char *slash = FindSwitch(command_line, key, [](char *s) { return StartsNumber(s + 2); });
  if (!slash) return default_value;
  char *p = slash + 2;
  const bool negative = *p == '-';
  if (negative) ++p;
  uint32_t value = 0;  // 32-bit, wrapping: no overflow check
  for (; IsDigit(*p); ++p) value = value * 10u + static_cast<uint32_t>(*p - '0');
  RemoveChars(slash, static_cast<size_t>(p - slash));
  return static_cast<int32_t>(negative ? 0u - value : value);
}

extern "C" ORV_API int32_t GetSwitchStr(char *command_line, char key, char *destination,
                                        const char *default_text) noexcept {
  char *slash = FindSwitch(command_line, key, [](char *s) {
    return s[2] != '\0' && !IsBlank(s[2]);
  });
  if (!slash) {
    if (destination && destination != default_text) {
      std::strcpy(destination, default_text ? default_text : "");
    }
    return 0;
  }
  char *value = slash + 2;
  char *value_end;
  char *removed_end;
  if (*value == '"') {
    ++value;
    char *close = std::strchr(value, '"');
    value_end = close ? close : value + std::strlen(value);
    removed_end = close ? close + 1 : value_end;
  } else {
    value_end = value + 1;  // the first character is taken whatever it is
    while (*value_end && !IsBlank(*value_end) && *value_end != '/') ++value_end;
    removed_end = value_end;
  }
  if (destination) {
    const size_t length = static_cast<size_t>(value_end - value);
    std::memmove(destination, value, length);
    destination[length] = '\0';
  }
  RemoveChars(slash, static_cast<size_t>(removed_end - slash));
  return 1;
}

extern "C" ORV_API void GetSwitchFractional(char *command_line, char key, int32_t *numerator,
                                            int32_t *denominator, int32_t default_numerator,
                                            int32_t default_denominator) noexcept {
  int32_t n = default_numerator;
  int32_t d = default_denominator;
  char *slash = FindSwitch(command_line, key, [](char *s) { return StartsNumber(s + 2); });
  if (slash) {
    const char *end = atofr(slash + 2, &n, &d);
    RemoveChars(slash, static_cast<size_t>(end - slash));
  }
  if (numerator) *numerator = n;
  if (denominator) *denominator = d;
}

extern "C" ORV_API void RemoveMinusSwitches(char *command_line) noexcept {
  if (!command_line) return;
  char *slash = command_line;
  while ((slash = std::strchr(slash, '/')) != nullptr) {
    if (slash[1] != '-') {
      ++slash;
      continue;
    }
    if (slash[2] == '\0') {  // "/-" at the end: cut there
      *slash = '\0';
      return;
    }
    const int letter = UpperCase(slash[2]);
    // Remove every earlier switch with this letter, with its value; values end at the
    // minus switch at the latest. The search goes on from each removal.
    char *search = command_line;
    while (search < slash) {
      auto *earlier = static_cast<char *>(std::memchr(search, '/', slash - search));
      if (!earlier) break;
      if (earlier + 1 < slash && earlier[1] != '\0' && UpperCase(earlier[1]) == letter) {
        char *end = SwitchValueEnd(earlier + 2, slash);
        const size_t length = static_cast<size_t>(end - earlier);
        RemoveChars(earlier, length);
        slash -= length;
        search = earlier;
      } else {
        search = earlier + 1;
      }
    }
    RemoveChars(slash, 3);  // the minus switch itself; the scan goes on from there
  }
}
