// Both sides of the codec as orvutil exports them.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "orvutil.h"

namespace {

TEST(OrvutilAudio, EncodesAndDecodesThroughTheLibrary) {
  TAEncoder *e = TAEncOpen(8000, 1);
  TADecoder *d = TADecOpen(8000, 1);
  ASSERT_NE(e, nullptr);
  ASSERT_NE(d, nullptr);
  void *where = nullptr;
  uint32_t capacity = 0;
  TAEncGetInput(e, &where, &capacity);
  // The buffer's capacity is in bytes, so half of it is the number of 16-bit samples that fill it.
  // The sine peaks at 6000, well inside the int16_t range.
  std::vector<int16_t> tone(capacity / 2);
  for (size_t i = 0; i < tone.size(); ++i) tone[i] = static_cast<int16_t>(6000 * std::sin(0.3 * static_cast<double>(i)));
  std::memcpy(where, tone.data(), capacity);
  uint32_t length = 0;
  const void *frame = TAEncFrame(e, 0, capacity, &length, nullptr);
  // overrun starts at 1 so that the later check for 0 can pass only if the decoder wrote to it.
  uint32_t bytes = 0, overrun = 1;
  const void *next = nullptr;
  const int16_t *out = TADecFrameBounded(d, frame, length, &bytes, &next, &overrun);
  ASSERT_NE(out, nullptr);
  EXPECT_EQ(overrun, 0u);
  EXPECT_EQ(bytes, 960u);
  EXPECT_EQ(next, static_cast<const uint8_t *>(frame) + length);
  double signal = 0, noise = 0;
  for (uint32_t i = 0; i < bytes / 2; ++i) {
    signal += static_cast<double>(tone[i]) * tone[i];
    noise += static_cast<double>(out[i] - tone[i]) * (out[i] - tone[i]);
  }
  // 12 dB means the signal carries about 16 times the power of the error.
  EXPECT_GT(10 * std::log10(signal / noise), 12.0);
  TAEncClose(e);
  TADecClose(d);
}

}  // namespace
