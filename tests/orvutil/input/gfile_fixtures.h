// Inputs for the graphics input reader's tests, written by the tests themselves.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "orvutil.h"
#include "orvutil/formats/stills/still_writers.h"

namespace orv::test {

void WriteFile(const std::string &path, const std::vector<uint8_t> &bytes);
void WriteText(const std::string &path, const std::string &text);
// PNG through libpng: BGR (3 channels) or BGRA (4) pixels, top-down.
std::vector<uint8_t> WritePng(const Picture &picture);
// A raw frame file: every frame filled with its frame number (mod 256), a grey palette.
std::vector<uint8_t> WriteRaw(uint32_t width, uint32_t height, uint32_t frames, int32_t rate_word);

// Opens with the defaults for everything but the name, flags and the given sizes.
struct OpenOptions {
  uint32_t flags = 0;
  int32_t in_num = 0, in_den = 0, out_num = 0, out_den = 0;
  int32_t width = 0, height = 0, x = 0, y = 0, canvas_width = 0, canvas_height = 0;
  uint32_t first = 0, last = 0;
  uint32_t frames_per_palette = 0;
};
GFile *Open(const std::string &name, const OpenOptions &options = {});

// Messages the reader reported, for tests that look at them.
std::vector<std::string> &Messages();
uint8_t Collect(const char *text, int32_t kind);

}  // namespace orv::test
