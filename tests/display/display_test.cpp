// The display buffer on SDL's dummy video driver: what reaches the window surface (or
// the renderer) is the buffer through the palette.
#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdlib>
#include <cstring>
#include <random>

#include "player/display/display.h"
#include "player/display/surface_display.h"

namespace orv::player {
namespace {

// Owns the window and display of one test, plus a copy of the palette from which the expected
// colours are computed.
class DisplayTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // SDL chooses its video driver during initialisation, so the variable has to be set first. The
    // final 1 overrides a value already in the environment.
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
  }
  static void TearDownTestSuite() { SDL_QuitSubSystem(SDL_INIT_VIDEO); }

  // The display draws into the window, so it goes first. The window pointer is not cleared here,
  // which matters to a test that calls this itself.
  void TearDown() override {
    display_.reset();
    if (window_) SDL_DestroyWindow(window_);
  }

  void MakeWindow(int w, int h) {
    window_ = SDL_CreateWindow("VexPlay", 0, 0, w, h, SDL_WINDOW_HIDDEN);
    ASSERT_NE(window_, nullptr) << SDL_GetError();
  }

  // Rows are addressed through the pitch, which need not equal the width. The palette is kept in
  // palette_ so that Rgb can work out what each index should look like.
  void FillPattern(Display &d) {
    std::mt19937 rng(5);
    for (int y = 0; y < d.height(); ++y)
      for (int x = 0; x < d.width(); ++x) d.bits()[y * d.pitch() + x] = static_cast<uint8_t>(rng());
    for (int i = 0; i < 768; ++i) palette_[i] = static_cast<uint8_t>(rng());
    d.SetPalette(palette_);
  }

  uint32_t Rgb(uint8_t index) const {
    return (palette_[3 * index] << 16) | (palette_[3 * index + 1] << 8) | palette_[3 * index + 2];
  }

  // The surface pixel at (x, y) as 0xRRGGBB.
  static uint32_t SurfaceRgb(SDL_Surface *s, int x, int y) {
    // Copies just the pixel's own bytes and lets SDL unpack them by the surface's format, so the
    // tests do not depend on its channel layout.
    Uint32 pixel = 0;
    auto *p = static_cast<uint8_t *>(s->pixels) + y * s->pitch + x * s->format->BytesPerPixel;
    std::memcpy(&pixel, p, s->format->BytesPerPixel);
    Uint8 r, g, b;
    SDL_GetRGB(pixel, s->format, &r, &g, &b);
    return (r << 16) | (g << 8) | b;
  }

  SDL_Window *window_ = nullptr;
  std::unique_ptr<Display> display_;
  uint8_t palette_[768] = {};
};

TEST_F(DisplayTest, WindowSurfaceAtOneAndTwiceTheMovieSize) {
  for (int scale : {1, 2}) {
    MakeWindow(40 * scale, 24 * scale);
    DisplayRequest r;
    r.type = DisplayType::kDibSection;
    r.movie_width = 40;
    r.movie_height = 24;
    r.output_width = 40 * scale;
    r.output_height = 24 * scale;
    display_ = Display::Create(window_, r);
    ASSERT_NE(display_, nullptr);
    // The buffer keeps the movie's size at both scales; only the output grows.
    EXPECT_EQ(display_->pitch(), 40);
    FillPattern(*display_);
    display_->Repaint();
    SDL_Surface *s = SDL_GetWindowSurface(window_);
    // Each buffer pixel must fill a scale by scale block: at scale 2, surface pixel (79, 47) comes
    // from buffer pixel (39, 23).
    for (int y = 0; y < 24 * scale; ++y)
      for (int x = 0; x < 40 * scale; ++x)
        ASSERT_EQ(SurfaceRgb(s, x, y), Rgb(display_->bits()[(y / scale) * display_->pitch() + x / scale]))
            << x << "," << y;
    std::string text = display_->Description();
    // rfind with position 0 matches only at the start, so whatever follows the scale in the
    // description is left open.
    EXPECT_EQ(text.rfind("DIBSection with accelerated blitting (32-bit " + std::string(scale == 1 ? "1x" : "2x"), 0),
              0u)
        << text;
    EXPECT_EQ(display_->ScreenColors(), 1u << 24);
    // Frees this scale's display and window before the next pass makes new ones. Clearing the
    // pointer is essential: the framework calls TearDown again after the test and would otherwise
    // destroy the same window twice.
    TearDown();
    window_ = nullptr;
  }
}

// The output is 1.5 times the movie, between the 1x and 2x sizes that the previous test sees
// accelerated, so the description carries no blitting text.
TEST_F(DisplayTest, OtherStretchesAndNoAccelerationGoThroughSdl) {
  MakeWindow(60, 36);
  DisplayRequest r;
  r.type = DisplayType::kDibSection;
  r.movie_width = 40;
  r.movie_height = 24;
  r.output_width = 60;
  r.output_height = 36;
  display_ = Display::Create(window_, r);
  ASSERT_NE(display_, nullptr);
  EXPECT_EQ(display_->Description(), "DIBSection");
  FillPattern(*display_);
  // FillPattern is needed here for its palette; Clear then overwrites the pattern with one index.
  // Opposite corners in that colour show that the stretched picture reaches both ends of the
  // output.
  display_->Clear(7);
  display_->Repaint();
  SDL_Surface *s = SDL_GetWindowSurface(window_);
  EXPECT_EQ(SurfaceRgb(s, 0, 0), Rgb(7));
  EXPECT_EQ(SurfaceRgb(s, 59, 35), Rgb(7));

  r.output_width = 40;
  r.output_height = 24;
  // At 1x this size would be accelerated, as the first test shows, so the plain description must
  // come from this flag.
  r.no_direct_draw = true;
  // The old display lives until the assignment, so for a moment both exist on the same window.
  display_ = Display::Create(window_, r);
  ASSERT_NE(display_, nullptr);
  EXPECT_EQ(display_->Description(), "DIBSection");
}

TEST_F(DisplayTest, StandardDibsScaleThroughTheRenderer) {
  MakeWindow(80, 48);
  DisplayRequest r;
  r.type = DisplayType::kStandardDibs;
  r.movie_width = 40;
  r.movie_height = 24;
  r.output_width = 80;
  r.output_height = 48;
  display_ = Display::Create(window_, r);
  ASSERT_NE(display_, nullptr);
  EXPECT_EQ(display_->Description(), "Standard Windows DIBs");
  FillPattern(*display_);
  display_->Clear(3);
  display_->Repaint();
  // SDL returns null for a window without a renderer, so this also shows that this type draws
  // through one.
  SDL_Renderer *renderer = SDL_GetRenderer(window_);
  ASSERT_NE(renderer, nullptr);
  uint32_t pixel = 0;
  // The last pixel of the 80 by 48 output, reached only if the picture is scaled to full size.
  SDL_Rect one{79, 47, 1, 1};
  ASSERT_EQ(SDL_RenderReadPixels(renderer, &one, SDL_PIXELFORMAT_ARGB8888, &pixel, 4), 0) << SDL_GetError();
  // The mask drops the alpha byte, which Rgb does not produce.
  EXPECT_EQ(pixel & 0xFFFFFF, Rgb(3));
}

TEST_F(DisplayTest, RequestedTypesThatCannotServeTheMovieFail) {
  MakeWindow(640, 480);
  // works tells whether Create should return a display. An output size of 0 by 0 is used where no
  // stretch is asked for.
  struct Case {
    DisplayType type;
    int w, h, out_w, out_h;
    bool works;
  } cases[] = {
      {DisplayType::kFullScreen320x240, 640, 480, 0, 0, false},  // too large
      {DisplayType::kFullScreen320x200, 320, 240, 0, 0, false},  // too tall
      {DisplayType::kFullScreen320x240, 160, 120, 320, 240, false},  // stretched
      {DisplayType::kFullScreenDirect, 320, 200, 0, 0, false},  // never available here
      {DisplayType::kAutomatic, 640, 480, 0, 0, true},
  };
  // Every case uses the same window, and no display is kept from one to the next.
  for (const Case &c : cases) {
    DisplayRequest r;
    r.type = c.type;
    r.movie_width = c.w;
    r.movie_height = c.h;
    r.output_width = c.out_w;
    r.output_height = c.out_h;
    EXPECT_EQ(Display::Create(window_, r) != nullptr, c.works) << DisplayTypeName(c.type);
  }
}

TEST_F(DisplayTest, FullScreen320x240KeepsAtLeast204Lines) {
  MakeWindow(320, 240);
  DisplayRequest r;
  r.type = DisplayType::kFullScreen320x240;
  r.movie_width = 160;
  r.movie_height = 120;
  display_ = Display::Create(window_, r);
  ASSERT_NE(display_, nullptr);
  // The movie has only 120 lines, yet the buffer gets 204.
  EXPECT_EQ(display_->height(), 204);
  EXPECT_EQ(display_->Description(), "Full screen 320x240");
  EXPECT_TRUE(display_->Fits(160, 120));
  // The screen mode is 320 wide, but a display made for a 160-wide movie does not take a 320-wide
  // one.
  EXPECT_FALSE(display_->Fits(320, 120));
}

}  // namespace
}  // namespace orv::player
