/*
 * Answers each query by scanning the INI file afresh, with nothing cached, so a change to the file
 * or to the path variables shows at the next call. Lookup yields trimmed text or nothing, and the
 * two readers turn nothing into the caller's default.
 */
#include "platform/profile.h"

#include <cctype>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <strings.h>

namespace orv::platform {
namespace {

std::string TrimmedCopy(const std::string &s) {
  size_t b = 0, e = s.size();
  while (b < e && std::isspace(static_cast<unsigned char>(s[b]))) ++b;
  while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1]))) --e;
  return s.substr(b, e - b);
}

std::optional<std::string> Lookup(const char *section, const char *key) {
  std::ifstream in(ProfilePath());
  if (!in) return std::nullopt;
  std::string line;
  bool in_section = false;
  // The first matching key wins, and a section that appears twice is searched in both places.
  while (std::getline(in, line)) {
    std::string t = TrimmedCopy(line);
    if (t.empty() || t[0] == ';' || t[0] == '#') continue;
    if (t.front() == '[') {
      size_t close = t.find(']');
      // For "[ Main ]" close is 7, so six characters are taken and trimmed to "Main"; without a
      // ']' the rest of the line is the name.
      std::string name = TrimmedCopy(t.substr(1, close == std::string::npos ? std::string::npos : close - 1));
      in_section = strcasecmp(name.c_str(), section) == 0;
      continue;
    }
    if (!in_section) continue;
    // Only the first '=' splits the line, so "a=b=c" has the key "a" and the value "b=c".
    size_t eq = t.find('=');
    if (eq == std::string::npos) continue;
    if (strcasecmp(TrimmedCopy(t.substr(0, eq)).c_str(), key) == 0) return TrimmedCopy(t.substr(eq + 1));
  }
  return std::nullopt;
}

}  // namespace

std::string ProfilePath() {
  // Here and below, a variable that is set but empty counts as unset.
  if (const char *p = std::getenv("ORV_PROFILE"); p && *p) return p;
  if (const char *x = std::getenv("XDG_CONFIG_HOME"); x && *x) return std::string(x) + "/orv/profile.ini";
  if (const char *h = std::getenv("HOME"); h && *h) return std::string(h) + "/.config/orv/profile.ini";
  return "profile.ini";
}

int32_t ProfileInt(const char *section, const char *key, int32_t default_value) {
  auto value = Lookup(section, key);
  if (!value) return default_value;
  const char *s = value->c_str();
  char *end = nullptr;
  // Parsing stops at the first character that is not a digit, so "12px" reads as 12.
  long long v = std::strtoll(s, &end, 10);
  if (end == s) return 0;  // a present but non-numeric value reads as 0, as on Windows
  return static_cast<int32_t>(v);
}

std::string ProfileString(const char *section, const char *key, const char *default_value) {
  auto value = Lookup(section, key);
  // The default is for a missing key only; a key with nothing after '=' gives an empty string.
  if (!value) return default_value ? default_value : "";
  return *value;
}

}  // namespace orv::platform
