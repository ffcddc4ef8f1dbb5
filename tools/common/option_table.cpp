/*
 * Wraps getopt_long's global state for front ends. RestartOptions comes before a parse,
 * OptionError words a failure during it, and TakeNames reads what is left after it, the last two
 * through optind.
 */
#include "common/option_table.h"

namespace frontend {

std::vector<option> OptionTable(std::initializer_list<option> own,
                                std::initializer_list<std::span<const option>> shared) {
  std::vector<option> all(own);
  for (std::span<const option> part : shared) all.insert(all.end(), part.begin(), part.end());
  // getopt_long finds the table's end by this all-zero entry.
  all.push_back({nullptr, 0, nullptr, 0});
  return all;
}

std::string OptionError(int code, char **argv) {
  if (code == ':') return std::string("option ") + argv[optind - 1] + " needs a value";
  return std::string("unknown option ") + argv[optind - 1];
}

bool TakeNames(int argc, char **argv, std::string &input, std::string &output, std::string &error) {
  if (argc - optind != 2) {
    error = argc - optind < 2 ? "an input and an output name are needed" : "too many names";
    return false;
  }
  input = argv[optind];
  output = argv[optind + 1];
  return true;
}

void RestartOptions() {
  optind = 0;  // GNU: also resets the scanner's own state
  // Silences getopt_long's own messages, leaving the wording to OptionError.
  opterr = 0;
}

}  // namespace frontend
