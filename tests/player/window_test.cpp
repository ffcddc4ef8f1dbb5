/*
 * Drives a PlayerWindow on SDL's dummy video driver and checks the key codes, clicks, focus,
 * caption and position that result. The fixture creates and presents a window; a test then pushes
 * SDL events carrying that window's id, lets the window read them through PumpEvents or TakeAll,
 * and looks at its state. Nothing pushed has an effect before that reading step, so it has to come
 * ahead of the checks. The placement and style tests need no fixture: they call the plain
 * functions, or build windows of their own from command line switches.
 */
#include "player/player_window.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "player/fake_files.h"
#include "player/key_map.h"
#include "player/options.h"

namespace orv::player {
namespace {

// Goes through the real parser, so the style tests start from what a user types. The movie name is
// added because a command line without one is refused.
Settings SettingsFor(const std::string &switches) {
  const auto environment = test::FakeEnvironment();
  const auto parsed = ParseCommandLine(CommandText(switches + " movie", environment.exists), environment);
  EXPECT_TRUE(parsed.ok) << switches;
  return parsed.settings;
}

// A window on SDL's dummy video driver; events are pushed as the system would send them.
class PlayerWindowTest : public testing::Test {
 protected:
  // GoogleTest skips the test body when an ASSERT fails here, so the tests may use window_ without
  // checking it. The 320 x 240 given to Present is the size that the position test counts on.
  void SetUp() override {
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    window_ = PlayerWindow::Create(settings_);
    ASSERT_TRUE(window_);
    window_->Present({320, 240});
  }

  // Sends the key press alone. SDL makes no text event from a pushed key, so a test that wants the
  // character as well must call PushText.
  void PushKey(SDL_Keycode key, uint16_t modifiers = KMOD_NONE) {
    SDL_Event event{};
    event.type = SDL_KEYDOWN;
    event.key.windowID = window_->id();
    event.key.state = SDL_PRESSED;
    event.key.keysym.sym = key;
    event.key.keysym.mod = modifiers;
    ASSERT_EQ(SDL_PushEvent(&event), 1);
  }
  void PushText(const char *text) {
    SDL_Event event{};
    event.type = SDL_TEXTINPUT;
    event.text.windowID = window_->id();
    // The event starts zeroed and its last byte is never written, so the text stays terminated
    // however long the input is.
    std::strncpy(event.text.text, text, sizeof(event.text.text) - 1);
    ASSERT_EQ(SDL_PushEvent(&event), 1);
  }
  void PushWindowEvent(SDL_WindowEventID what) {
    SDL_Event event{};
    event.type = SDL_WINDOWEVENT;
    event.window.windowID = window_->id();
    event.window.event = what;
    ASSERT_EQ(SDL_PushEvent(&event), 1);
  }
  // Sends only the release, with no press before it, so the click counts must come from button-up
  // events.
  void PushClick(uint8_t button) {
    SDL_Event event{};
    event.type = SDL_MOUSEBUTTONUP;
    event.button.windowID = window_->id();
    event.button.button = button;
    ASSERT_EQ(SDL_PushEvent(&event), 1);
  }
  // Empties the key queue in order. Asking for keys also makes the window read its pending events,
  // which is why tests call this even when they expect no code.
  std::vector<int> TakeAll() {
    std::vector<int> codes;
    while (window_->KeyWaiting()) codes.push_back(window_->TakeKey());
    return codes;
  }

  Settings settings_;
  std::unique_ptr<PlayerWindow> window_;
};

struct KeyCase {
  SDL_Keycode key;
  uint16_t modifiers;
  // No value means that the key must produce no code at all.
  std::optional<int> code;
};

TEST_F(PlayerWindowTest, KeysBecomeTheirCodes) {
  // F1 to F10 count up from a base chosen by the modifier: 208 plain, 218 with Shift, 228 with
  // Ctrl, 238 with Alt. So Ctrl+F2 is 228 + 1 = 229 and Alt+F4 is 238 + 3 = 241. Shift wins over
  // Ctrl (219 for F2 with both), and F10 keeps its plain 217 under Shift.
  const std::vector<KeyCase> cases = {
      {SDLK_F1, KMOD_NONE, 208},        {SDLK_F1, KMOD_LSHIFT, 218},      {SDLK_F2, KMOD_RCTRL, 229},
      {SDLK_F2, KMOD_LSHIFT | KMOD_LCTRL, 219},                           {SDLK_F9, KMOD_NONE, 216},
      {SDLK_F1, KMOD_LALT, 238},        {SDLK_F4, KMOD_LALT, 241},        {SDLK_F10, KMOD_NONE, 217},
      {SDLK_F10, KMOD_LSHIFT, 217},     {SDLK_F10, KMOD_RALT, 247},       {SDLK_PAGEUP, KMOD_NONE, 161},
      {SDLK_PAGEDOWN, KMOD_NONE, 162},  {SDLK_END, KMOD_NONE, 163},       {SDLK_HOME, KMOD_NONE, 164},
      {SDLK_LEFT, KMOD_LSHIFT, 165},    {SDLK_UP, KMOD_NONE, 166},        {SDLK_RIGHT, KMOD_NONE, 167},
      {SDLK_DOWN, KMOD_NONE, 168},      {SDLK_INSERT, KMOD_NONE, 173},    {SDLK_DELETE, KMOD_NONE, 174},
      {SDLK_ESCAPE, KMOD_NONE, 27},     {SDLK_RETURN, KMOD_NONE, 13},     {SDLK_KP_ENTER, KMOD_NONE, 13},
      {SDLK_TAB, KMOD_NONE, 9},         {SDLK_TAB, KMOD_RSHIFT, 137},     {SDLK_BACKSPACE, KMOD_NONE, 8},
      // Left to the system: Alt combinations, keys without a code, printable keys
      // (their characters come as text).
      {SDLK_RETURN, KMOD_LALT, std::nullopt}, {SDLK_LEFT, KMOD_LALT, std::nullopt},
      {SDLK_F11, KMOD_NONE, std::nullopt},    {SDLK_SPACE, KMOD_NONE, std::nullopt},
      {SDLK_a, KMOD_NONE, std::nullopt},
  };
  for (const KeyCase &c : cases) {
    SCOPED_TRACE(testing::Message() << SDL_GetKeyName(c.key) << " modifiers " << c.modifiers);
    PushKey(c.key, c.modifiers);
    // Taken in every round, so a code left by one key cannot be counted for the next.
    const auto codes = TakeAll();
    if (c.code) {
      EXPECT_EQ(codes, std::vector<int>{*c.code});
    } else {
      EXPECT_TRUE(codes.empty());
    }
  }
}

TEST_F(PlayerWindowTest, TypedCharactersArriveOnceAndInOrder) {
  // A real keyboard sends the key and then its text: Space and the full stop must
  // each arrive once.
  PushKey(SDLK_SPACE);
  PushText(" ");
  PushKey(SDLK_PERIOD);
  PushText(".");
  PushKey(SDLK_ESCAPE);
  // One text event may carry several characters; the two bytes of the accented letter must both
  // vanish without taking the q or the x along.
  PushText("q\xC3\xA9x");  // the accented letter is left out
  EXPECT_EQ(TakeAll(), (std::vector<int>{32, 46, 27, 'q', 'x'}));
}

TEST_F(PlayerWindowTest, QueueHoldsSixtyFourCodesAndDropsTheRest) {
  // Cycles F1, F2, F3, giving 208, 209, 210 over and over. The check of the order shows that the
  // newest code is the one lost: had the oldest gone, the first code would be 209.
  for (int i = 0; i < 65; ++i) PushKey(SDLK_F1 + i % 3);
  const auto codes = TakeAll();
  ASSERT_EQ(codes.size(), 64u);
  for (size_t i = 0; i < codes.size(); ++i) EXPECT_EQ(codes[i], 208 + static_cast<int>(i % 3)) << i;
  // Room again once taken.
  PushKey(SDLK_ESCAPE);
  EXPECT_EQ(TakeAll(), std::vector<int>{27});
}

// The close box is code 241, which /U4 may disable; a quit event (SIGINT, SIGTERM)
// is a terminate request that no switch disables.
TEST_F(PlayerWindowTest, CloseBoxIsCode241AndAQuitEventATerminateRequest) {
  PushWindowEvent(SDL_WINDOWEVENT_CLOSE);
  // The same code as Alt+F4 in the key table.
  EXPECT_EQ(TakeAll(), (std::vector<int>{241}));
  EXPECT_FALSE(window_->TerminateRequested());
  SDL_Event quit{};
  quit.type = SDL_QUIT;
  SDL_PushEvent(&quit);
  // Has to come before the last check: it makes the window read the quit event, and shows that the
  // event adds no key code.
  EXPECT_TRUE(TakeAll().empty());
  EXPECT_TRUE(window_->TerminateRequested());
}

TEST_F(PlayerWindowTest, ClicksAreCountedPerButton) {
  PushClick(SDL_BUTTON_LEFT);
  PushClick(SDL_BUTTON_LEFT);
  PushClick(SDL_BUTTON_RIGHT);
  // Belongs to neither counter, and like the other buttons it must not turn into a key code.
  PushClick(SDL_BUTTON_MIDDLE);
  window_->PumpEvents();
  EXPECT_EQ(window_->left_clicks(), 2u);
  EXPECT_EQ(window_->right_clicks(), 1u);
  EXPECT_TRUE(TakeAll().empty());
}

// The dummy driver never gives the window the focus: until it has had it, it counts
// as focused; after that the focus events rule.
TEST_F(PlayerWindowTest, FocusIsLostOnlyOnceItWasHad) {
  window_->PumpEvents();
  EXPECT_TRUE(window_->HasFocus());
  // Two rounds of gain and loss, so that regaining the focus after a loss is covered too.
  for (auto [event, focused] : {std::pair{SDL_WINDOWEVENT_FOCUS_GAINED, true}, {SDL_WINDOWEVENT_FOCUS_LOST, false},
                                {SDL_WINDOWEVENT_FOCUS_GAINED, true}, {SDL_WINDOWEVENT_FOCUS_LOST, false}}) {
    PushWindowEvent(event);
    window_->PumpEvents();
    EXPECT_EQ(window_->HasFocus(), focused) << event;
  }
}

TEST_F(PlayerWindowTest, ExposureAsksForAPaint) {
  int paints = 0;
  // The handler is called from within PumpEvents, once for the single exposure.
  window_->SetPaintHandler([&] { ++paints; });
  PushWindowEvent(SDL_WINDOWEVENT_EXPOSED);
  window_->PumpEvents();
  EXPECT_EQ(paints, 1);
}

TEST_F(PlayerWindowTest, CaptionIsTheProgramTitle) {
  EXPECT_STREQ(SDL_GetWindowTitle(window_->sdl_window()), "VexPlay");
  window_->SetCaption("VexPlay - Frame: 12");
  EXPECT_STREQ(SDL_GetWindowTitle(window_->sdl_window()), "VexPlay - Frame: 12");
}

TEST_F(PlayerWindowTest, CentredOnTheScreen) {
  // The dummy display is 1024 x 768.
  SDL_Rect bounds{};
  ASSERT_EQ(SDL_GetDisplayBounds(0, &bounds), 0);
  // The expected position below is worked out from this display size, so another size stops the
  // test here.
  ASSERT_EQ(bounds.w, 1024);
  ASSERT_EQ(bounds.h, 768);
  int x = 0;
  int y = 0;
  SDL_GetWindowPosition(window_->sdl_window(), &x, &y);
  // Half of what the window leaves free: (1024 - 320) / 2 = 352 across and (768 - 240) / 2 = 264
  // down.
  EXPECT_EQ(x, 352);
  EXPECT_EQ(y, 264);
  int width = 0;
  int height = 0;
  SDL_GetWindowSize(window_->sdl_window(), &width, &height);
  EXPECT_EQ(width, 320);
  EXPECT_EQ(height, 240);
}

TEST_F(PlayerWindowTest, MovedWindowSnapsToEightPixels) {
  SDL_Event moved{};
  moved.type = SDL_WINDOWEVENT;
  moved.window.windowID = window_->id();
  moved.window.event = SDL_WINDOWEVENT_MOVED;
  // 101 lies 5 above 96 and 3 below 104, so x goes to 104. Only x snaps: y stays at 57, though
  // that is no multiple of 8 either.
  moved.window.data1 = 101;
  moved.window.data2 = 57;
  ASSERT_EQ(SDL_PushEvent(&moved), 1);
  window_->PumpEvents();
  int x = 0;
  int y = 0;
  SDL_GetWindowPosition(window_->sdl_window(), &x, &y);
  EXPECT_EQ(x, 104);
  EXPECT_EQ(y, 57);
}

TEST(WindowPlacement, PositionsTheClientArea) {
  const Extent screen{1024, 768};
  const Extent client{320, 240};
  // -1 centres the client area and leaves the frame out of the sum. Other values place the frame,
  // so its size is added: 10 + 4 = 14 and 20 + 30 = 50.
  EXPECT_EQ(ClientPosition(-1, -1, screen, client, {4, 30}), (Point{352, 264}));
  EXPECT_EQ(ClientPosition(10, 20, screen, client, {4, 30}), (Point{14, 50}));
  // A client wider than the screen hangs over on both sides: (1024 - 1100) / 2 = -38.
  EXPECT_EQ(ClientPosition(-1, 0, screen, {1100, 800}, {0, 0}), (Point{-38, 0}));
  // Goes to the nearest multiple of 8, and halfway values go up: 4 gives 8 and 12 gives 16.
  for (const auto &[x, snapped] : std::vector<std::pair<int, int>>{{0, 0}, {3, 0}, {4, 8}, {12, 16}, {-3, 0}, {-5, -8}}) {
    EXPECT_EQ(SnapToEight(x), snapped) << x;
  }
}

TEST(WindowStyles, SwitchesGiveTheWindowFlags) {
  struct StyleCase {
    const char *switches;
    WindowStyle style;
    Uint32 sdl_flags;
  };
  using Frame = WindowStyle::Frame;
  // The kind of frame does not reach SDL: the default and /I1 differ in it, yet both give flags of
  // 0. Only a false first member (borderless) and a true last one (always on top) set a flag.
  const std::vector<StyleCase> cases = {
      {"", {true, Frame::kDialog, false}, 0},
      {"/I1", {true, Frame::kThin, false}, 0},
      {"/I2", {false, Frame::kThin, false}, SDL_WINDOW_BORDERLESS},
      {"/I3", {false, Frame::kDialog, false}, SDL_WINDOW_BORDERLESS},
      {"/I4", {false, Frame::kNone, false}, SDL_WINDOW_BORDERLESS},
      {"/I101", {true, Frame::kThin, true}, SDL_WINDOW_ALWAYS_ON_TOP},
  };
  for (const StyleCase &c : cases) {
    SCOPED_TRACE(c.switches);
    const WindowStyle style = StyleFromFlags(SettingsFor(c.switches).window_flags);
    EXPECT_EQ(style, c.style);
    EXPECT_EQ(SdlWindowFlags(style), c.sdl_flags);
  }
}

TEST(WindowStyles, RealWindowTakesStyleAndHidesTheCursor) {
  setenv("SDL_VIDEODRIVER", "dummy", 1);
  // 1104 adds up 1000 for the hidden cursor, 100 for always on top and style 4, a window with
  // nothing around it.
  auto window = PlayerWindow::Create(SettingsFor("/I1104"));
  ASSERT_TRUE(window);
  const Uint32 flags = SDL_GetWindowFlags(window->sdl_window());
  EXPECT_TRUE(flags & SDL_WINDOW_BORDERLESS);
  EXPECT_TRUE(flags & SDL_WINDOW_ALWAYS_ON_TOP);
  EXPECT_TRUE(flags & SDL_WINDOW_HIDDEN);  // until it is presented
  EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_DISABLE);
  // Destroyed before the next window is made. SDL keeps one cursor visibility for the whole
  // process, so hiding it would otherwise outlast this window.
  window.reset();
  // The next window must not inherit the hidden cursor.
  auto plain = PlayerWindow::Create(Settings{});
  ASSERT_TRUE(plain);
  EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_ENABLE);
}

}  // namespace
}  // namespace orv::player
