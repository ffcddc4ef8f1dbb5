// The graphics input reader's progress texts shown in the status window on a terminal.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "orvutil.h"
#include "orvutil/status/pty.h"
#include "orvutil/status/reader_progress.h"
#include "orvutil/status/status_ui.h"

namespace orv::status {
namespace {

using testing::Pty;

// A 24-bit BMP of 4 x 2 pixels in one colour.
void WriteBmp(const std::string &path, uint8_t level) {
  // The buffer holds 54 header bytes and two rows of 12 bytes. Four pixels of three bytes already
  // make a multiple of four, so the rows need no padding.
  std::vector<uint8_t> b(54 + 2 * 12, level);
  auto put32 = [&](size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
  };
  std::fill(b.begin(), b.begin() + 54, uint8_t{0});
  b[0] = 'B';
  b[1] = 'M';
  put32(2, static_cast<uint32_t>(b.size()));
  put32(10, 54);
  put32(14, 40);
  put32(18, 4);
  put32(22, 2);
  b[26] = 1;
  b[28] = 24;
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char *>(b.data()), b.size());
}

// The texts the reader gave, passed on as a front end passes them.
std::vector<std::string> g_texts;
uint8_t Forward(const char *text, int32_t kind) {
  // Error texts are not recorded. The result of ShowReaderProgress goes back to the reader
  // unchanged, which is how a cancel in the window can stop it.
  if (kind != kReaderError) g_texts.push_back(text);
  return ShowReaderProgress(text, kind);
}

class ReaderProgress : public ::testing::Test {
 protected:
  void SetUp() override {
    g_texts.clear();
    // mkdtemp writes the chosen name over the X's, so this has to be a writable array.
    char pattern[] = "/tmp/orv_progress_XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    dir_ = pattern;
    for (int i = 1; i <= 3; ++i) WriteBmp(dir_ + "/f" + std::to_string(i) + ".bmp", static_cast<uint8_t>(40 * i));
    StatusInit(nullptr, nullptr, 0);
    places_ = TerminalPlaces{pty_.slave(), pty_.slave(), pty_.slave()};
    // The places are passed by address, so they live in a member that lasts until TearDown
    // withdraws it.
    SetTerminalPlacesForTesting(&places_);
  }
  void TearDown() override {
    StatusClose(0);
    SetTerminalPlacesForTesting(nullptr);
    std::filesystem::remove_all(dir_);
  }
  GFile *OpenClip() {
    // One name stands for three files: the ? takes the numbers 1 to 3, giving f1.bmp to f3.bmp.
    const std::string name = dir_ + "/f?.bmp*1-3";
    return GFileOpen(name.c_str(), 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 256, 0, 0, 0, nullptr, "Reading",
                     Forward);
  }
  Pty pty_{200};
  TerminalPlaces places_;
  std::string dir_;
};

TEST_F(ReaderProgress, TheReadersTextsBecomeTheStatusLineInOrder) {
  ASSERT_EQ(StatusOpen("vexconv", "clip.vxr", nullptr), 1);
  GFile *g = OpenClip();
  ASSERT_NE(g, nullptr);
  for (int i = 0; i < 3; ++i) ASSERT_EQ(GFileGet(g, 0, 0, 100, 1.0f, 0), 1);
  GFileClose(g);
  const std::vector<std::string> frames = {"Reading frame 1 of 3...", "Reading frame 2 of 3...",
                                           "Reading frame 3 of 3..."};
  size_t found = 0;
  // The count moves on only when the next expected text turns up, so other texts may come between
  // but the order must hold. The size check goes first to keep the index in range after the third
  // match.
  for (const std::string &t : g_texts) found += found < frames.size() && t == frames[found];
  EXPECT_EQ(found, frames.size());
  EXPECT_EQ(g_texts.front(), "Opening " + dir_ + "/f1.bmp...");
  const std::string out = pty_.Output();
  size_t at = 0;
  for (const std::string &t : g_texts) {
    // Each search starts just past the carriage return of the last match, so a text given twice
    // must also have been drawn twice.
    const size_t next = out.find("\r" + t + "\x1b[K", at);
    ASSERT_NE(next, std::string::npos) << t << " in order in\n" << out;
    at = next + 1;
  }
}

TEST_F(ReaderProgress, ACancelInTheWindowStopsTheReader) {
  ASSERT_EQ(StatusOpen("vexconv", "clip.vxr", nullptr), 1);
  GFile *g = OpenClip();
  ASSERT_NE(g, nullptr);
  ASSERT_EQ(GFileGet(g, 0, 0, 100, 1.0f, 0), 1);
  // The reply is queued before the signal because the question is answered during calls on this
  // same thread, which could not type it later.
  pty_.Type("y\n");
  ::raise(SIGINT);
  EXPECT_EQ(GFileGet(g, 0, 0, 100, 1.0f, 0), 0);
  GFileClose(g);
}

TEST_F(ReaderProgress, ErrorsAreLeftToTheFrontEnd) {
  ASSERT_EQ(StatusOpen("vexconv", "", nullptr), 1);
  pty_.Output();
  EXPECT_EQ(ShowReaderProgress("Error opening: x", kReaderError), 0);
  EXPECT_EQ(pty_.Output().find("Error opening"), std::string::npos);
}

}  // namespace
}  // namespace orv::status
