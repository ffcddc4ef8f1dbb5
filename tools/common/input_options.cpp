/*
 * Turns picture-input options from getopt_long into fields of InputSettings. A front end adds the
 * table from InputOptions to its own and passes each returned code to TakeInputOption, which
 * parses the argument or answers kNotMine. Values are checked here, so a user of the settings can
 * take a zero count or a false flag as an option that was not given.
 */
#include "common/input_options.h"

#include "common/numbers.h"

namespace frontend {
namespace {

// Clear of the codes the front ends give their own long options.
enum InputOption : int {
  // Above every character code, so no entry can be mistaken for a short option or for
  // getopt_long's ':' and '?'.
  kSwitches = 1000,
  kSize,
  kCanvas,
  kFirst,
  kCount,
  kPaletteFrames,
  kPaletteFile,
  kColours,
};

constexpr option kInputOptions[] = {
    {"switches", required_argument, nullptr, kSwitches},
    {"size", required_argument, nullptr, kSize},
    {"canvas", required_argument, nullptr, kCanvas},
    {"first", required_argument, nullptr, kFirst},
    {"count", required_argument, nullptr, kCount},
    {"palette-frames", required_argument, nullptr, kPaletteFrames},
    {"palette-file", required_argument, nullptr, kPaletteFile},
    {"colours", required_argument, nullptr, kColours},
    {"colors", required_argument, nullptr, kColours},
};

}  // namespace

std::span<const option> InputOptions() { return kInputOptions; }

Taken TakeInputOption(int code, const std::string &arg, InputSettings &in, std::string &error) {
  switch (code) {
    case kSwitches: in.switches = arg; return Taken::kTaken;
    case kPaletteFile: in.palette_file = arg; return Taken::kTaken;
    case kSize:
      if (!ParseSize(arg, in.width, in.height)) {
        error = "bad size \"" + arg + "\" (WxH, 1 to 16384 each; 0 for one side keeps the aspect)";
        return Taken::kError;
      }
      // Set only after a good parse; PictureInput::Open lets the size replace the one from the
      // switches on this flag.
      in.size_given = true;
      return Taken::kTaken;
    case kCanvas:
      if (!ParseCanvas(arg, in.canvas_width, in.canvas_height, in.x, in.y)) {
        error = "bad canvas \"" + arg + "\" (WxH+X+Y, such as 640x400+0+0 or 400x300-40-30)";
        return Taken::kError;
      }
      in.canvas_given = true;
      return Taken::kTaken;
    case kFirst:
    case kCount:
    case kPaletteFrames:
    case kColours: {
      uint64_t n = 0;
      const uint64_t limit = code == kColours ? 256 : code == kPaletteFrames ? 65536 : 16777215;
      // A palette needs two entries to tell anything apart.
      const uint64_t lowest = code == kColours ? 2 : 1;
      // Zero is refused for all four, as it stands for "not given" in InputSettings. A colour
      // count of 1 passes the limit of 256 but falls below 2, so the message gives the range as 2
      // to 256.
      if (!ParseCount(arg, limit, n) || n < lowest) {
        error = std::string("bad ") +
                (code == kFirst   ? "first frame"
                 : code == kCount ? "frame count"
                 : code == kColours ? "colour count"
                                    : "frames per palette") +
                " \"" + arg + "\" (" + std::to_string(lowest) + " to " + std::to_string(limit) + ")";
        return Taken::kError;
      }
      uint32_t &field = code == kFirst ? in.first : code == kCount ? in.count : code == kColours ? in.colours
                                                                                              : in.palette_frames;
      // The largest limit, 16777215, fits 32 bits, so the cast loses nothing.
      field = static_cast<uint32_t>(n);
      return Taken::kTaken;
    }
    default: return Taken::kNotMine;
  }
}

}  // namespace frontend
