// Number helpers: decimal texts, commas, durations, fractions, frame
// periods and temporary names; all arithmetic 32-bit and wrapping.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>

#include "orvutil.h"

namespace {

// Blanks are skipped, then one sign, then digits up to the first other character: "12 34" gives
// 12, and "- 5" gives 0 because a blank follows the sign. Results are modulo 2^32, so -5 reads as
// 0xFFFFFFFB.
TEST(Atou32, SkipsWhiteSpaceTakesASignAndWraps) {
  const struct {
    const char *text;
    uint32_t value;
  } cases[] = {
      {"123", 123},         {"  -5", 0xFFFFFFFBu}, {"+7x", 7},
      {"\t\n 42", 42},      {"4294967295", 0xFFFFFFFFu},
      {"4294967296", 0},    {"abc", 0},            {"", 0},
      {"- 5", 0},           {"12 34", 12},
  };
  for (const auto &c : cases) EXPECT_EQ(atou32(c.text), c.value) << c.text;
  EXPECT_EQ(atou32(nullptr), 0u);
}

TEST(U32toa, WritesTheValueAsASignedNumberAndReturnsTheEnd) {
  const struct {
    uint32_t value;
    const char *text;
  } cases[] = {
      {0, "0"},
      {7, "7"},
      {1234567890, "1234567890"},
      {2147483647, "2147483647"},
      {0x80000000u, "-2147483648"},
      {0xFFFFFFFFu, "-1"},
      {0xFFFFFF85u, "-123"},
  };
  for (const auto &c : cases) {
    // The longest text, "-2147483648", needs 11 characters and the null.
    char text[16];
    char *end = u32toa(text, c.value);
    EXPECT_STREQ(text, c.text);
    // The returned pointer stands on the terminating null, so a caller can append there; for
    // "-123" it is text + 4.
    EXPECT_EQ(end, text + std::strlen(c.text));
  }
}

TEST(CommaNum, GroupsThreeDigitsFromTheRight) {
  const struct {
    uint32_t value;
    const char *text;
  } cases[] = {
      {0, "0"},           {12, "12"},
      {999, "999"},       {1000, "1,000"},
      {100000, "100,000"}, {999999, "999,999"},
      {1234567, "1,234,567"}, {0xFFFFFFFFu, "4,294,967,295"},
  };
  for (const auto &c : cases) {
    // Unlike u32toa the value is unsigned here, so the longest text is "4,294,967,295": 13
    // characters and the null.
    char text[16];
    EXPECT_EQ(CommaNum(text, c.value), text);
    EXPECT_STREQ(text, c.text);
  }
}

// Below a minute one unit is written, above it the two largest, and the remainder is cut off, not
// rounded. 0xFFFFFFFF ms is 4294967 s, which is 1193 hours and 167 s, so 2 minutes are written and
// 47 s dropped.
TEST(GetElapsedTime, WritesTheDurationInWords) {
  const struct {
    uint32_t ms;
    const char *text;
  } cases[] = {
      {0, "0 milliseconds"},
      {1, "1 millisecond"},
      {2, "2 milliseconds"},
      {999, "999 milliseconds"},
      {1000, "1 second"},
      {1999, "1 second"},
      {2000, "2 seconds"},
      {59999, "59 seconds"},
      {60000, "1 minute 0 seconds"},
      {61000, "1 minute 1 second"},
      {62500, "1 minute 2 seconds"},
      {120000, "2 minutes 0 seconds"},
      {121000, "2 minutes 1 second"},
      {3599999, "59 minutes 59 seconds"},
      {3600000, "1 hour 0 minutes"},
      {3660000, "1 hour 1 minute"},
      {7260000, "2 hours 1 minute"},
      {7200000, "2 hours 0 minutes"},
      {0xFFFFFFFFu, "1193 hours 2 minutes"},
  };
  for (const auto &c : cases) {
    char text[64];
    EXPECT_EQ(GetElapsedTime(text, c.ms), text);
    EXPECT_STREQ(text, c.text) << c.ms;
  }
}

// Decimals scale the numerator over a power of ten, a ratio divides one such fraction by the
// other, and the result is reduced. "30;1.5" becomes 300/15 and then 20/1; "2.50x" becomes 250/100
// and then 5/2, stopping at the x.
TEST(Atofr, ReadsDecimalsAndRatiosAndReturnsWhereItStopped) {
  const struct {
    const char *text;
    int32_t numerator, denominator;
    size_t used;
  } cases[] = {
      {"29.97", 2997, 100, 5},
      {"30000;1001", 30000, 1001, 10},
      {"15", 15, 1, 2},
      {"-15", -15, 1, 3},
      {"2.50x", 5, 2, 4},
      {"1.000", 1, 1, 5},
      {".5", 1, 2, 2},
      {"-.5", -1, 2, 3},
      {"10.", 10, 1, 3},
      {"10;x", 10, 1, 2},      // a semicolon counts only before a digit
      {"10;", 10, 1, 2},
      {"30;1.5", 20, 1, 6},
      {"29.97;1", 2997, 100, 7},
      {"1.5;2", 3, 4, 5},
      {"5;0", 5, 1, 3},        // a denominator 0 becomes 1
      {"0;5", 0, 5, 3},        // 0/5 is not reduced: GCDNums leaves a 0 alone
      {"-", 0, 1, 1},
      {"", 0, 1, 0},
      {"abc", 0, 1, 0},
      {" 5", 0, 1, 0},
      {";5", 0, 5, 2},         // parsing goes on after a non-number start
      {"4294967296", 0, 1, 10},                        // wraps
      {"100000.00001", 1410065409, 100000, 12},        // 10^10 + 1 wrapped
      {"2147483648", INT32_MIN, 1, 10},
  };
  for (const auto &c : cases) {
    // The -7 presets show that both outputs are written even when no number is found, which gives
    // 0/1.
    int32_t n = -7, d = -7;
    const char *end = atofr(c.text, &n, &d);
    EXPECT_EQ(n, c.numerator) << c.text;
    EXPECT_EQ(d, c.denominator) << c.text;
    EXPECT_EQ(end, c.text + c.used) << c.text;
  }
}

// Both numbers are divided by their greatest common divisor as unsigned values: 0xFFFFFFFF and 5
// share 5, which leaves 858993459 and 1. A pair with a zero in it stays unchanged.
TEST(GCDNums, ReducesToLowestTermsAndLeavesZerosAlone) {
  const struct {
    uint32_t a, b, reduced_a, reduced_b;
  } cases[] = {
      {6, 4, 3, 2},
      {2997, 100, 2997, 100},
      {7, 7, 1, 1},
      {0, 5, 0, 5},
      {5, 0, 5, 0},
      {0, 0, 0, 0},
      {30000, 1001, 30000, 1001},
      {0xFFFFFFFFu, 5, 858993459, 1},
      {0x80000000u, 0x40000000u, 2, 1},
  };
  for (const auto &c : cases) {
    uint32_t a = c.a, b = c.b;
    GCDNums(&a, &b);
    EXPECT_EQ(a, c.reduced_a) << c.a << "/" << c.b;
    EXPECT_EQ(b, c.reduced_b) << c.a << "/" << c.b;
  }
  GCDNums(nullptr, nullptr);
}

// A positive setting is a rate per second, so 15 gives 100000 / 15 = 6666. From -1 to -1500 the
// size is multiplied by 100, so -40 gives 4000; from -1501 on it is taken as the period itself. A
// non-zero result below 5 is raised: 30000 gives 3 and ends as 5.
TEST(MakeFrameRate, ConvertsASettingToAPeriodInTenMicroseconds) {
  const struct {
    int32_t rate, period;
  } cases[] = {
      {0, 0},
      {15, 6666},
      {30, 3333},
      {25, 4000},
      {1, 100000},
      {20000, 5},
      {30000, 5},
      {100000, 5},
      {100001, 0},   // 100000 / r is 0: only a non-zero period is raised to 5
      {INT32_MAX, 0},
      {-1, 100},
      {-40, 4000},
      {-1500, 150000},
      {-1501, 1501},
      {-2000, 2000},
      {INT32_MIN, 5},  // -r wraps to a negative number
  };
  for (const auto &c : cases) EXPECT_EQ(MakeFrameRate(c.rate), c.period) << c.rate;
}

TEST(GetTempName, BuildsTwelveCharactersFromTheNibblesAfterTheDirectory) {
  const struct {
    const char *directory, *prefix;
    uint32_t number;
    const char *name;
  } cases[] = {
      {"C:\\TEMP\\", "ZZ", 0x12345678u, "C:\\TEMP\\ZZGFEDCB.AAA"},
      {"", "", 0, "AAAAAAAA.AAA"},
      {"", "", 0xFEDCBA98u, "IJKLMNOP.AAA"},
      {"/tmp/", "orv", 0xFFFFFFFFu, "/tmp/orvPPPPP.AAA"},
      {"dir", "ABCDEFGH", 1, "dirABCDEFGH.AAA"},  // no separator is added
      {"C:\\TEMP", "Z", 0xF, "C:\\TEMPZAAAAAAA.AAA"},
  };
  for (const auto &c : cases) {
    char name[300] = "garbage";
    EXPECT_EQ(GetTempName(name, c.directory, c.prefix, c.number), name);
    EXPECT_STREQ(name, c.name);
  }
}

// The directory text is still needed while the destination is being written, so building in place
// must not clear or overwrite it first.
TEST(GetTempName, TheDestinationMayBeTheDirectory) {
  char buffer[300] = "/var/tmp/";
  EXPECT_EQ(GetTempName(buffer, buffer, "ZZ", 0x12345678u), buffer);
  EXPECT_STREQ(buffer, "/var/tmp/ZZGFEDCB.AAA");
}

TEST(GetTempName, RefusesALongPrefixOrAResultPast255) {
  char name[300] = "garbage";
  // Nine prefix characters exceed the eight before the dot. A refusal returns null and also
  // empties the destination.
  EXPECT_EQ(GetTempName(name, "C:\\", "ABCDEFGHI", 1), nullptr);
  EXPECT_STREQ(name, "");

  // The name adds 12 characters, so 243 + 12 = 255 just fits, while 244 would make 256.
  const std::string fits(243, 'd');
  EXPECT_EQ(GetTempName(name, fits.c_str(), "", 0), name);
  EXPECT_EQ(std::strlen(name), 255u);

  const std::string too_long(244, 'd');
  // Refilled so that the empty text checked below must come from this refusal and not from the
  // earlier one.
  std::strcpy(name, "garbage");
  EXPECT_EQ(GetTempName(name, too_long.c_str(), "", 0), nullptr);
  EXPECT_STREQ(name, "");
}

}  // namespace
