// The picture-input options every front end that reads pictures takes: how the
// graphics reader opens the input (size, canvas, frame range, palettes, its own slash
// switches).
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "common/option_table.h"

namespace frontend {

struct InputSettings {
  std::string switches;           // the reader's slash switches, taken first
  int32_t width = 0, height = 0;  // scaled size (0: the source's; -1: keep the aspect)
  bool size_given = false;
  int32_t canvas_width = 0, canvas_height = 0, x = 0, y = 0;
  bool canvas_given = false;
  uint32_t first = 0, count = 0;  // first frame from 1; 0: not given
  uint32_t palette_frames = 0;    // frames per computed palette; 0: not given
  uint32_t colours = 0;           // palette entries computed palettes may use; 0: not given
  std::string palette_file;
};

// The input options' entries for getopt_long.
std::span<const option> InputOptions();
// Handles an input option getopt_long returned; kError with `error` set for a bad value.
Taken TakeInputOption(int code, const std::string &argument, InputSettings &in, std::string &error);

}  // namespace frontend
