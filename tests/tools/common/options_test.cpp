// The front ends' shared command-line pieces: the numbers they take and the option
// groups as getopt_long hands them over.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/input_options.h"
#include "common/numbers.h"
#include "common/zelm_options.h"

namespace frontend {
namespace {

// Runs each text through both parsers. A size may leave one side open, written as 0 or -1 and read
// as -1, but not both; a canvas needs both sides, and takes either no offset or a complete one.
TEST(FrontendNumbers, SizesAndCanvases) {
  struct Case {
    const char *text;
    bool size_ok;
    int32_t w, h;
    bool canvas_ok;
    int32_t x, y;
  };
  const Case cases[] = {
      {"320x240", true, 320, 240, true, 0, 0},
      {"320x0", true, 320, -1, false, 0, 0},
      {"-1x200", true, -1, 200, false, 0, 0},
      {"0x0", false, 0, 0, false, 0, 0},
      {"-1x-1", false, 0, 0, false, 0, 0},
      {"16385x10", false, 0, 0, false, 0, 0},
      {"400x300-40+30", false, 0, 0, true, -40, 30},
      {"400x300+1", false, 0, 0, false, 0, 0},
      {"400x300+1+2x", false, 0, 0, false, 0, 0},
      {"x300", false, 0, 0, false, 0, 0},
      {"", false, 0, 0, false, 0, 0},
  };
  for (const Case &c : cases) {
    // No case expects 7, so a parser that accepts a text without setting w, h, x or y is caught.
    int32_t w = 7, h = 7, cw = 7, ch = 7, x = 7, y = 7;
    ASSERT_EQ(ParseSize(c.text, w, h), c.size_ok) << c.text;
    if (c.size_ok) {
      EXPECT_EQ(std::make_pair(w, h), std::make_pair(c.w, c.h)) << c.text;
    }
    ASSERT_EQ(ParseCanvas(c.text, cw, ch, x, y), c.canvas_ok) << c.text;
    if (c.canvas_ok) {
      EXPECT_EQ(std::make_pair(x, y), std::make_pair(c.x, c.y)) << c.text;
    }
  }
}

// Decimals become whole fractions in lowest terms: 12.5 is 125/10, reduced to 25/2, and 25/2.5 is
// 250/25, reduced to 10/1. Zero on either side of the slash is refused.
TEST(FrontendNumbers, RatesAsReducedFractions) {
  struct Case {
    const char *text;
    bool ok;
    uint32_t n, d;
  };
  const Case cases[] = {
      {"15", true, 15, 1},          {"29.97", true, 2997, 100}, {"30000/1001", true, 30000, 1001},
      {"12.5", true, 25, 2},        {".5", true, 1, 2},         {"25/2.5", true, 10, 1},
      {"0", false, 0, 0},           {"1/0", false, 0, 0},       {"fast", false, 0, 0},
      {"5.", false, 0, 0},          {"-5", false, 0, 0},        {"1.1234567", false, 0, 0},
      {"1000001", false, 0, 0},
  };
  for (const Case &c : cases) {
    uint32_t n = 0, d = 0;
    ASSERT_EQ(ParseRate(c.text, n, d), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(std::make_pair(n, d), std::make_pair(c.n, c.d)) << c.text;
    }
  }
}

// The shared groups parsed as a front end parses them, with one option of its own.
struct Parsed {
  bool ok = true;
  std::string error;
  InputSettings in;
  ZelmSettings zelm;
  bool own = false;
  std::string input, output;
};

// Takes the strings by value because argv points into them. The program name goes in first, so
// nothing moves once the pointers are taken.
Parsed Parse(std::vector<std::string> args) {
  args.insert(args.begin(), "tool");
  std::vector<char *> argv;
  for (std::string &a : args) argv.push_back(a.data());
  // The own option's 256 lies above every character code, so it cannot be mistaken for the ':' or
  // '?' that getopt_long returns for errors.
  const std::vector<option> table =
      OptionTable({{"own", no_argument, nullptr, 256}}, {InputOptions(), ZelmOptions()});
  Parsed p;
  // getopt_long keeps its position in globals, and Parse runs many times in one process.
  RestartOptions();
  // The ":" declares no short options; it also makes a missing value come back as ':' and keeps
  // getopt_long from printing messages of its own.
  for (int c; (c = getopt_long(static_cast<int>(argv.size()), argv.data(), ":", table.data(), nullptr)) != -1;) {
    if (c == 256) {
      p.own = true;
      continue;
    }
    // Each group is asked in turn and kNotMine passes the option on. An option that neither takes,
    // including getopt_long's error codes, gets its message from OptionError and ends the parse
    // like a refused value.
    Taken taken = TakeInputOption(c, optarg ? optarg : "", p.in, p.error);
    if (taken == Taken::kNotMine) taken = TakeZelmOption(c, optarg, p.zelm, p.error);
    if (taken == Taken::kNotMine) p.error = OptionError(c, argv.data());
    if (taken != Taken::kTaken) return p.ok = false, p;
  }
  // Has to follow the loop: GNU getopt_long by default moves the names behind the options as it
  // goes, so names may stand before options too.
  p.ok = TakeNames(static_cast<int>(argv.size()), argv.data(), p.input, p.output, p.error);
  return p;
}

// One long command line gives every setting a different value, so a value stored in the wrong
// field shows up. The American --colors here and --colours in the refusals both have to be known.
TEST(FrontendOptions, GroupsFillTheirSettingsAndRefuseBadValues) {
  Parsed p = Parse({"--own", "--size", "320x0", "--canvas=400x300-40+30", "--first", "3", "--count", "5",
                    "--colors", "200", "--palette-frames", "30", "--palette-file", "p.png", "--switches", "/Z102",
                    "--kbps", "800", "--key-interval", "10", "--threads", "2", "--grey", "in", "out"});
  ASSERT_TRUE(p.ok) << p.error;
  EXPECT_TRUE(p.own);
  EXPECT_TRUE(p.in.size_given && p.in.canvas_given);
  EXPECT_EQ(p.in.height, -1);
  EXPECT_EQ(p.in.x, -40);
  EXPECT_EQ(p.in.first + p.in.count + p.in.colours + p.in.palette_frames, 3u + 5 + 200 + 30);
  EXPECT_EQ(p.in.palette_file + p.in.switches, "p.png/Z102");
  EXPECT_EQ(p.zelm.kbps, 800u);
  EXPECT_EQ(p.zelm.key_interval, 10u);
  EXPECT_EQ(p.zelm.threads, 2u);
  EXPECT_TRUE(p.zelm.grey);
  EXPECT_EQ(p.zelm.batch, 8u);  // the default stays
  EXPECT_EQ(p.input + "|" + p.output, "in|out");

  const std::pair<std::vector<std::string>, const char *> refusals[] = {
      {{"--size", "0x0", "in", "out"}, "bad size \"0x0\""},
      {{"--canvas", "400x300+1", "in", "out"}, "bad canvas"},
      {{"--colours", "300", "in", "out"}, "bad colour count \"300\" (2 to 256)"},
      {{"--colours", "1", "in", "out"}, "bad colour count"},
      {{"--first", "0", "in", "out"}, "bad first frame"},
      {{"--batch", "1", "in", "out"}, "bad --batch (2 to 64) \"1\""},
      {{"--threads", "33", "in", "out"}, "bad --threads"},
      {{"--loud", "in", "out"}, "unknown option --loud"},
      {{"in", "out", "--count"}, "option --count needs a value"},
      {{"in"}, "an input and an output name are needed"},
      {{"in", "out", "more"}, "too many names"},
  };
  for (const auto &[args, message] : refusals) {
    p = Parse(args);
    EXPECT_FALSE(p.ok) << args[0];
    // The listed text need only occur somewhere in the error, so most rows leave out the quoted
    // value.
    EXPECT_NE(p.error.find(message), std::string::npos) << p.error;
  }
}

}  // namespace
}  // namespace frontend
