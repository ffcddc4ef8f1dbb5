// List files (".LST"): one input per line, with its own switches, comments after #,
// and numbered sequences such as "take??.wav*1-3". Shared by the sound and picture
// readers.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace orv::input {

struct ListEntry {
  std::string name;
  int32_t start = 0;    // /S: first frame, passed on as -frame (0: none)
  int32_t end = 0;      // /E: last frame, passed on as -frame (0: none)
  uint32_t repeat = 1;  // /L n: the line is used n times in a row
};

// "name??.ext*first-last" (or "*first"): the ? run and the numbers; nothing when the
// name is not a numbered sequence.
struct Sequence {
  std::string before, after;  // around the ? run
  uint32_t digits = 0;
  uint32_t first = 0, last = 0;
};
std::optional<Sequence> ParseSequence(const std::string &name);
// The name of one number of a sequence (the rightmost ? takes the units digit).
std::string SequenceName(const Sequence &sequence, uint32_t number);

// True when the name is a list: a numbered sequence, or an extension ".LST" in any case.
bool IsListName(const std::string &name);

// One line of a list file: trimmed, comments and empty lines give nothing.
std::optional<ListEntry> ParseListLine(const std::string &line);

// Every input a list names, in order, sequences and repeats expanded; a name that is
// itself a numbered sequence gives its numbers.
std::vector<ListEntry> ReadListEntries(const std::string &list_name);

}  // namespace orv::input
