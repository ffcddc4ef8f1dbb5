// The check after writing: each record decoded against the digest of what was coded.
#include <gtest/gtest.h>

#include <filesystem>

#include "vex/encoder/verifier.h"
#include "vexenc_test_util.h"

namespace vexenc::testing {
namespace {

TEST(Verify, FindsTheFirstRecordThatDecodesDifferently) {
  const uint32_t w = 32, h = 16;
  const auto movie = MakeMovie(w, h, 4);
  const std::string path = orv::test::TempDir() + "/m.vxr";
  ASSERT_EQ(Encode(movie, w, h, Options{}, path), "");  // verifies the true digests
  std::vector<uint64_t> digests;
  for (const Picture &p : movie) digests.push_back(PictureDigest(p.pixels, ShownPalette(p.palette)));
  std::string error;
  EXPECT_TRUE(VerifyMovie(path, w, h, digests, error)) << error;

  struct Case {
    const char *name;
    uint32_t damaged_record;  // its digest changed; the others true
    uint32_t width;
    const char *message;
  } const cases[] = {
      {"picture", 2, w, "verification failed: record 2 of PATH decodes differently from what was coded"},
      {"size", 99, 36, "verification failed: PATH reads as 32x16"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    auto wrong = digests;
    if (c.damaged_record < wrong.size()) wrong[c.damaged_record] ^= 1;
    std::string message = c.message;
    message.replace(message.find("PATH"), 4, path);
    EXPECT_FALSE(VerifyMovie(path, c.width, h, wrong, error));
    EXPECT_EQ(error, message);
  }
  // A file the decoder cannot open.
  std::filesystem::resize_file(path, 40);
  EXPECT_FALSE(VerifyMovie(path, w, h, digests, error));
  EXPECT_EQ(error, "verification failed: the decoder refuses " + path);
}

}  // namespace
}  // namespace vexenc::testing
