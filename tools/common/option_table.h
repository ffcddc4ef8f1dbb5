// The getopt_long plumbing the front ends share: option tables put together from a
// front end's own options and shared groups, and the parse errors' wording.
#pragma once

#include <getopt.h>

#include <initializer_list>
#include <span>
#include <string>
#include <vector>

namespace frontend {

// A front end's own long options followed by shared groups and the terminator.
std::vector<option> OptionTable(std::initializer_list<option> own,
                                std::initializer_list<std::span<const option>> shared);

// What a shared group's handler made of an option getopt_long returned.
enum class Taken { kNotMine, kTaken, kError };

// The message for getopt_long's ':' (a value missing) and '?' (an unknown option).
std::string OptionError(int code, char **argv);

// The two names left after the options, INPUT and OUTPUT; false with `error` set when
// there are fewer or more.
bool TakeNames(int argc, char **argv, std::string &input, std::string &output, std::string &error);

// Starts getopt_long afresh, so a parser can run more than once.
void RestartOptions();

}  // namespace frontend
