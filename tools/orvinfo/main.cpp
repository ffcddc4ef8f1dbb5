// orvinfo: prints the facts of the kit's movies, one block (or JSON object) per file.
#include <cstdio>
#include <string>
#include <vector>

#include "orvinfo/command_line.h"
#include "orvinfo/movie_facts.h"
#include "orvinfo/report.h"

int main(int argc, char **argv) {
  orvinfo::Settings settings;
  std::string error;
  // Exit status 2 means a bad command line, 1 that at least one movie could not be read.
  switch (orvinfo::ParseCommandLine(argc, argv, settings, error)) {
    case orvinfo::Parsed::kHelp: std::fputs(orvinfo::UsageText().c_str(), stdout); return 0;
    case orvinfo::Parsed::kVersion: std::fputs(orvinfo::VersionText().c_str(), stdout); return 0;
    case orvinfo::Parsed::kError:
      std::fprintf(stderr, "orvinfo: %s\nTry 'orvinfo --help' for more information.\n", error.c_str());
      return 2;
    case orvinfo::Parsed::kRun: break;
  }
  int status = 0;
  // JSON objects wait here until the end because they must form one array; if no movie could be
  // read, an empty array is printed.
  std::vector<std::string> objects;
  bool first = true;
  for (const std::string &path : settings.files) {
    orvinfo::MovieFacts facts;
    if (!orvinfo::ReadMovieFacts(path, facts, error)) {
      // Pushes out the earlier reports first, so that the error line lands after them when both
      // streams go to the same place.
      std::fflush(stdout);
      std::fprintf(stderr, "orvinfo: %s: %s\n", path.c_str(), error.c_str());
      status = 1;
      continue;
    }
    if (settings.json) {
      objects.push_back(orvinfo::JsonObject(path, facts));
    } else {
      // The blank line only separates printed blocks: first stays true through failed files, so
      // the output does not open with one.
      std::printf("%s%s", first ? "" : "\n", orvinfo::TextReport(path, facts).c_str());
      first = false;
    }
  }
  if (settings.json) std::fputs(orvinfo::JsonReport(objects).c_str(), stdout);
  return status;
}
