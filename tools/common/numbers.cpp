/*
 * Parses command-line numbers strictly: text left over after a number makes the whole argument
 * fail. ParseCount does the digit work beneath the rest; fractions reach it through ParseDecimal,
 * sizes and canvases through TakeSigned and a cursor that moves along the text. ParseRate,
 * ParseSize and ParseCanvas write their outputs only on success, while ParseCount and
 * ParseFraction may change theirs before failing.
 */
#include "common/numbers.h"

#include <cctype>
#include <cstdint>
#include <numeric>

namespace frontend {
namespace {

constexpr int32_t kMaxSide = 16384;

// "n" or "n.ddd" (at most six decimals) as a fraction.
bool ParseDecimal(const std::string &text, uint64_t whole_limit, uint64_t &numerator, uint64_t &denominator) {
  const auto dot = text.find('.');
  denominator = 1;
  if (dot == std::string::npos) return ParseCount(text, whole_limit, numerator);
  const std::string whole = text.substr(0, dot), part = text.substr(dot + 1);
  uint64_t w = 0, p = 0;
  // Six decimals keep the denominator at 1000000 or less. "5." is refused, while ".5" passes with
  // a whole part of 0.
  if (part.empty() || part.size() > 6) return false;
  if (!whole.empty() && !ParseCount(whole, whole_limit, w)) return false;
  if (!ParseCount(part, 999'999, p)) return false;
  for (size_t i = 0; i < part.size(); ++i) denominator *= 10;
  // The digit count sets the scale, so leading zeros matter: "1.05" gives p = 5 and denominator
  // 100, hence 105/100.
  numerator = w * denominator + p;
  return true;
}

// An optionally signed whole number of at most 16384 from text[at]; at moves past it.
bool TakeSigned(const std::string &text, size_t &at, bool sign_needed, int32_t &value) {
  bool negative = false;
  if (at < text.size() && (text[at] == '+' || text[at] == '-')) {
    negative = text[at] == '-';
    ++at;
  } else if (sign_needed) {
    return false;
  }
  // At most six digits are taken, one more than 16384 has; further digits stay in the text and
  // fail the caller's next check.
  const size_t begin = at;
  while (at < text.size() && std::isdigit(static_cast<unsigned char>(text[at])) && at - begin < 6) ++at;
  uint64_t magnitude = 0;
  if (!ParseCount(text.substr(begin, at - begin), kMaxSide, magnitude)) return false;
  value = negative ? -static_cast<int32_t>(magnitude) : static_cast<int32_t>(magnitude);
  return true;
}

bool TakeSides(const std::string &text, size_t &at, int32_t &width, int32_t &height) {
  if (!TakeSigned(text, at, false, width) || at >= text.size() || text[at] != 'x') return false;
  ++at;
  return TakeSigned(text, at, false, height);
}

}  // namespace

bool ParseCount(const std::string &text, uint64_t limit, uint64_t &value) {
  // Twelve digits at most, leading zeros included, keep the sum below from overflowing 64 bits.
  if (text.empty() || text.size() > 12) return false;
  value = 0;
  for (char c : text) {
    if (!std::isdigit(static_cast<unsigned char>(c))) return false;
    value = value * 10 + static_cast<uint64_t>(c - '0');
  }
  return value <= limit;
}

bool ParseFraction(const std::string &text, uint64_t whole_limit, uint64_t &numerator, uint64_t &denominator) {
  const auto slash = text.find('/');
  if (slash == std::string::npos) return ParseDecimal(text, whole_limit, numerator, denominator);
  uint64_t n1 = 0, d1 = 1, n2 = 0, d2 = 1;
  if (!ParseDecimal(text.substr(0, slash), whole_limit, n1, d1) ||
      !ParseDecimal(text.substr(slash + 1), whole_limit, n2, d2) || n2 == 0)
    return false;
  // Dividing by n2/d2 multiplies crosswise: "1/0.5" has n2 = 5 and d2 = 10, giving 10/5.
  numerator = n1 * d2;
  denominator = d1 * n2;
  return true;
}

bool ParseRate(const std::string &text, uint32_t &numerator, uint32_t &denominator) {
  uint64_t n = 0, d = 1;
  if (!ParseFraction(text, 1'000'000, n, d) || n == 0) return false;
  const uint64_t g = std::gcd(n, d);
  n /= g;
  d /= g;
  // Checked after reducing, so "10000.000000", read as 10000000000/1000000, still passes as
  // 10000/1.
  if (n > UINT32_MAX || d > UINT32_MAX) return false;
  numerator = static_cast<uint32_t>(n);
  denominator = static_cast<uint32_t>(d);
  return true;
}

bool ParseSize(const std::string &text, int32_t &width, int32_t &height) {
  size_t at = 0;
  int32_t w = 0, h = 0;
  if (!TakeSides(text, at, w, h) || at != text.size()) return false;
  const auto keeps_aspect = [](int32_t side) { return side == 0 || side == -1; };
  if (w < -1 || h < -1 || (keeps_aspect(w) && keeps_aspect(h))) return false;
  // Both spellings leave as -1: "640x0" and "640x-1" give 640 and -1.
  width = keeps_aspect(w) ? -1 : w;
  height = keeps_aspect(h) ? -1 : h;
  return true;
}

bool ParseCanvas(const std::string &text, int32_t &width, int32_t &height, int32_t &x, int32_t &y) {
  size_t at = 0;
  int32_t w = 0, h = 0, left = 0, top = 0;
  if (!TakeSides(text, at, w, h) || w <= 0 || h <= 0) return false;
  // The signs double as separators: in "400x300-40-30" the height ends at the first minus, then
  // left is -40 and top -30. One offset alone is refused.
  if (at < text.size() && (!TakeSigned(text, at, true, left) || !TakeSigned(text, at, true, top))) return false;
  if (at != text.size()) return false;
  width = w, height = h, x = left, y = top;
  return true;
}

}  // namespace frontend
