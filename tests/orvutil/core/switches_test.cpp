// Switches of a command line: matching, values, and the exact text left.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "orvutil.h"

namespace {

// A command-line buffer of the size front ends use.
struct Line {
  // The copy is unchecked, so a case may hold at most 511 characters.
  explicit Line(const char *text) { std::strcpy(buffer, text); }
  std::string str() const { return buffer; }
  char buffer[512];
};

struct SwitchCase {
  const char *line;
  char key;
  int32_t result;
  const char *left;
};

// The letter matches in either case, but only if the text ends there or the next byte is at most
// 47 or at least 128. So "/P-" matches and leaves "-", while "/P5" is left for the number reader.
// Just two characters go and the blanks around them stay, which is why two blanks remain in the
// first case.
TEST(GetSwitch, MatchesOnlyBeforeAnEndBlankOrPunctuationAndRemovesSlashAndLetter) {
  const SwitchCase cases[] = {
      {"in.avi /P /N5 out.avi", 'P', 1, "in.avi  /N5 out.avi"},
      {"/P5", 'P', 0, "/P5"},
      {"/Pfoo", 'P', 0, "/Pfoo"},
      {"/P-", 'P', 1, "-"},
      {"/P", 'P', 1, ""},
      {"/p", 'P', 1, ""},
      {"a/P!b", 'P', 1, "a!b"},
      {"x /P/Q", 'P', 1, "x /Q"},
      {"/P.", 'P', 1, "."},
      {"/P:", 'P', 0, "/P:"},    // ':' (58) is past '/' (47)
      {"/P0", 'P', 0, "/P0"},
      {"/P\x80" "x", 'P', 1, "\x80" "x"},  // 128..255 are blanks
      {"/P\tx", 'P', 1, "\tx"},
      {"/P5 /P /P", 'P', 1, "/P5  /P"},  // the first that fits, only that one
      {"/Q /R", 'P', 0, "/Q /R"},
      {"P", 'P', 0, "P"},
      {"/", 'P', 0, "/"},
      {"", 'P', 0, ""},
  };
  for (const auto &c : cases) {
    // The switch functions cut text out of the line in place, so each case works on its own
    // writable copy.
    Line line(c.line);
    EXPECT_EQ(GetSwitch(line.buffer, c.key), c.result) << c.line;
    EXPECT_EQ(line.str(), c.left) << c.line;
  }
}

struct NumCase {
  const char *line;
  char key;
  int32_t default_value;
  int32_t result;
  const char *left;
};

// A digit must follow the letter, with at most one minus between. A candidate that fails is passed
// over and the search goes on: in "/Nx /N7" the second one gives 7. If none fits, the default is
// returned and the line stays as it was. 4294967297 is 2^32 + 1 and wraps to 1.
TEST(GetSwitchNum, ReadsASignedNumberAndRemovesItsDigits) {
  const NumCase cases[] = {
      {"/F-12x", 'F', 0, -12, "x"},
      {"/N5", 'N', 99, 5, ""},
      {"/n12 rest", 'N', 99, 12, " rest"},
      {"/N007", 'N', 99, 7, ""},
      {"/Nx /N7", 'N', 99, 7, "/Nx "},
      {"/N-x", 'N', 99, 99, "/N-x"},
      {"/N", 'N', 99, 99, "/N"},
      {"/N+5", 'N', 99, 99, "/N+5"},
      {"/N 5", 'N', 99, 99, "/N 5"},
      {"/N--5", 'N', 99, 99, "/N--5"},
      {"/N4294967297", 'N', 99, 1, ""},  // no overflow check: wraps in 32 bits
      {"/N2147483648", 'N', 99, INT32_MIN, ""},
      {"/N-0", 'N', 99, 0, ""},
      {"", 'N', -3, -3, ""},
  };
  for (const auto &c : cases) {
    Line line(c.line);
    EXPECT_EQ(GetSwitchNum(line.buffer, c.key, c.default_value), c.result) << c.line;
    EXPECT_EQ(line.str(), c.left) << c.line;
  }
}

TEST(GetSwitch, FlagThenNumberLeaveTheNamesThreeBlanksApart) {
  Line line("in.avi /P /N5 out.avi");
  EXPECT_EQ(GetSwitch(line.buffer, 'P'), 1);
  EXPECT_EQ(GetSwitchNum(line.buffer, 'N', 0), 5);
  EXPECT_EQ(line.str(), "in.avi   out.avi");
  // Both switches are gone after the first calls, so a second query gives 0 or the default; a
  // caller must keep the first result.
  EXPECT_EQ(GetSwitch(line.buffer, 'P'), 0);
  EXPECT_EQ(GetSwitchNum(line.buffer, 'N', 0), 0);
  EXPECT_EQ(line.str(), "in.avi   out.avi");
}

struct StrCase {
  const char *line;
  int32_t result;
  const char *value;
  const char *left;
};

// A value that opens with a quote runs to the next quote or the end of the line. Any other value
// runs to a blank or a slash, and a quote inside it is plain text. A blank or the end right after
// the letter is no match, so "/O x /Oy" finds the second switch. An empty quoted value still
// returns 1.
TEST(GetSwitchStr, TakesAQuotedOrPlainValue) {
  const StrCase cases[] = {
      {"/O\"my file.avi\" rest", 1, "my file.avi", " rest"},
      {"/Oa/b", 1, "a", "/b"},
      {"/O/b c", 1, "/b", " c"},  // the first character is taken whatever it is
      {"/O-", 1, "-", ""},
      {"a /Oout.avi b", 1, "out.avi", "a  b"},
      {"/Oab\"c d", 1, "ab\"c", " d"},
      {"/O\"unclosed text", 1, "unclosed text", ""},
      {"/O\"\"x", 1, "", "x"},
      {"/o\"a\"/b", 1, "a", "/b"},
      {"/O x /Oy", 1, "y", "/O x "},
      {"/O x", 0, "default", "/O x"},
      {"/O", 0, "default", "/O"},
      {"/O\x80", 0, "default", "/O\x80"},
      {"", 0, "default", ""},
  };
  for (const auto &c : cases) {
    Line line(c.line);
    // As large as the line buffer, because an unclosed quote can make nearly the whole line the
    // value.
    char value[512] = "garbage";
    EXPECT_EQ(GetSwitchStr(line.buffer, 'O', value, "default"), c.result) << c.line;
    EXPECT_STREQ(value, c.value) << c.line;
    EXPECT_EQ(line.str(), c.left) << c.line;
  }
}

TEST(GetSwitchStr, ANullDefaultGivesAnEmptyValue) {
  Line line("in out");
  char value[16] = "garbage";
  EXPECT_EQ(GetSwitchStr(line.buffer, 'O', value, nullptr), 0);
  EXPECT_STREQ(value, "");
}

struct FractionCase {
  const char *line;
  int32_t numerator, denominator;
  const char *left;
};

// A digit must follow the letter, or a minus and a digit. Reading stops where the number does, so
// "/R30;x" leaves ";x". "1.5;2" is 15/10 divided by 2, which is 15/20 and reduces to 3/4. Without
// a match the defaults are given as passed.
TEST(GetSwitchFractional, ReadsDecimalsAndRatiosOrGivesTheDefaults) {
  const FractionCase cases[] = {
      {"/R29.97", 2997, 100, ""},
      {"/R30000;1001", 30000, 1001, ""},
      {"/R15", 15, 1, ""},
      {"/r25 x", 25, 1, " x"},
      {"/R-15 x", -15, 1, " x"},
      {"/R30;x", 30, 1, ";x"},
      {"/R1.5;2 y", 3, 4, " y"},
      {"/R10.", 10, 1, ""},
      {"/R.5", 24, 7, "/R.5"},  // a dot first is no match
      {"/R", 24, 7, "/R"},
      {"", 24, 7, ""},
  };
  for (const auto &c : cases) {
    Line line(c.line);
    int32_t n = -1, d = -1;
    GetSwitchFractional(line.buffer, 'R', &n, &d, 24, 7);
    EXPECT_EQ(n, c.numerator) << c.line;
    EXPECT_EQ(d, c.denominator) << c.line;
    EXPECT_EQ(line.str(), c.left) << c.line;
  }
}

struct MinusCase {
  const char *line;
  const char *left;
};

// The minus switch goes together with the switches of its letter before it, while later ones stay
// and can set the value again. In the first case "/Xa", "/X2" and "/-X" vanish but their blanks
// remain, so three stand between "/Y" and "/X3".
TEST(RemoveMinusSwitches, AMinusSwitchCancelsEarlierSwitchesOfItsLetter) {
  const MinusCase cases[] = {
      {"/Xa /Y /X2 /-X /X3", " /Y   /X3"},
      {"/Y /-X /X1", "/Y  /X1"},
      {"/x1 /-X", " "},
      {"/Xa /-x", " "},
      {"/X\"a b\" /-X", " "},
      {"/X\"a/b\"c /-X", "c "},
      {"/X\"unclosed /-X", ""},  // an earlier value ends at the minus switch
      {"/Xa/Xb/-X", ""},          // adjacent switches are all found
      {"/X/-X", ""},
      {"/-X", ""},
      {"/-X/-X", ""},
      {"/XA /-X /XB /-X", "   "},
      {"/Xa/b /-X", "/b "},        // a value ends at a slash
      {"/Ya /-X", "/Ya "},
      {"abc /-", "abc "},          // "/-" at the end loses those two characters
      {"/P /-", "/P "},
      {"/X1 /-", "/X1 "},
      {"/-", ""},
      {"a/-", "a"},
      {"no switches", "no switches"},
      {"", ""},
  };
  for (const auto &c : cases) {
    Line line(c.line);
    RemoveMinusSwitches(line.buffer);
    EXPECT_EQ(line.str(), c.left) << c.line;
  }
}

// A null line counts as one without switches, so the outputs are still filled with the defaults.
TEST(Switches, NullCommandLinesGiveTheDefaults) {
  char value[8] = "x";
  int32_t n = 0, d = 0;
  EXPECT_EQ(GetSwitch(nullptr, 'P'), 0);
  EXPECT_EQ(GetSwitchNum(nullptr, 'N', 4), 4);
  EXPECT_EQ(GetSwitchStr(nullptr, 'O', value, "def"), 0);
  EXPECT_STREQ(value, "def");
  GetSwitchFractional(nullptr, 'R', &n, &d, 2, 3);
  EXPECT_EQ(n, 2);
  EXPECT_EQ(d, 3);
  RemoveMinusSwitches(nullptr);
}

}  // namespace
