/*
 * Expands the name of a list file or numbered sequence into one flat vector of inputs, in the
 * order they are used. ReadListEntries gathers lines through ParseListLine, or takes a sequence
 * name as its single line, then expands both alike: numbers first, repeats second. ParseSequence
 * is the one test for a sequence, so IsListName and the expansion agree on what counts as one. The
 * functions share no state.
 */
#include "orvutil/input/list_lines.h"

#include <cctype>
#include <cstdlib>
#include <memory>

#include "orvutil.h"

namespace orv::input {
namespace {

constexpr uint32_t kListLineSize = 129;  // 128 characters and the terminator
constexpr uint32_t kMaxSequenceDigits = 9;
// A list names inputs one after another; a list longer than this is not a list of
// inputs anyone means to join.
constexpr size_t kMaxListEntries = 65536;

// Without the cast, bytes above 127 would be negative where char is signed, and would be trimmed
// off names as blanks.
bool IsBlank(char c) { return static_cast<unsigned char>(c) <= ' '; }

std::string Trimmed(const std::string &text) {
  size_t begin = 0, end = text.size();
  while (begin < end && IsBlank(text[begin])) ++begin;
  while (end > begin && IsBlank(text[end - 1])) --end;
  return text.substr(begin, end - begin);
}

// A trailing "/S12", "/E40" or "/L3" token (letter in any case, a number after it).
bool TakeTrailingSwitch(std::string &line, ListEntry &entry) {
  const size_t blank = line.find_last_of(" \t");
  const size_t start = blank == std::string::npos ? 0 : blank + 1;
  const std::string token = line.substr(start);
  if (token.size() < 3 || token[0] != '/') return false;
  const char key = static_cast<char>(std::toupper(static_cast<unsigned char>(token[1])));
  char *end = nullptr;
  const long value = std::strtol(token.c_str() + 2, &end, 10);
  // strtol alone would take a sign, so the digit test turns down "/S-4"; "/S12x" fails on its
  // leftover text.
  if (*end != '\0' || !std::isdigit(static_cast<unsigned char>(token[2]))) return false;
  if (key == 'S') {
    entry.start = -static_cast<int32_t>(value);
  } else if (key == 'E') {
    entry.end = -static_cast<int32_t>(value);
  } else if (key == 'L') {
    entry.repeat = value > 0 ? static_cast<uint32_t>(value) : 1;
  } else {
    // An unknown letter leaves the line untouched: the token stays in the name and ends the
    // caller's loop.
    return false;
  }
  line = Trimmed(line.substr(0, start));
  return true;
}

}  // namespace

std::optional<Sequence> ParseSequence(const std::string &name) {
  const size_t star = name.rfind('*');
  if (star == std::string::npos) return std::nullopt;
  const std::string pattern = name.substr(0, star);
  const size_t last_mark = pattern.rfind('?');
  if (last_mark == std::string::npos) return std::nullopt;
  size_t first_mark = last_mark;
  while (first_mark > 0 && pattern[first_mark - 1] == '?') --first_mark;
  Sequence sequence;
  sequence.before = pattern.substr(0, first_mark);
  sequence.after = pattern.substr(last_mark + 1);
  sequence.digits = static_cast<uint32_t>(last_mark - first_mark + 1);
  if (sequence.digits > kMaxSequenceDigits) return std::nullopt;
  const char *range = name.c_str() + star + 1;
  char *end = nullptr;
  if (!std::isdigit(static_cast<unsigned char>(*range))) return std::nullopt;
  sequence.first = static_cast<uint32_t>(std::strtoul(range, &end, 10));
  sequence.last = sequence.first;
  if (*end == '-' && std::isdigit(static_cast<unsigned char>(end[1]))) {
    sequence.last = static_cast<uint32_t>(std::strtoul(end + 1, &end, 10));
  }
  // Text after the numbers or a falling range such as "*5-2" makes the whole name an ordinary one.
  if (*end != '\0' || sequence.last < sequence.first) return std::nullopt;
  return sequence;
}

std::string SequenceName(const Sequence &sequence, uint32_t number) {
  std::string digits(sequence.digits, '0');
  // Fills from the right and stops once number is 0, so 7 in three digits gives "007".
  for (size_t i = digits.size(); i-- > 0 && number;) {
    digits[i] = static_cast<char>('0' + number % 10);
    number /= 10;
  }
  return sequence.before + digits + sequence.after;
}

bool IsListName(const std::string &name) {
  if (ParseSequence(name)) return true;
  const char *extension = HasExtension(name.c_str());
  if (!extension) return false;
  std::string upper;
  for (const char *c = extension; *c; ++c) upper.push_back(static_cast<char>(std::toupper(static_cast<unsigned char>(*c))));
  return upper == ".LST";
}

std::optional<ListEntry> ParseListLine(const std::string &raw) {
  std::string line = Trimmed(raw);
  if (line.empty() || line[0] == '#') return std::nullopt;
  ListEntry entry;
  // Switches come off right to left, so the leftmost of a repeated one wins: "a.bmp /S5 /S9" ends
  // with start -5.
  while (TakeTrailingSwitch(line, entry)) {
  }
  // Quotes can go only after the switches, when the closing one ends the line. A switch inside
  // them stays in the name, because its token ends in a quote.
  if (line.size() >= 2 && line.front() == '"' && line.back() == '"') line = line.substr(1, line.size() - 2);
  if (line.empty()) return std::nullopt;
  entry.name = line;
  return entry;
}

std::vector<ListEntry> ReadListEntries(const std::string &list_name) {
  std::vector<ListEntry> lines;
  if (ParseSequence(list_name)) {
    lines.push_back(ListEntry{list_name});
  } else {
    std::unique_ptr<ORVFile, void (*)(ORVFile *)> file(ORVFileOpen(4096, list_name.c_str(), ORVFILE_READ),
                                                       [](ORVFile *f) { ORVFileClose(f); });
    if (!file) return {};
    char line[kListLineSize];
    while (!ORVFileAtEnd(file.get()) && lines.size() < kMaxListEntries) {
      if (!ORVFileGetLine(file.get(), line, sizeof line)) break;
      if (auto entry = ParseListLine(line)) lines.push_back(*entry);
    }
  }
  std::vector<ListEntry> entries;
  for (const ListEntry &line : lines) {
    std::vector<ListEntry> names;
    if (auto sequence = ParseSequence(line.name)) {
      // The 64-bit counter can pass a last of UINT32_MAX, where a 32-bit one would wrap to 0.
      for (uint64_t n = sequence->first; n <= sequence->last && names.size() < kMaxListEntries; ++n) {
        ListEntry one = line;
        one.name = SequenceName(*sequence, static_cast<uint32_t>(n));
        names.push_back(one);
      }
    } else {
      names.push_back(line);
    }
    // The limit is tested before each whole copy, so the last may overshoot: 65535 entries plus 3
    // names make 65538, which the resize below cuts to 65536.
    for (uint32_t r = 0; r < line.repeat && entries.size() < kMaxListEntries; ++r) {
      entries.insert(entries.end(), names.begin(), names.end());
    }
  }
  if (entries.size() > kMaxListEntries) entries.resize(kMaxListEntries);
  return entries;
}

}  // namespace orv::input
