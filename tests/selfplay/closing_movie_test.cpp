// The closing movie and movies inside program files, in the playback loop on SDL's
// dummy video driver and the manual clock: a packaged player's own movie, then the
// closing movie; what ends the closing movie; a click opening its web page.
#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "movie_writer.h"
#include "platform/clock.h"
#include "platform/message_box.h"
#include "player/closing/built_in_closing.h"
#include "player/command_line.h"
#include "player/options.h"
#include "player/playback.h"
#include "player/player_window.h"
#include "player/self_play_areas.h"
#include "selfplay/child_process.h"
#include "support/media.h"
#include "vexor.h"
#include "vexpack/pack.h"

namespace orv::player {
namespace {

// Plays short generated movies through Playback inside the test process and compares the sequence
// of frames shown with an expected list. Parse or PackagedCommandLine turns switches and file
// names into a movie list, and Play runs that list followed by closing_ and returns a trace of
// "name:frame" entries. Callbacks given to Play run while a frame is being reported, so a test can
// push SDL events or read the window and clock in mid-playback. Message boxes land in g_boxes and
// opened addresses in opened_, so a test can check both after Play returns.
std::vector<std::string> g_boxes;
// Joins caption and text with a bar so that one string comparison checks both, as in
// "VexPlay|Error opening file: :1.".
int CaptureBox(const platform::MessageBoxRequest &r) {
  g_boxes.push_back(std::string(r.caption) + "|" + r.text);
  return 1;
}

// The trace name of the closing movie, which has no file name to take one from. A listed movie
// file called "closing" would be indistinguishable from it in the trace.
constexpr const char *kClosing = "closing";

// Holds what a run needs and what it leaves behind. A test may change closing_ before calling
// Play, since Play hands it to the playback just before running.
class ClosingMovieTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // SDL reads this when its video starts, so it has to be set before Play creates the window.
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    // The list is global and outlives the fixture, so boxes from an earlier test would otherwise
    // spoil the counts.
    g_boxes.clear();
    platform::SetMessageBoxHook(CaptureBox);
    dir_ = test::TempDir();
    closing_.image = BuiltInClosingImage();
    closing_.address = "https://example.test/closing?from=test&ver=4.0i";
    // Records the address instead of starting a browser. The lambda holds this, which is fine
    // because the fixture outlives the Playback created in Play.
    closing_.open_address = [this](const std::string &address) { opened_.push_back(address); };
  }
  void TearDown() override { platform::SetMessageBoxHook(nullptr); }

  // The name up to its first dot is what the trace shows. The first generator argument follows
  // from the length, 11 for 3 frames and 8 for 2, so movies of equal length are generated from
  // equal arguments.
  std::string MakeMovie(const std::string &name, uint32_t frames) {
    std::string path = dir_ + "/" + name + ".vxr";
    test::WriteBytes(path, vexor::testing::WriteMovie(vexor::testing::RandomMovie(frames * 3 + 2, 32, 16, frames, true)));
    return path;
  }

  // The real player packaged with the movie and switches by vexpack's packing.
  void Package(const std::string &movie, const std::string &switches, const std::string &path) {
    std::string error;
    // An empty result means packing was refused, and error then holds the reason.
    std::vector<uint8_t> packed =
        vexpack::PackedProgram(test::ReadBytes(test::ProgramPath("VexPly")), test::ReadBytes(movie), switches, error);
    EXPECT_FALSE(packed.empty()) << error;
    test::WriteBytes(path, packed);
  }

  // The command line a packaged program started with `real` puts together from its
  // areas; its own file is `program` (here the test program stands in for it).
  ParsedCommandLine PackagedCommandLine(const std::string &program, const std::string &real) {
    // Rebuilds in this process what a packaged player does at its start: find the two areas in the
    // file, join their texts with the arguments in real, then parse the whole.
    std::vector<uint8_t> bytes = test::ReadBytes(program);
    std::string error;
    auto places = vexpack::FindAreas(bytes, error);
    EXPECT_TRUE(places) << error;
    // The spans point into bytes without copying, so bytes must stay alive and unchanged until the
    // command line is assembled.
    auto area = [&](size_t at, size_t size) {
      return std::span<const char>(reinterpret_cast<const char *>(bytes.data()) + at, size);
    };
    ParseEnvironment environment = SystemParseEnvironment();
    // Replaces the system's entry with an empty one, so the result does not depend on the machine
    // running the test.
    environment.quick_play_entry = [] { return std::string(); };
    EffectiveCommandLine line =
        AssembleCommandLine(TextUpToZero(area(places->default_arguments, kDefaultArgumentAreaSize)),
                            TextUpToTilde(area(places->string_area, kStringAreaSize)), real, environment.exists);
    ParsedCommandLine parsed = ParseCommandLine(std::move(line.text), environment);
    // An own-file reference would mean the test executable here. It is redirected to the packaged
    // file and keeps its offset, so the movie is read from where vexpack put it.
    for (MovieName &m : parsed.movies)
      if (m.kind == MovieName::Kind::kOwnFile) m = {MovieName::Kind::kFileAtOffset, program, m.offset};
    return parsed;
  }

  // Parses a plain command line with no packaged areas. An own-file reference such as ":1" is left
  // alone and so means the test executable.
  ParsedCommandLine Parse(const std::string &command) {
    ParseEnvironment environment = SystemParseEnvironment();
    environment.quick_play_entry = [] { return std::string(); };
    return ParseCommandLine(CommandText(command, environment.exists), environment);
  }

  // Plays the list then the closing movie; the trace lists "name:frame" for every
  // frame shown, "closing" for the closing movie.
  std::vector<std::string> Play(const ParsedCommandLine &parsed,
                                std::function<void(const std::string &, uint32_t)> on_frame = {}) {
    EXPECT_TRUE(parsed.ok);
    window_ = PlayerWindow::Create(parsed.settings);
    EXPECT_TRUE(window_);
    std::vector<std::string> trace;
    std::string current;
    {
      // Playback uses the window by reference, so it lives in an inner block and is gone before
      // window_ is reset.
      Playback playback(parsed.settings, parsed.movies, *window_);
      PlaybackObserver observer;
      observer.movie_opened = [&](const MovieName &m) {
        // Keeps the part between the last slash and the next dot: "/tmp/x/a.packaged" becomes "a".
        // Cutting the directory first keeps dots in directory names out of the way, and a path
        // without a slash is kept from its start because npos + 1 is 0.
        current = m.path.substr(m.path.rfind('/') + 1);
        current = current.substr(0, current.find('.'));
      };
      observer.closing_movie_opened = [&] { current = kClosing; };
      observer.frame_shown = [&](const MovieSource &movie) {
        // The frame is recorded before on_frame runs, so a frame whose callback pushes the ending
        // event is still the last entry of the trace.
        trace.push_back(current + ":" + std::to_string(movie.current_frame()));
        if (on_frame) on_frame(current, movie.current_frame());
      };
      playback.set_observer(observer);
      playback.set_closing_movie(closing_);
      playback.Run();
    }
    window_.reset();
    return trace;
  }

  // SDL_PushEvent wants a non-const pointer and copies the event into its queue, so a local copy
  // is enough.
  void Push(const SDL_Event &event) {
    SDL_Event copy = event;
    SDL_PushEvent(&copy);
  }

  // Both ends are included: Frames("a", 0, 2) gives a:0, a:1, a:2.
  static std::vector<std::string> Frames(const std::string &name, uint32_t first, uint32_t last) {
    std::vector<std::string> v;
    for (uint32_t f = first; f <= last; ++f) v.push_back(name + ":" + std::to_string(f));
    return v;
  }
  static std::vector<std::string> Join(std::initializer_list<std::vector<std::string>> parts) {
    std::vector<std::string> all;
    for (const auto &p : parts) all.insert(all.end(), p.begin(), p.end());
    return all;
  }
  // Reads the length from the image itself, so expectations follow whatever movie is built in.
  // With VEX_OPEN_MEMORY the first argument is the address of the movie's bytes, not a path.
  uint32_t ClosingFrames() const {
    Vex *vex = VexOpen(reinterpret_cast<const char *>(closing_.image.data()), VEX_OPEN_MEMORY, -1);
    EXPECT_TRUE(vex);
    uint32_t frames = vex ? vex->Header.FrameCount : 0;
    VexClose(vex);
    return frames;
  }

  // Read inside callbacks to measure playback time without real waiting.
  platform::ManualClock clock_;
  std::string dir_;
  ClosingMovie closing_;
  std::vector<std::string> opened_;
  // A member rather than a local of Play so that callbacks can reach the window's id and SDL
  // handle. It is set only while Play runs.
  std::unique_ptr<PlayerWindow> window_;
};

TEST_F(ClosingMovieTest, TheBuiltInMovieIsAShortPaletteVideoImageWithTheBuildsAddress) {
  // Guards the next line, which reads four bytes.
  ASSERT_GE(closing_.image.size(), 4u);
  EXPECT_EQ(std::string(closing_.image.begin(), closing_.image.begin() + 4), "VXR2");
  Vex *vex = VexOpen(reinterpret_cast<const char *>(closing_.image.data()), VEX_OPEN_MEMORY, -1);
  ASSERT_TRUE(vex);
  // Both values are copied out because the header is not to be read after VexClose.
  const uint32_t frames = vex->Header.FrameCount;
  const int32_t rate = vex->Header.FrameRate;
  VexClose(vex);
  // Frame time in 10-microsecond units (a negative rate word) or milliseconds.
  const uint64_t frame_ms = rate < 0 ? static_cast<uint64_t>(-rate) / 100 : static_cast<uint64_t>(rate);
  EXPECT_GT(frames, 10u);
  // The frames together must fit in the display time, otherwise the time limit would cut the movie
  // before its end. Division rounds down, so a rate of -6667 counts as 66 ms a frame.
  EXPECT_LE(frames * frame_ms, kClosingDisplayMillis);  // its last frame ends it
  const std::string address(BuiltInClosingAddress());
  EXPECT_NE(address.find("from="), std::string::npos) << address;
  EXPECT_NE(address.find("ver=4.0i"), std::string::npos) << address;
}

TEST_F(ClosingMovieTest, APackagedPlayerPlaysItsMovieThenTheRestThenTheClosingMovie) {
  const std::string a = MakeMovie("a", 3), b = MakeMovie("b", 2);
  const auto closing = Frames(kClosing, 0, ClosingFrames() - 1);
  // Looping works the same from the packaged switches and from the start arguments. A movie named
  // at the start is added after the packaged one, giving a then b.
  struct Case {
    const char *switches;  // packaged
    std::string real;      // given when started
    std::vector<std::string> expected;
  } cases[] = {
      {"/J", "", Join({Frames("a", 0, 2), closing})},
      {"/J /L2", "", Join({Frames("a", 0, 2), Frames("a", 0, 2), closing})},
      {"/J", "/L2", Join({Frames("a", 0, 2), Frames("a", 0, 2), closing})},
      {"/J", b, Join({Frames("a", 0, 2), Frames("b", 0, 1), closing})},
  };
  for (const Case &c : cases) {
    const std::string packaged = dir_ + "/a.packaged";  // its movie is traced as "a"
    Package(a, c.switches, packaged);
    EXPECT_EQ(Play(PackagedCommandLine(packaged, c.real)), c.expected) << c.switches << " + " << c.real;
  }
  EXPECT_TRUE(g_boxes.empty());
  EXPECT_TRUE(opened_.empty());
}

TEST_F(ClosingMovieTest, AnOffsetThatIsNoMovieShowsTheErrorAndNothingMorePlays) {
  // A good movie stands second in the list, so an empty trace proves that the failure stops the
  // rest of the list and the closing movie too.
  const std::string b = MakeMovie("b", 2);
  // The test program's own file holds no movie at offset 1.
  EXPECT_TRUE(Play(Parse(":1 " + b + " /J")).empty());
  ASSERT_EQ(g_boxes.size(), 1u);
  EXPECT_EQ(g_boxes[0], "VexPlay|Error opening file: :1.");
  EXPECT_TRUE(Play(Parse("\"" + b + "|3\" /J")).empty());
  // The count is 2 because boxes add up over both runs; the list is cleared in SetUp only.
  ASSERT_EQ(g_boxes.size(), 2u);
  EXPECT_EQ(g_boxes[1], "VexPlay|Error opening file: " + b + "|3.");
}

TEST_F(ClosingMovieTest, EscapeEndsTheClosingMovieAtOnceEvenWhenQuittingIsDisabled) {
  const std::string a = MakeMovie("a", 2);
  for (const char *more : {"", " /U4"}) {
    auto trace = Play(Parse(a + " /J" + more), [&](const std::string &name, uint32_t frame) {
      // Frame 3 is already in the trace when the key goes in, so the expected list ends with
      // closing:3 and a further frame would fail the comparison.
      if (name == kClosing && frame == 3) {
        SDL_Event e{};
        e.type = SDL_KEYDOWN;
        // Addresses the event to the player's own window. The id is known only once Play has
        // created it, so the event is built inside the callback.
        e.key.windowID = window_->id();
        e.key.state = SDL_PRESSED;
        e.key.keysym.sym = SDLK_ESCAPE;
        Push(e);
      }
    });
    EXPECT_EQ(trace, Join({Frames("a", 0, 1), Frames(kClosing, 0, 3)})) << more;
  }
  EXPECT_TRUE(opened_.empty());
}

TEST_F(ClosingMovieTest, ALeftClickOpensTheAddressOnceAndEndsTheClosingMovie) {
  const std::string a = MakeMovie("a", 2);
  auto click = [&](uint8_t button) {
    SDL_Event e{};
    e.type = SDL_MOUSEBUTTONUP;
    e.button.windowID = window_->id();
    e.button.button = button;
    e.button.state = SDL_RELEASED;
    e.button.clicks = 1;
    Push(e);
  };
  auto trace = Play(Parse(a + " /J"), [&](const std::string &name, uint32_t frame) {
    // This fires on both frames of a, so one click is pushed at its very last frame. It must not
    // carry over and end the closing movie, which the trace up to closing:2 confirms.
    if (name == "a") click(SDL_BUTTON_LEFT);  // clicks on other movies open nothing
    // The right button neither ends the movie nor opens anything: frame 2 still follows.
    if (name == kClosing && frame == 1) click(SDL_BUTTON_RIGHT);
    if (name == kClosing && frame == 2) click(SDL_BUTTON_LEFT);
  });
  EXPECT_EQ(trace, Join({Frames("a", 0, 1), Frames(kClosing, 0, 2)}));
  EXPECT_EQ(opened_, std::vector<std::string>{closing_.address});
}

TEST_F(ClosingMovieTest, ItsDisplayTimeEndsALongerMovie) {
  const std::string long_closing = MakeMovie("long", 60);  // 4 s at 15 frames per second
  const std::vector<uint8_t> image = test::ReadBytes(long_closing);
  // Replaces the built-in image before Play. The vector holding the bytes is declared in the test
  // and so lasts through the run.
  closing_.image = image;
  const std::string a = MakeMovie("a", 2);
  uint64_t opened_at = 0, last_at = 0;
  size_t shown = 0;
  Play(Parse(a + " /J"), [&](const std::string &name, uint32_t) {
    if (name != kClosing) return;
    // Only the first closing frame sets the start time; later ones move last_at.
    if (shown++ == 0) opened_at = clock_.Nanos();
    last_at = clock_.Nanos();
  });
  // Frames every 66.7 ms from the opening: those due before 2200 ms are shown.
  EXPECT_GE(shown, 33u);
  // Frame 33 falls due almost exactly at the limit, 33 times 66.7 ms being about 2200 ms, so
  // rounding decides whether 33 or 34 frames are shown.
  EXPECT_LE(shown, 34u);
  EXPECT_LE((last_at - opened_at) / 1000000, kClosingDisplayMillis);
}

TEST_F(ClosingMovieTest, PlaysOnceAtItsOwnSizeAndRateWhateverTheSwitches) {
  const std::string a = MakeMovie("a", 2), b = MakeMovie("b", 2);
  const uint32_t frames = ClosingFrames();
  std::vector<std::pair<int, int>> sizes;
  // Looping the list, stretching to twice the size, the caption counter, a forced rate
  // and doubled lines apply to the list only.
  auto trace = Play(Parse(a + " " + b + " /J /L2 /W-2 /H-2 /Q /F5 /A2"), [&](const std::string &name, uint32_t) {
    int w = 0, h = 0;
    // The window is gone once Play returns, so its size has to be read while a frame is being
    // shown.
    SDL_GetWindowSize(window_->sdl_window(), &w, &h);
    if (name == kClosing) sizes.push_back({w, h});
  });
  // The list gives 8 frames, two movies of 2 frames played twice, and the closing movie adds its
  // own length once.
  EXPECT_EQ(trace.size(), 8u + frames);
  // Without this the size loop below would pass with nothing to compare.
  ASSERT_FALSE(sizes.empty());
  Vex *vex = VexOpen(reinterpret_cast<const char *>(closing_.image.data()), VEX_OPEN_MEMORY, -1);
  ASSERT_TRUE(vex);
  const std::pair<int, int> own{static_cast<int>(vex->Header.Width), static_cast<int>(vex->Header.Height)};
  VexClose(vex);
  for (const auto &s : sizes) EXPECT_EQ(s, own);
}

TEST_F(ClosingMovieTest, NotPlayedWhenNoMovieWasOpened) {
  // The empty trace covers the closing movie as well; the single box is the error for the missing
  // file.
  EXPECT_TRUE(Play(Parse("\"" + dir_ + "/missing.vxr\" /J")).empty());
  EXPECT_EQ(g_boxes.size(), 1u);
}

}  // namespace
}  // namespace orv::player
