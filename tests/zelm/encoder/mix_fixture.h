// The fixture of the mixer's tests: an input movie on disk and a progress callback
// that records what the mixer reports.
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "mix_test_util.h"
#include "support/media.h"

namespace zelm::testing {

struct Report {
  int32_t kind;
  std::string message;
  ZelmMixProgress record;
  const void *address;  // of the record the mixer passed
};

class MixTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = orv::test::TempDir();
    input_ = folder_ + "/in.zlm";
    output_ = folder_ + "/out.zlm";
    reports().clear();
    cancel_at() = UINT32_MAX;
    original_ = InputMovie();
    ASSERT_TRUE(WriteFile(input_, original_));
  }

  // The callback keeps every report; it asks to cancel at frame cancel_at().
  static std::vector<Report> &reports() {
    static std::vector<Report> all;
    return all;
  }
  static uint32_t &cancel_at() {
    static uint32_t frame = UINT32_MAX;
    return frame;
  }
  static int32_t Progress(int32_t kind, ZelmMixProgress *record, const char *message) {
    reports().push_back({kind, message ? message : "(null)", *record, record});
    return kind == 1 && record->frame == cancel_at() ? 1 : 0;
  }
  std::vector<std::string> Errors() const {
    std::vector<std::string> texts;
    for (const auto &r : reports())
      if (r.kind == 2) texts.push_back(r.message);
    return texts;
  }

  uint32_t Mix(std::vector<ZelmTrackDesc> descriptors, int32_t delay = 0, uint32_t rate_num = 0,
               uint32_t rate_den = 0) {
    descriptors_ = std::move(descriptors);
    return ZelmMix(input_.c_str(), output_.c_str(), 0, rate_num, rate_den, delay,
                   static_cast<uint32_t>(descriptors_.size()), descriptors_.data(), &Progress);
  }

  std::string folder_, input_, output_;
  std::vector<uint8_t> original_;
  std::vector<ZelmTrackDesc> descriptors_;
};

// A descriptor with no samples: it removes the track with its id, or does nothing.
inline ZelmTrackDesc Removal(uint32_t id) { return {id, 22050, 16, 1, 0, nullptr, nullptr}; }

}  // namespace zelm::testing
