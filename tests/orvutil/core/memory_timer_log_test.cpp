/*
 * Checks the aligned allocator, the millisecond timer and the log appender through their public
 * calls. While a capture object lives, message boxes go to a hook that stores their text in one
 * shared list, so a test can compare what would have been shown. Time comes from a clock that the
 * test moves by hand, which makes the timer results exact.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <sys/resource.h>
#include <fstream>
#include <string>
#include <vector>

#include "orvutil.h"
#include "platform/clock.h"
#include "platform/message_box.h"
#include "support/media.h"

namespace {

std::vector<std::string> g_boxes;
int RecordBox(const orv::platform::MessageBoxRequest &r) {
  // Caption and text are joined by a bar, so one string comparison checks both, as in "Memory
  // Error|Error: ran out of memory!".
  g_boxes.push_back(std::string(r.caption) + "|" + r.text);
  return 1;
}

// Empties the list before hooking, so boxes from an earlier test cannot count, and takes the hook
// off when the scope ends.
struct BoxCapture {
  BoxCapture() {
    g_boxes.clear();
    orv::platform::SetMessageBoxHook(RecordBox);
  }
  ~BoxCapture() { orv::platform::SetMessageBoxHook(nullptr); }
};

TEST(OrvMalloc, ZeroAndMinusOneGiveNullWithoutAMessage) {
  BoxCapture boxes;
  EXPECT_EQ(orvmalloc(0), nullptr);
  EXPECT_EQ(orvmalloc(-1), nullptr);
  EXPECT_TRUE(g_boxes.empty());
}

TEST(OrvMalloc, BlocksAre32ByteAlignedAndRecordTheirAdvance) {
  std::vector<void *> blocks;
  for (int32_t size : {1, 3, 31, 32, 33, 100, 4096, 65537}) {
    auto *p = static_cast<uint8_t *>(orvmalloc(size));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % 32, 0u) << size;
    // The byte before the block holds the advance; it is at least 1 because the record itself
    // needs a byte in front.
    EXPECT_GE(p[-1], 1);
    EXPECT_LE(p[-1], 32);
    p[size - 1] = 0xAA;  // the whole size is usable
    blocks.push_back(p);
  }
  for (void *p : blocks) orvfree(p);
  orvfree(nullptr);
}

TEST(OrvMalloc, ExhaustionShowsTheMemoryErrorBox) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "an address-space limit cannot coexist with the address sanitizer";
#else
  // In a child whose address space is capped, a 1 GB request must fail with the box.
  EXPECT_EXIT(
      {
        BoxCapture boxes;
        rlimit limit{};
        getrlimit(RLIMIT_AS, &limit);
        limit.rlim_cur = 512u << 20;
        setrlimit(RLIMIT_AS, &limit);
        void *p = orvmalloc(1 << 30);
        bool ok = p == nullptr && g_boxes.size() == 1 && g_boxes[0] == "Memory Error|Error: ran out of memory!";
        std::_Exit(ok ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
#endif
}

TEST(OrvTimer, CountsMillisecondsOfTheClock) {
  orv::platform::ManualClock clock;
  uint32_t start = ORVTimerRead();
  clock.AdvanceMillis(1500);
  EXPECT_EQ(ORVTimerRead() - start, 1500u);
  // 999999 ns do not complete a millisecond, so the reading stays at 1500 until one more
  // nanosecond arrives.
  clock.AdvanceNanos(999999);
  EXPECT_EQ(ORVTimerRead() - start, 1500u);
  clock.AdvanceNanos(1);
  EXPECT_EQ(ORVTimerRead() - start, 1501u);
}

TEST(LogString, AppendsWithoutLineEnds) {
  std::string dir = orv::test::TempDir();
  std::string log = dir + "/log.txt";
  LogString(log.c_str(), "a");
  LogString(log.c_str(), "b");
  LogString(log.c_str(), "");
  std::ifstream in(log, std::ios::binary);
  std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(all, "ab");
  LogString((dir + "/missing-dir/log.txt").c_str(), "x");  // neither opens nor creates: nothing happens
}

}  // namespace
