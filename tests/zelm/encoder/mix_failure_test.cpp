// What the mixer refuses and how: every message text, and inputs that do not hold
// together give a clean failure with no output and no temporary file.
#include <sys/stat.h>

#include <functional>

#include "mix_fixture.h"
#include "zelm/encoder/messages.h"
#include "zelm/format/messages.h"

namespace zelm::testing {
namespace {

// The descriptor is a usable one, so the count of zero alone stops the mix. Its sample rate is
// checked because the mixer marks a descriptor as used by setting that field to 0.
TEST_F(MixTest, NoDescriptorsMeansNothingIsDone) {
  Tone tone(22050, 10);
  ZelmTrackDesc descriptor = tone.Descriptor(9);
  EXPECT_EQ(ZelmMix(input_.c_str(), output_.c_str(), 0, 0, 0, 0, 0, &descriptor, &Progress), 0u);
  EXPECT_FALSE(Exists(output_));
  EXPECT_FALSE(Exists(output_ + ".tmp"));
  EXPECT_TRUE(reports().empty());
  EXPECT_EQ(descriptor.sample_rate, 22050u);
}

TEST_F(MixTest, RefusalsReportTheirTextAndWriteNothing) {
  // A file that exists and can be read but holds only the twelve bytes of a RIFF/WAVE start, which
  // separates "not a movie" from "no input".
  ASSERT_TRUE(WriteFile(folder_ + "/sound.wav", {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E'}));
  struct Case {
    std::string input, output;
    const char *message;
  } cases[] = {
      {folder_ + "/missing.zlm", output_, encoder::kMsgMixNoInput},
      {folder_ + "/sound.wav", output_, kMsgMixNotZelm},
      {input_, folder_ + "/no/such/folder/out.zlm", encoder::kMsgMixNoTempFile},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.message);
    // The report list is static and outlives each call, so it is emptied to leave just this case's
    // error in it.
    reports().clear();
    // One descriptor is enough to get past the early return for a count of zero.
    std::vector<ZelmTrackDesc> descriptors{Removal(kFirstId)};
    EXPECT_EQ(ZelmMix(c.input.c_str(), c.output.c_str(), 0, 0, 0, 0, 1, descriptors.data(), &Progress), 0u);
    EXPECT_EQ(Errors(), std::vector<std::string>{c.message});
    EXPECT_FALSE(Exists(c.output));
    EXPECT_FALSE(Exists(c.output + ".tmp"));
    // Without a callback the same refusal is silent.
    EXPECT_EQ(ZelmMix(c.input.c_str(), c.output.c_str(), 0, 0, 0, 0, 1, descriptors.data(), nullptr), 0u);
  }
}

// Overwrites four bytes in place without a bounds check, so the offset must lie at least four
// bytes before the end of the file.
void Store32(std::vector<uint8_t> &file, size_t at, uint32_t value) { StoreLe32(file.data() + at, value); }

TEST_F(MixTest, MoviesThatDoNotHoldTogetherAreRefusedCleanly) {
  const Parsed in = Parse(original_);
  const size_t index_at = IndexOffset(2);
  // Frame 0 is a key frame, so its index entry carries a flag bit that must be masked off. The
  // result is the offset of the size word of track 0's first packet, which the audio cases
  // overwrite.
  const uint32_t first_record = in.index[0] & kIndexOffsetMask;
  // Each case damages one thing in an otherwise good movie. The values sit just past a limit or
  // far beyond it: the index has room for kInputFrames + 3 frames, so kInputFrames + 4 is the
  // first count that does not fit.
  struct Case {
    const char *name;
    std::function<void(std::vector<uint8_t> &)> spoil;
  } cases[] = {
      {"header cut short", [](auto &f) { f.resize(30); }},
      {"index cut short", [&](auto &f) { f.resize(index_at + 8); }},
      {"last record cut short", [](auto &f) { f.resize(f.size() - 8); }},
      {"huge index capacity", [](auto &f) { Store32(f, 16, 0xFFFFFFF0u); }},
      {"huge track count", [](auto &f) { Store32(f, 40, 0x40000000u); }},
      {"more frames than the index holds", [](auto &f) { Store32(f, 8, kInputFrames + 4); }},
      {"index entry past the end", [&](auto &f) { Store32(f, index_at + 4 * 5, 0x7FFFFFF0u); }},
      {"index entries out of order", [&](auto &f) { Store32(f, index_at + 4 * 5, first_record); }},
      {"index entry not on a word", [&](auto &f) { Store32(f, index_at + 4 * 3, (in.index[3] & ~1u) + 2); }},
      {"audio packet past its record", [&](auto &f) { Store32(f, first_record, 0x10000u); }},
      {"audio packet not whole words", [&](auto &f) { Store32(f, first_record, 6); }},
      {"no frame rate", [](auto &f) { Store32(f, 28, 0); }},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh copy for each case, so that damage does not add up and a refusal can be traced to
    // the named cause.
    std::vector<uint8_t> spoiled = original_;
    c.spoil(spoiled);
    ASSERT_TRUE(WriteFile(input_, spoiled));
    reports().clear();
    Tone tone(22050, 10);
    EXPECT_EQ(Mix({tone.Descriptor(9)}), 0u);
    // Exactly one error, and the same text whichever part of the movie is damaged.
    EXPECT_EQ(Errors(), std::vector<std::string>{kMsgMixNotZelm});
    EXPECT_FALSE(Exists(output_));
    EXPECT_FALSE(Exists(output_ + ".tmp"));
  }
}

TEST_F(MixTest, ACutMovieNeverCrashesTheMixer) {
  // Lengths 0, 61, 122 and so on, each short of the full size, so the cuts fall in the header, the
  // tables and the records, and every one must be refused.
  for (size_t length = 0; length < original_.size(); length += 61) {
    // The stream is a temporary that closes at the end of this statement, so the bytes are on disk
    // before the mixer opens the file.
    std::ofstream(input_, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char *>(original_.data()), static_cast<std::streamsize>(length));
    Tone tone(22050, 10);
    EXPECT_EQ(Mix({tone.Descriptor(kFirstId)}), 0u) << length;
    EXPECT_FALSE(Exists(output_ + ".tmp"));
  }
}

TEST_F(MixTest, AnOutputThatCannotBeReplacedLeavesTheTemporaryFileAsTheResult) {
  // A folder with something in it cannot be deleted like a file.
  ASSERT_EQ(mkdir(output_.c_str(), 0755), 0);
  ASSERT_TRUE(WriteFile(output_ + "/inside", {1}));
  // The mix itself succeeds, so the size is returned as usual although an error is reported too.
  const uint32_t size = Mix({Removal(kFirstId)});
  EXPECT_EQ(size, ReadBytes(output_ + ".tmp").size());
  EXPECT_TRUE(Parse(ReadBytes(output_ + ".tmp")).ok);
  EXPECT_EQ(Errors(), std::vector<std::string>{"Zelm couldn't overwrite, '" + output_ +
                                               "', so the new Zelm file is called: '" + output_ + ".tmp'."});
}

}  // namespace
}  // namespace zelm::testing
