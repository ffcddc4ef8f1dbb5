// Telling the two kinds apart, and the data-rate figures both share.
#include "orvinfo/movie_facts.h"

#include <algorithm>
#include <cstring>

#include "orvinfo/file_bytes.h"

namespace orvinfo {

// Finds the busiest second by sliding a window of frames_per_second frames along the list, adding
// the frame that enters and taking off the one that leaves. Frames of 10, 20, 50 and 40 bytes at 2
// per second give sums of 30, 70 and 90, so highest is 90 and highest_start is 3.
DataRates MeasureRates(const std::vector<uint64_t> &per_frame, uint32_t frames_per_second, double seconds) {
  DataRates r;
  for (uint64_t b : per_frame) {
    r.total += b;
    r.largest = std::max(r.largest, b);
  }
  // Adding 0.5 rounds to the nearest byte: 2000 bytes over 3 s give 667. An untimed movie keeps
  // its average unset.
  if (seconds > 0) r.average = static_cast<uint64_t>(static_cast<double>(r.total) / seconds + 0.5);
  // A rate of 0 would otherwise leave an empty window.
  const size_t window = std::max<uint32_t>(frames_per_second, 1);
  if (per_frame.size() <= window) {
    r.highest = r.total;  // less than one second: all of it
    return r;
  }
  uint64_t sum = 0;
  for (size_t i = 0; i < window; ++i) sum += per_frame[i];
  r.highest = sum;
  for (size_t start = 1; start + window <= per_frame.size(); ++start) {
    sum = sum - per_frame[start - 1] + per_frame[start + window - 1];
    // Strictly greater, so the earliest of equal runs is kept.
    if (sum > r.highest) {
      r.highest = sum;
      r.highest_start = static_cast<uint32_t>(start + 1);
    }
  }
  return r;
}

bool ReadMovieFacts(const std::string &path, MovieFacts &facts, std::string &error) {
  FileBytes file;
  return file.Open(path, error) && ReadMovieFacts(file, facts, error);
}

bool ReadMovieFacts(FileBytes &file, MovieFacts &facts, std::string &error) {
  // Drops whatever an earlier movie left in facts; size and magic are then set before the reader
  // for the kind runs.
  facts = MovieFacts{};
  facts.file_size = file.size();
  uint8_t magic[4];
  if (!file.Read(0, magic)) {
    error = "too short to be a movie";
    return false;
  }
  facts.magic.assign(reinterpret_cast<const char *>(magic), 4);
  if (facts.magic == "VXR2" || facts.magic == "VXR4") return ReadPaletteVideoFacts(file, facts, error);
  if (std::memcmp(magic, "ZLM", 3) == 0 && magic[3] >= 'f' && magic[3] <= 'i')
    return ReadCompressedVideoFacts(file, facts, error);
  error = "not a palette-video (VXR2, VXR4) or compressed-video (ZLMf to ZLMi) movie";
  return false;
}

}  // namespace orvinfo
