// The encoder library's memory functions, tested through libzelmmake itself.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "zelmmake.h"

namespace {

// What one hook pair handed out and took back. Only AllocFirst fills sizes.
struct Arena {
  std::vector<void *> given;
  std::vector<void *> freed;
  std::vector<uint32_t> sizes;
};
Arena g_first, g_second;
// AllocFirst tests g_fail before g_decline, so a failure wins when both are set.
bool g_decline = false;
bool g_fail = false;

void *AllocFirst(uint32_t size) {
  if (g_fail) return ORV_ALLOC_FAILED;
  if (g_decline) return nullptr;
  void *p = std::malloc(size);
  g_first.given.push_back(p);
  g_first.sizes.push_back(size);
  return p;
}
void FreeFirst(void *p) {
  g_first.freed.push_back(p);
  std::free(p);
}
void *AllocSecond(uint32_t size) {
  void *p = std::malloc(size);
  g_second.given.push_back(p);
  return p;
}
void FreeSecond(void *p) {
  g_second.freed.push_back(p);
  std::free(p);
}

class ZelmMemory : public ::testing::Test {
 protected:
  void SetUp() override {
    g_first = {};
    g_second = {};
    g_decline = g_fail = false;
  }
  // The installed hooks belong to the library and outlive the fixture, so they are removed here
  // and the next test starts on the heap.
  void TearDown() override { ORVSetMemory(nullptr, nullptr); }
};

TEST_F(ZelmMemory, HeapBlocksWithoutHooks) {
  EXPECT_EQ(orvmalloc(0), nullptr);
  EXPECT_EQ(orvmalloc(-1), nullptr);
  auto *p = static_cast<uint8_t *>(orvmalloc(100));
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % 32, 0u);
  // The byte before the block holds the distance back to its raw start. At most 64 keeps 1000 user
  // bytes inside a raw block of 1064.
  EXPECT_GE(p[-1], 33);
  EXPECT_LE(p[-1], 64);
  EXPECT_EQ(p[-2], 0);  // origin: run-time heap
  orvfree(p);
  orvfree(nullptr);
}

TEST_F(ZelmMemory, HookServesSizePlus64AndGetsItsBlockBack) {
  ORVSetMemory(AllocFirst, FreeFirst);
  auto *p = static_cast<uint8_t *>(orvmalloc(1000));
  ASSERT_NE(p, nullptr);
  ASSERT_EQ(g_first.sizes.size(), 1u);
  EXPECT_EQ(g_first.sizes[0], 1064u);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % 32, 0u);
  EXPECT_EQ(p[-2], 3);  // origin: installed allocator
  EXPECT_EQ(p - p[-1], g_first.given[0]);
  std::memset(p, 0x5A, 1000);
  orvfree(p);
  ASSERT_EQ(g_first.freed.size(), 1u);
  EXPECT_EQ(g_first.freed[0], g_first.given[0]);
}

TEST_F(ZelmMemory, BlockGoesBackToTheFreeFunctionCurrentAtAllocation) {
  ORVSetMemory(AllocFirst, FreeFirst);
  void *a = orvmalloc(64);
  ORVSetMemory(AllocSecond, FreeSecond);
  void *b = orvmalloc(64);
  ORVSetMemory(nullptr, nullptr);
  void *c = orvmalloc(64);  // heap
  // All three blocks are freed after the hooks are gone. One free in each arena therefore shows
  // that a block remembers its own free function and that the heap block c reaches neither hook.
  orvfree(a);
  orvfree(b);
  orvfree(c);
  EXPECT_EQ(g_first.freed.size(), 1u);
  EXPECT_EQ(g_second.freed.size(), 1u);
}

TEST_F(ZelmMemory, NullFromTheHookFallsBackToTheHeapAndAllOnesFails) {
  ORVSetMemory(AllocFirst, FreeFirst);
  g_decline = true;
  auto *p = static_cast<uint8_t *>(orvmalloc(10));
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p[-2], 0);
  orvfree(p);
  // The hook never supplied this block, so its free function must not be handed it.
  EXPECT_TRUE(g_first.freed.empty());
  g_decline = false;
  // Unlike the null above, ORV_ALLOC_FAILED forbids the heap fallback, and orvmalloc itself
  // returns null.
  g_fail = true;
  EXPECT_EQ(orvmalloc(10), nullptr);
}

TEST_F(ZelmMemory, TimerIsExported) {
  uint32_t a = ORVTimerRead();
  EXPECT_GE(ORVTimerRead(), a);
}

}  // namespace
