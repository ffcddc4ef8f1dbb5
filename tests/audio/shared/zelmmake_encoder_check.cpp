// The encoder as zelmmake exports it: its instances come from the caller's allocation
// hooks, and a refused allocation makes the open fail cleanly.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "taudio.h"
#include "zelmmake.h"

namespace {

int g_allocations = 0;
int g_frees = 0;
bool g_refuse = false;

void *Allocate(uint32_t size) {
  if (g_refuse) return ORV_ALLOC_FAILED;
  ++g_allocations;
  return std::malloc(size);
}

void Release(void *p) {
  ++g_frees;
  std::free(p);
}

TEST(ZelmmakeAudio, EncoderMemoryComesFromTheHooks) {
  ORVSetMemory(Allocate, Release);
  TAEncoder *e = TAEncOpen(22050, 1);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(g_allocations, 1);
  void *where = nullptr;
  uint32_t capacity = 0;
  TAEncGetInput(e, &where, &capacity);
  ASSERT_EQ(capacity, 2048u);
  std::memset(where, 0, capacity);
  uint32_t length = 0, represented = 0;
  EXPECT_NE(TAEncFrame(e, 0, capacity, &length, &represented), nullptr);
  EXPECT_EQ(represented, 1920u);
  EXPECT_EQ(g_allocations, 1);  // nothing allocated per frame
  TAEncClose(e);
  EXPECT_EQ(g_frees, 1);

  g_refuse = true;
  EXPECT_EQ(TAEncOpen(22050, 1), nullptr);
  g_refuse = false;
  ORVSetMemory(nullptr, nullptr);

  // The transform is exported too.
  RealFFTTables tables;
  tables.counts[0] = 0;
  float a[4] = {1, 2, 3, 4};
  RealFFT(4, 1, a, &tables);
  EXPECT_EQ(a[0], 10.0f);
}

}  // namespace
