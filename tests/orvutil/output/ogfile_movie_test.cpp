// FLIC and AVI output, the sound lead of AVI output, and the overwrite question.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>

#include "orvutil/formats/avi/avi_format.h"
#include "orvutil/formats/avi/avi_reader.h"
#include "orvutil/formats/avi/video_decoder.h"
#include "orvutil/output/ogfile_frames.h"
#include "orvutil/status/pty.h"
#include "orvutil/status/status_ui.h"
#include "support/media.h"

namespace orv::output::testing {
namespace {

namespace fs = std::filesystem;

constexpr uint32_t kIndexed = 1;  // colour argument: 8-bit frames
constexpr uint32_t kTrueColour = 0;

// The first three bytes promote to int and can be shifted safely, but a high fourth byte shifted
// by 24 would reach the sign bit, so it is widened to unsigned first.
uint32_t Le32(const uint8_t *p) { return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24; }

// A minimal RIFF walk, independent of the kit's reader: every chunk id in file order
// (lists as "LIST:<type>") and the bytes of the chunks with a given id.
struct RiffWalk {
  // The walk appends to these vectors as it goes, so their order is file order, and the audio
  // bytes of separate chunks end up joined into one run.
  std::vector<std::string> ids;
  std::vector<uint8_t> data_of_01wb;
  std::vector<std::string> stream_types;

  // Starts at byte 12, past the RIFF tag, the size and the form type. The work sits in Walk
  // because gtest's fatal assertions need a function returning void, which a constructor is not.
  explicit RiffWalk(const std::vector<uint8_t> &file) { Walk(file, 12, file.size()); }
  void Walk(const std::vector<uint8_t> &file, size_t at, size_t end) {
    while (at + 8 <= end) {
      const std::string id(reinterpret_cast<const char *>(&file[at]), 4);
      const uint32_t size = Le32(&file[at + 4]);
      // A size that runs past the enclosing list ends this level of the walk before anything is
      // read beyond it. The assertion returns from this call only, so an outer Walk still goes on
      // with its next chunk.
      ASSERT_LE(at + 8 + size, end) << id;
      if (id == "LIST") {
        ids.push_back("LIST:" + std::string(reinterpret_cast<const char *>(&file[at + 8]), 4));
        // A list's size counts its four-byte type, so the children begin at `at + 12` while the
        // end is still measured from `at + 8`.
        Walk(file, at + 12, at + 8 + size);
      } else {
        ids.push_back(id);
        if (id == "strh") stream_types.emplace_back(reinterpret_cast<const char *>(&file[at + 8]), 4);
        if (id == "01wb") data_of_01wb.insert(data_of_01wb.end(), &file[at + 8], &file[at + 8 + size]);
      }
      // RIFF chunks are padded to an even length but the size leaves the pad byte out: a chunk of
      // 5 bytes takes 8 + 5 + 1 = 14.
      at += 8 + size + (size & 1);
    }
  }
};

class OGFileMovies : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = orv::test::TempDir() + "/";
    // The list of messages is one static shared by the tests in the program, so it has to be
    // emptied before each of them.
    Heard().clear();
  }
  void TearDown() override { fs::remove_all(dir_); }
  std::string dir_;
};

TEST_F(OGFileMovies, FlicWithoutExtensionKeepsEveryFrameAndPaletteOfAnOddWidth) {
  constexpr uint32_t kWidth = 33, kHeight = 17, kPitch = 36, kFrames = 4;
  const std::string name = dir_ + "anim";
  // The name has no extension and the frames are indexed, which selects FLIC and adds ".flc" to
  // the name. The same kind of name with true colour frames is refused, as the stills tests show.
  OGFile *out = OGFileCreate(nullptr, name.c_str(), kFrames, 15, 1, kWidth, kHeight, kPitch, Listen, 0, kIndexed);
  ASSERT_NE(out, nullptr);
  EXPECT_EQ(out->output_type, OGFILE_FLIC);
  EXPECT_EQ(OGFilePutSoundAmount(out, 22050, 16, 2), 0u);  // FLIC has no sound
  for (uint32_t f = 0; f < kFrames; ++f) {
    const IndexedFrame frame(kWidth, kHeight, kPitch, f % 3);  // frame 3 repeats frame 0
    OGFilePut(out, frame.indices.data(), frame.palette.data());
  }
  EXPECT_EQ(out->write_error, 0u);
  const uint32_t size = OGFileClose(out);
  EXPECT_EQ(size, fs::file_size(name + ".flc"));

  ORVFlic *flic = ORVFlicOpen((name + ".flc").c_str());
  ASSERT_NE(flic, nullptr);
  EXPECT_EQ(flic->frame_count, kFrames);
  // The rate is checked as a negative frame time: 100000 / 15 is 6666 after truncation. The narrow
  // FLIC test below gives 100000 * 2 / 25 = 8000 by the same sum.
  EXPECT_EQ(flic->frame_rate, -6666);
  EXPECT_EQ(flic->width, 36u);  // rounded up to four
  // One buffer serves the whole loop, because a FLIC frame may store only its changes from the
  // picture before it. The reader's own pitch is used since its width is 36, not 33.
  std::vector<uint8_t> buffer(flic->pitch * flic->padded_height);
  for (uint32_t f = 0; f < kFrames; ++f) {
    ORVFlicGetNext(flic, buffer.data());
    const IndexedFrame frame(kWidth, kHeight, kPitch, f % 3);
    ASSERT_EQ(std::memcmp(ORVFlicGetPalette(flic), frame.palette.data(), 768), 0) << f;
    // Only the first 33 bytes of a row are compared; the remaining bytes of the source row are
    // filler and not part of the picture.
    for (uint32_t y = 0; y < kHeight; ++y)
      ASSERT_EQ(std::memcmp(&buffer[y * flic->pitch], &frame.indices[y * kPitch], kWidth), 0) << f << " " << y;
  }
  ORVFlicClose(flic);
}

TEST_F(OGFileMovies, FlicRowsOfAnotherPitchAreCopiedToTheWritersWidth) {
  // Each source row has 9 filler bytes of 0xEE after its 20 pixels. A writer that took the rows as
  // contiguous would begin row 1 at byte 20, inside the filler, and the comparison below would
  // fail.
  constexpr uint32_t kWidth = 20, kHeight = 6, kPitch = 29;
  const std::string name = dir_ + "narrow.flc";
  OGFile *out = OGFileCreate(nullptr, name.c_str(), 1, 25, 2, kWidth, kHeight, kPitch, Listen, 0, kIndexed);
  ASSERT_NE(out, nullptr);
  const IndexedFrame frame(kWidth, kHeight, kPitch, 1);
  OGFilePut(out, frame.indices.data(), frame.palette.data());
  OGFileClose(out);
  ORVFlic *flic = ORVFlicOpen(name.c_str());
  ASSERT_NE(flic, nullptr);
  EXPECT_EQ(flic->frame_rate, -8000);  // 12.5 frames per second
  std::vector<uint8_t> buffer(flic->pitch * flic->padded_height);
  ORVFlicGetNext(flic, buffer.data());
  for (uint32_t y = 0; y < kHeight; ++y)
    EXPECT_EQ(std::memcmp(&buffer[y * flic->pitch], &frame.indices[y * kPitch], kWidth), 0) << y;
  ORVFlicClose(flic);
}

// Decodes every frame of the first video stream through the kit's AVI layer.
std::vector<avi::Picture> ReadAviFrames(const std::string &name, avi::AviReader *&kept) {
  std::string error;
  // Static so that the reader outlives the call and `kept` stays usable by the test. The next call
  // replaces it, which destroys the earlier reader and leaves any pointer kept from before
  // dangling.
  static std::unique_ptr<avi::AviReader> reader;
  reader = avi::AviReader::Open(name.c_str(), error);
  kept = reader.get();
  std::vector<avi::Picture> frames;
  // Failures are not reported here: the caller gets no frames, or those decoded so far, and so
  // must check the count before it uses `kept`, which is null when the file did not open.
  if (!reader) return frames;
  const int video = reader->FindStream(avi::FourCC("vids"), 0);
  if (video < 0) return frames;
  avi::Picture picture;
  auto decoder = avi::CreateVideoDecoder(reader->info(video).format, reader->pixel_limit(), picture, error);
  if (!decoder) return frames;
  std::vector<uint8_t> chunk;
  for (uint32_t i = 0; i < reader->chunk_count(video); ++i) {
    // The chunk buffer ends in kChunkPadding extra bytes that are not stream data, so they are
    // taken off the length given to the decoder.
    if (!reader->ReadChunk(video, i, chunk) ||
        !decoder->Decode({chunk.data(), chunk.size() - avi::kChunkPadding}, picture))
      break;
    frames.push_back(picture);
  }
  return frames;
}

TEST_F(OGFileMovies, AviFramesAndSoundReadBackExactly) {
  constexpr uint32_t kWidth = 30, kHeight = 14, kPitch = 32, kFrames = 3;
  const std::string name = dir_ + "movie.AVI";
  OGFile *out = OGFileCreate(nullptr, name.c_str(), kFrames, 15, 1, kWidth, kHeight, kPitch, Listen, 0, kTrueColour);
  ASSERT_NE(out, nullptr);
  EXPECT_EQ(out->output_type, OGFILE_AVI);
  EXPECT_EQ(out->avi_open, 1u);
  std::vector<uint8_t> sound_written;
  for (uint32_t f = 0; f < kFrames; ++f) {
    // Each turn asks for the amount, delivers exactly that much sound and then puts the picture.
    // The first amount includes the lead, so later ones may be zero.
    const uint32_t amount = OGFilePutSoundAmount(out, 8000, 16, 1);
    std::vector<uint8_t> sound(amount);
    // The bytes count on from one delivery to the next, modulo 256, so chunks lost, repeated or
    // swapped in the file would normally show up in the comparison with the audio chunks.
    for (size_t i = 0; i < sound.size(); ++i) sound[i] = static_cast<uint8_t>(sound_written.size() + i);
    OGFilePutSound(out, sound.data(), amount);
    sound_written.insert(sound_written.end(), sound.begin(), sound.end());
    const TrueColourFrame frame(kWidth, kHeight, kPitch, f);
    OGFilePut(out, frame.pixels.data(), nullptr);
  }
  // 8000 samples of 2 bytes make 16000 bytes a second; 3 frames at 15 per second last 0.2 seconds,
  // hence 3200 bytes.
  EXPECT_EQ(out->sound_total, 16000u * kFrames / 15);
  EXPECT_EQ(sound_written.size(), out->sound_total);  // the lead covers this short movie
  EXPECT_EQ(out->write_error, 0u);
  const uint32_t size = OGFileClose(out);
  EXPECT_EQ(size, fs::file_size(name));

  const RiffWalk walk(ReadFile(name));
  // The order matters as well as the presence: the checks below address the video as stream 0.
  EXPECT_EQ(walk.stream_types, (std::vector<std::string>{"vids", "auds"}));
  EXPECT_EQ(walk.data_of_01wb, sound_written);
  avi::AviReader *reader = nullptr;
  const std::vector<avi::Picture> frames = ReadAviFrames(name, reader);
  ASSERT_EQ(frames.size(), kFrames);
  EXPECT_EQ(reader->info(0).rate, 15u);
  EXPECT_EQ(reader->info(0).scale, 1u);
  for (uint32_t f = 0; f < kFrames; ++f) {
    const TrueColourFrame frame(kWidth, kHeight, kPitch, f);
    // Decoded rows are 30 pixels apart and source rows 32, so each side needs its own stride. The
    // source's top byte, 0xAB, is masked off because it carries no colour.
    for (uint32_t y = 0; y < kHeight; ++y)
      for (uint32_t x = 0; x < kWidth; ++x)
        ASSERT_EQ(frames[f].pixels[y * kWidth + x], frame.pixels[y * kPitch + x] & 0xFFFFFF) << f;
  }
}

TEST_F(OGFileMovies, EightBitAviKeepsIndicesAndEachFramesPalette) {
  // The width is also used as the pitch, so the frame has no filler and its whole index vector can
  // be compared with the decoded one.
  constexpr uint32_t kWidth = 16, kHeight = 8, kFrames = 2;
  const std::string name = dir_ + "pal.avi";
  OGFile *out = OGFileCreate(nullptr, name.c_str(), kFrames, 10, 1, kWidth, kHeight, kWidth, Listen, 0, kIndexed);
  ASSERT_NE(out, nullptr);
  EXPECT_EQ(out->output_bits, 8u);
  for (uint32_t f = 0; f < kFrames; ++f) {
    const IndexedFrame frame(kWidth, kHeight, kWidth, f);
    OGFilePut(out, frame.indices.data(), frame.palette.data());
  }
  OGFileClose(out);
  avi::AviReader *reader = nullptr;
  const std::vector<avi::Picture> frames = ReadAviFrames(name, reader);
  ASSERT_EQ(frames.size(), kFrames);
  EXPECT_EQ(frames[0].source_bits, 8u);
  const IndexedFrame first(kWidth, kHeight, kWidth, 0);
  EXPECT_EQ(std::vector<uint8_t>(frames[0].indices.begin(), frames[0].indices.end()), first.indices);
  // The two palettes differ in blue, by 17 per entry modulo 256. Only the second counts as a
  // change, since the first is the one the stream starts with.
  EXPECT_EQ(reader->palette_changes(0).size(), 1u);  // the second frame's palette
}

TEST_F(OGFileMovies, SoundKeepsAPreloadAheadOfTheVideo) {
  const std::string name = dir_ + "lead.avi";
  OGFile *out = OGFileCreate(nullptr, name.c_str(), 30, 15, 1, 8, 8, 8, Listen, 0, kTrueColour);
  ASSERT_NE(out, nullptr);
  const TrueColourFrame frame(8, 8, 8, 0);
  std::vector<uint8_t> sound(70000);
  const uint32_t first = OGFilePutSoundAmount(out, 22050, 16, 2);
  // At 88200 bytes a second this is about three quarters of a second of sound, handed over before
  // the first picture.
  EXPECT_EQ(first, 66160u);  // 16540 sample frames
  EXPECT_EQ(out->sound_preload, 66160u);
  EXPECT_EQ(out->sound_total, 88200u * 2);
  OGFilePutSound(out, sound.data(), first);
  OGFilePut(out, frame.pixels.data(), nullptr);
  for (int i = 0; i < 3; ++i) {
    const uint32_t next = OGFilePutSoundAmount(out, 22050, 16, 2);
    // Once the lead exists, each frame asks only for its own share: 88200 / 15 = 5880 bytes, which
    // keeps the distance constant.
    EXPECT_EQ(next, 5880u);
    OGFilePutSound(out, sound.data(), next);
    OGFilePut(out, frame.pixels.data(), nullptr);
  }
  // The position counts sample frames of 4 bytes, not bytes: (66160 + 17640) / 4 = 20950.
  EXPECT_EQ(out->sound_position, (66160u + 3 * 5880) / 4);
  EXPECT_EQ(out->sound_chunks, 4u);
  const uint8_t expected_format[18] = {1, 0, 2, 0, 0x22, 0x56, 0, 0, 0x88, 0x58, 1, 0, 4, 0, 16, 0, 0, 0};
  EXPECT_EQ(std::memcmp(out->sound_format, expected_format, 18), 0);
  OGFileClose(out);
}

TEST_F(OGFileMovies, TheOverwriteQuestionIsAnsweredEachWay) {
  status::testing::Pty pty(80);
  const status::TerminalPlaces places{pty.slave(), pty.slave(), pty.slave()};
  // The terminal places must be set before the status display is opened, so that the question and
  // its answer go through the pseudo-terminal. They point at a local, hence the reset at the end
  // of the test.
  status::SetTerminalPlacesForTesting(&places);
  ASSERT_EQ(StatusOpen("Convert", "", nullptr), 1);
  const std::string name = dir_ + "old.avi";
  // The temporary stream closes at the end of this statement, so all 8 bytes are on disk before
  // the writer looks at the file.
  std::ofstream(name) << "old file";
  const TrueColourFrame frame(8, 8, 8, 0);

  // The answer is typed ahead because OGFileCreate reads it on this same thread; typing it
  // afterwards would be too late.
  pty.Type("n\n");
  EXPECT_EQ(OGFileCreate(nullptr, name.c_str(), 1, 15, 1, 8, 8, 8, Listen, 0, kTrueColour), nullptr);
  EXPECT_NE(pty.Output().find("File " + name + " exists, overwrite? [y/N]"), std::string::npos);
  ASSERT_EQ(Heard().size(), 1u);
  // Declining reaches the callback as kind 3 with a null text, which Listen records as "<null>".
  // An unsupported output, by contrast, is reported as kind 2 with a message.
  EXPECT_EQ(Heard()[0], std::make_pair(std::string("<null>"), 3));
  EXPECT_EQ(ReadFile(name).size(), 8u);  // untouched

  pty.Type("y\n");
  OGFile *out = OGFileCreate(nullptr, name.c_str(), 1, 15, 1, 8, 8, 8, Listen, 0, kTrueColour);
  ASSERT_NE(out, nullptr);
  OGFilePut(out, frame.pixels.data(), nullptr);
  EXPECT_GT(OGFileClose(out), 8u);

  // Replacing without asking: nothing typed, nothing asked.
  pty.Output();
  out = OGFileCreate(nullptr, name.c_str(), 1, 15, 1, 8, 8, 8, Listen, OGFILE_OVERWRITE, kTrueColour);
  ASSERT_NE(out, nullptr);
  OGFileClose(out);
  // The Output call before this create takes away the question shown for the previous one, so a
  // match here could only come from the create with OGFILE_OVERWRITE.
  EXPECT_EQ(pty.Output().find("overwrite?"), std::string::npos);
  StatusClose(0);
  status::SetTerminalPlacesForTesting(nullptr);
}

}  // namespace
}  // namespace orv::output::testing
