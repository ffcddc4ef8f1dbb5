// Number helpers: decimal reading and writing, thousands commas, durations
// in words, fractions, their reduction, frame periods and temporary file names.
// All arithmetic is 32-bit and wraps.
#include <cctype>
#include <cstdint>
#include <cstring>

#include "orvutil.h"
#include "orvutil/core/text_internal.h"
#include "platform/ticks.h"

namespace {

using orv::text::IsDigit;

constexpr uint32_t kMillisPerSecond = 1000;
constexpr uint32_t kMillisPerMinute = 60000;
constexpr uint32_t kMillisPerHour = 3600000;

// Frame periods are in hundredths of a millisecond (10 us).
constexpr int32_t kPeriodUnitsPerSecond = orv::platform::kTicksPerSecond;
constexpr int32_t kPeriodUnitsPerMilli = orv::platform::kTicksPerMillisecond;
constexpr int32_t kLargestMilliSetting = 1500;
constexpr int32_t kShortestPeriod = 5;

constexpr size_t kTempNameLength = 12;   // "XXXXXXXX.AAA"
constexpr size_t kTempPrefixLimit = 8;
constexpr size_t kTempDotPosition = 8;

// Writes value in decimal and returns the position after the last digit.
char *WriteUnsigned(char *destination, uint32_t value) {
  char digits[10];
  size_t count = 0;
  do {
    digits[count++] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value != 0);
  while (count > 0) *destination++ = digits[--count];
  *destination = '\0';
  return destination;
}

// Reads decimal digits into value (wrapping) and returns the position after them.
const char *ReadDigits(const char *p, uint32_t *value) {
  for (; IsDigit(*p); ++p) *value = *value * 10u + static_cast<uint32_t>(*p - '0');
  return p;
}

// Integer digits, then an optional dot and fraction digits that scale n and d by 10
// each; the result reduced.
const char *ReadDecimalFraction(const char *p, uint32_t *n, uint32_t *d) {
  *n = 0;
  *d = 1;
  p = ReadDigits(p, n);
  if (*p == '.') {
    for (++p; IsDigit(*p); ++p) {
      *n = *n * 10u + static_cast<uint32_t>(*p - '0');
      *d *= 10u;
    }
  }
  GCDNums(n, d);
  return p;
}

uint32_t GreatestCommonDivisor(uint32_t a, uint32_t b) {
  while (b != 0) {
    const uint32_t r = a % b;
    a = b;
    b = r;
  }
  return a;
}

// "<count> <unit>" with an "s" unless count is 1; returns the position of the NUL.
char *WriteCount(char *destination, uint32_t count, const char *unit) {
  char *p = u32toa(destination, count);
  *p++ = ' ';
  const size_t length = std::strlen(unit);
  std::memcpy(p, unit, length);
  p += length;
  if (count != 1) *p++ = 's';
  *p = '\0';
  return p;
}

// Two counts, the larger unit first, separated by one blank.
void WriteTwoCounts(char *destination, uint32_t major, const char *major_unit, uint32_t minor,
                    const char *minor_unit) {
  char *p = WriteCount(destination, major, major_unit);
  *p++ = ' ';
  WriteCount(p, minor, minor_unit);
}

}  // namespace

extern "C" ORV_API uint32_t atou32(const char *text) noexcept {
  if (!text) return 0;
  while (std::isspace(static_cast<unsigned char>(*text))) ++text;
  const bool negative = *text == '-';
  if (*text == '-' || *text == '+') ++text;
  uint32_t value = 0;
  ReadDigits(text, &value);
  return negative ? 0u - value : value;
}

extern "C" ORV_API char *u32toa(char *destination, uint32_t value) noexcept {
  if (!destination) return nullptr;
  if (static_cast<int32_t>(value) < 0) {
    *destination++ = '-';
    value = 0u - value;
  }
  return WriteUnsigned(destination, value);
}

extern "C" ORV_API char *CommaNum(char *destination, uint32_t value) noexcept {
  if (!destination) return nullptr;
  char digits[11];
  const size_t count = static_cast<size_t>(WriteUnsigned(digits, value) - digits);
  char *p = destination;
  for (size_t i = 0; i < count; ++i) {
    if (i != 0 && (count - i) % 3 == 0) *p++ = ',';
    *p++ = digits[i];
  }
  *p = '\0';
  return destination;
}

extern "C" ORV_API char *GetElapsedTime(char *destination, uint32_t milliseconds) noexcept {
  if (!destination) return nullptr;
  const uint32_t t = milliseconds;
  if (t < kMillisPerSecond) {
    WriteCount(destination, t, "millisecond");
  } else if (t < kMillisPerMinute) {
    WriteCount(destination, t / kMillisPerSecond, "second");
  } else if (t < kMillisPerHour) {
    WriteTwoCounts(destination, t / kMillisPerMinute, "minute",
                   t % kMillisPerMinute / kMillisPerSecond, "second");
  } else {
    WriteTwoCounts(destination, t / kMillisPerHour, "hour", t % kMillisPerHour / kMillisPerMinute,
                   "minute");
  }
  return destination;
}

extern "C" ORV_API char *atofr(const char *text, int32_t *numerator,
                               int32_t *denominator) noexcept {
  int32_t scratch_n = 0;
  int32_t scratch_d = 1;
  if (!numerator) numerator = &scratch_n;
  if (!denominator) denominator = &scratch_d;
  if (!text) {
    *numerator = 0;
    *denominator = 1;
    return nullptr;
  }
  const char *p = text;
  if (!IsDigit(*p) && *p != '.' && *p != '-') {
    // Parsing goes on: no number can start here, only a ';' and a digit still count.
    *numerator = 0;
    *denominator = 1;
  }
  const bool negative = *p == '-';
  if (negative) ++p;
  uint32_t n;
  uint32_t d;
  p = ReadDecimalFraction(p, &n, &d);
  if (p[0] == ';' && IsDigit(p[1])) {
    uint32_t pn;
    uint32_t qd;
    p = ReadDecimalFraction(p + 1, &pn, &qd);
    n *= qd;
    d *= pn;
    GCDNums(&n, &d);
  }
  *numerator = static_cast<int32_t>(negative ? 0u - n : n);
  *denominator = static_cast<int32_t>(d == 0 ? 1u : d);
  return const_cast<char *>(p);
}

extern "C" ORV_API void GCDNums(uint32_t *a, uint32_t *b) noexcept {
  if (!a || !b || *a == 0 || *b == 0) return;
  for (;;) {
    const uint32_t g = GreatestCommonDivisor(*a, *b);
    if (g == 1) return;
    *a /= g;
    *b /= g;
  }
}

extern "C" ORV_API int32_t MakeFrameRate(int32_t rate) noexcept {
  if (rate == 0) return 0;
  // Negations wrap in 32 bits (a rate of INT32_MIN stays negative and becomes 5).
  const auto negated = static_cast<int32_t>(0u - static_cast<uint32_t>(rate));
  int32_t period;
  if (rate > 0) {
    period = kPeriodUnitsPerSecond / rate;
  } else if (rate >= -kLargestMilliSetting) {
    period = negated * kPeriodUnitsPerMilli;
  } else {
    period = negated;
  }
  if (period != 0 && period < kShortestPeriod) period = kShortestPeriod;
  return period;
}

extern "C" ORV_API char *GetTempName(char *destination, const char *directory,
                                     const char *prefix, uint32_t number) noexcept {
  if (!destination) return nullptr;
  if (!directory) directory = "";
  if (!prefix) prefix = "";
  const size_t prefix_length = std::strlen(prefix);
  const size_t directory_length = std::strlen(directory);
  if (prefix_length > kTempPrefixLimit ||
      directory_length + kTempNameLength > orv::text::kMaxPathLength) {
    *destination = '\0';  // refused: nothing is cut
    return nullptr;
  }
  char name[kTempNameLength + 1];
  for (size_t i = 0; i < kTempNameLength; ++i) {
    const uint32_t nibble = i < 8 ? (number >> (4 * i)) & 0xFu : 0u;
    name[i] = static_cast<char>('A' + nibble);
  }
  std::memcpy(name, prefix, prefix_length);
  name[kTempDotPosition] = '.';
  name[kTempNameLength] = '\0';
  std::memmove(destination, directory, directory_length);  // the directory may be the destination
  std::memcpy(destination + directory_length, name, kTempNameLength + 1);
  return destination;
}
