// Any bytes as a movie for orvinfo: the facts of a palette-video or compressed-video
// container, and both reports of them.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "orvinfo/file_bytes.h"
#include "orvinfo/movie_facts.h"
#include "orvinfo/report.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  const std::vector<uint8_t> image(data, data + size);  // exact size: overreads are caught
  orvinfo::FileBytes file;
  file.OpenMemory(image);
  orvinfo::MovieFacts facts;
  std::string error;
  if (orvinfo::ReadMovieFacts(file, facts, error)) {
    volatile size_t sink = orvinfo::TextReport("movie", facts).size();
    sink = sink + orvinfo::JsonObject("movie", facts).size();
  }
  return 0;
}
