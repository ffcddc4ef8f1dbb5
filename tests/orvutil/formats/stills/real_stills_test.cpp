// One public photograph stored in seven formats (wx3.2-examples' horse pictures) must
// decode to the same colours: exactly for the five 256-colour files, on average
// closely for the true-colour PNG and the JPEG.
#include <gtest/gtest.h>

#include <cstdlib>

#include "orvutil/formats/stills/still_image.h"
#include "support/media.h"

namespace orv::stills {
namespace {

constexpr const char *kPackage = "wx3.2-examples";
constexpr const char *kFolder = "usr/share/doc/wx3.2-examples/examples/samples/image/";

// Red, green, blue of every pixel, whatever the layout.
std::vector<uint8_t> Colours(const StillImage &image) {
  std::vector<uint8_t> rgb;
  rgb.reserve(static_cast<size_t>(image.width) * image.height * 3);
  for (uint32_t y = 0; y < image.height; ++y)
    for (uint32_t x = 0; x < image.width; ++x) {
      const uint8_t *p = &image.pixels[static_cast<size_t>(y) * image.pitch];
      if (image.layout == PixelLayout::kIndex8) {
        const uint8_t *e = &image.palette[p[x] * 3];
        rgb.insert(rgb.end(), e, e + 3);
      } else {
        const uint8_t *q = p + x * (image.layout == PixelLayout::kBgr24 ? 3 : 4);
        rgb.insert(rgb.end(), {q[2], q[1], q[0]});
      }
    }
  return rgb;
}

StillImage Load(const std::string &name) {
  const std::string path = test::MediaFile(kPackage, (std::string(kFolder) + name).c_str());
  StillImage image;
  if (path.empty()) return image;
  std::vector<uint8_t> head(64);
  if (FILE *f = std::fopen(path.c_str(), "rb")) {
    head.resize(std::fread(head.data(), 1, head.size(), f));
    std::fclose(f);
  }
  const std::optional<StillKind> kind = DetectStill(head, name);
  EXPECT_TRUE(kind.has_value()) << name;
  std::string error;
  if (kind) {
    EXPECT_TRUE(ReadStill(path, *kind, image, error)) << name << ": " << error;
  }
  return image;
}

TEST(RealStills, TheHorseIsTheSameInEveryFormat) {
  if (test::MediaFile(kPackage, (std::string(kFolder) + "horse.bmp").c_str()).empty())
    GTEST_SKIP() << "package " << kPackage << " not fetched (scripts/fetch-media)";
  const StillImage reference = Load("horse.bmp");
  ASSERT_EQ(reference.width, 200u);
  ASSERT_EQ(reference.height, 200u);
  const std::vector<uint8_t> want = Colours(reference);
  for (const char *name : {"horse.png", "horse.pcx", "horse.tga", "horse.tif", "horse.gif", "horse.jpg"}) {
    SCOPED_TRACE(name);
    const StillImage image = Load(name);
    ASSERT_EQ(image.width, reference.width);
    ASSERT_EQ(image.height, reference.height);
    const std::vector<uint8_t> got = Colours(image);
    // The JPEG, and the PNG (stored as true colour, not from the 256-colour picture the
    // others share), are compared by their mean difference.
    if (std::string(name) == "horse.jpg" || std::string(name) == "horse.png") {
      uint64_t total = 0;
      for (size_t i = 0; i < want.size(); ++i) total += std::abs(got[i] - want[i]);
      EXPECT_LT(total / want.size(), 8u);
    } else {
      size_t differing = 0, largest = 0;
      for (size_t i = 0; i < want.size(); ++i) {
        differing += got[i] != want[i];
        largest = std::max<size_t>(largest, std::abs(got[i] - want[i]));
      }
      EXPECT_EQ(differing, 0u) << "largest difference " << largest;
    }
  }
}

TEST(RealStills, ACmykJpegIsRefusedWithItsReason) {
  const std::string path = test::MediaFile(kPackage, (std::string(kFolder) + "cmyk.jpg").c_str());
  if (path.empty()) GTEST_SKIP() << "package " << kPackage << " not fetched (scripts/fetch-media)";
  StillImage image;
  std::string error;
  EXPECT_FALSE(ReadStill(path, StillKind::kJpeg, image, error));
  EXPECT_EQ(error, "CMYK JPEG pictures are not supported.");
}

}  // namespace
}  // namespace orv::stills
