// A movie frame shown in a real X window: the screen's pixels equal the decoded frame
// through the palette, for the window-surface and the renderer displays, at 1x and 2x;
// a compressed-video frame shows the conversion of its decoded planes.
#include <gtest/gtest.h>

#include <SDL.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdlib>
#include <memory>
#include <vector>

#include "movie_writer.h"
#include "player/movie_source.h"
#include "sample_movies.h"
#include "support/media.h"
#include "player/display/display.h"
#include "player/player_window.h"
#include "vexor.h"
#include "zelmdec.h"

namespace orv::player {
namespace {

// Draws one decoded frame into a real window and reads the same rectangle of the screen back
// through the test's own X connection, pixel by pixel. The first test has the decoder write
// palette indices into the display's buffer and looks up the wanted colours in the movie's
// palette; the second goes through MovieSource and compares with a picture converted beforehand by
// a separate reader. Both run over a table of display types and scales, with a new window, display
// and movie for each case. XDisplayCloser lets a unique_ptr close the connection on every way out
// of a test.
struct XDisplayCloser {
  void operator()(::Display *d) const { XCloseDisplay(d); }
};

// The scale multiplies both output sides, so 2 shows the 64x48 movie at 128x96. The prefix is
// matched against the start of the display's description, which proves that the intended drawing
// path was chosen, and also names the case in failures.
struct Case {
  DisplayType type;
  int scale;
  const char *blitter_prefix;
};

TEST(XvfbScreenshot, ScreenShowsTheDecodedFrame) {
  // This must be set before SDL starts its video, and it overrides a value already in the
  // environment: with another driver nothing would reach the X screen.
  setenv("SDL_VIDEODRIVER", "x11", 1);
  std::unique_ptr<::Display, XDisplayCloser> x(XOpenDisplay(nullptr));
  if (!x) GTEST_SKIP() << "no X display";

  constexpr int kW = 64, kH = 48;
  vexor::testing::Movie movie = vexor::testing::RandomMovie(3, kW, kH, 2, true);
  std::vector<uint8_t> file = vexor::testing::WriteMovie(movie);

  const Case cases[] = {
      {DisplayType::kDibSection, 1, "DIBSection with accelerated blitting (32-bit 1x"},
      {DisplayType::kDibSection, 2, "DIBSection with accelerated blitting (32-bit 2x"},
      {DisplayType::kStandardDibs, 2, "Standard Windows DIBs"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.blitter_prefix);
    Settings settings;
    settings.x = 100;
    settings.y = 80;
    auto window = PlayerWindow::Create(settings);
    ASSERT_TRUE(window);
    window->Present({kW * c.scale, kH * c.scale});

    DisplayRequest request;
    request.type = c.type;
    request.movie_width = kW;
    request.movie_height = kH;
    request.output_width = kW * c.scale;
    request.output_height = kH * c.scale;
    auto display = Display::Create(window->sdl_window(), request);
    ASSERT_TRUE(display);
    // Searching backwards from position 0 can match only at the start, so this is a test for the
    // prefix.
    EXPECT_EQ(display->Description().rfind(c.blitter_prefix, 0), 0u) << display->Description();

    Vex *vex = VexOpen(reinterpret_cast<const char *>(file.data()), VEX_OPEN_MEMORY, 0);
    ASSERT_NE(vex, nullptr);
    // The decoder is pointed at the display's own memory before decoding, so no copy step follows;
    // the buffer keeps the movie's size at either scale.
    ASSERT_EQ(VexToBuffer(vex, 0, 0, display->pitch(), static_cast<uint32_t>(display->height()), display->bits(), 0),
              1u);
    VexDecodeFrame(vex);
    // The palette is handed over after decoding, when it is the one that belongs to this frame,
    // and before the repaint that needs it.
    display->SetPalette(vex->Palette);
    // Let the window be mapped before drawing into it.
    for (int i = 0; i < 20; ++i) {
      window->PumpEvents();
      SDL_Delay(10);
    }
    display->Repaint();
    // XSync waits only for requests on the test's connection, while SDL draws through its own, so
    // the delay gives the server time to finish the drawing.
    XSync(x.get(), False);
    SDL_Delay(50);

    int wx = 0, wy = 0;
    // The position is asked for again because a window manager may have put the window elsewhere
    // than requested. The picture is taken from the root window, so it holds what the screen shows
    // there.
    SDL_GetWindowPosition(window->sdl_window(), &wx, &wy);
    XImage *image = XGetImage(x.get(), DefaultRootWindow(x.get()), wx, wy, static_cast<unsigned>(kW * c.scale),
                              static_cast<unsigned>(kH * c.scale), AllPlanes, ZPixmap);
    ASSERT_NE(image, nullptr);
    int mismatches = 0;
    // Both loops stop after five mismatches, so a wholly wrong picture does not flood the log.
    for (int y = 0; y < kH * c.scale && mismatches < 5; ++y) {
      for (int xx = 0; xx < kW * c.scale && mismatches < 5; ++xx) {
        // Each movie pixel covers a scale by scale square: at 2x, screen pixel (5, 3) comes from
        // movie pixel (2, 1).
        uint8_t index = display->bits()[(y / c.scale) * display->pitch() + xx / c.scale];
        unsigned long want = (unsigned long)(vex->Palette[3 * index] << 16) | (vex->Palette[3 * index + 1] << 8) |
                             vex->Palette[3 * index + 2];
        unsigned long got = XGetPixel(image, xx, y) & 0xFFFFFF;
        if (got != want) {
          ++mismatches;
          ADD_FAILURE() << "pixel " << xx << "," << y << " is " << std::hex << got << ", want " << want;
        }
      }
    }
    XDestroyImage(image);
    // The movie goes first since it was given the display's memory to write to, then the display,
    // then the window it was created on.
    VexClose(vex);
    display.reset();
    window.reset();
  }
}

TEST(XvfbScreenshot, ScreenShowsTheConvertedCompressedVideoFrame) {
  setenv("SDL_VIDEODRIVER", "x11", 1);
  std::unique_ptr<::Display, XDisplayCloser> x(XOpenDisplay(nullptr));
  if (!x) GTEST_SKIP() << "no X display";

  constexpr int kW = 64, kH = 48;
  zelm::testing::MovieSpec spec;
  spec.width = kW;
  spec.height = kH;
  const std::string path = test::TempDir() + "/frame.zlm";
  ASSERT_TRUE(zelm::testing::WriteFile(path, zelm::testing::MixedMovie(9, spec, 2, false)));
  // The reference: the reader's planes converted by the kit's conversion.
  std::vector<uint32_t> want(kW * kH);
  CVReader *reader = CVOpen(path.c_str(), CV_OPEN_FOREGROUND);
  ASSERT_NE(reader, nullptr);
  CVDecodeFrame(reader);
  // Decoding has to come first, as this copies out the current frame. Rows are packed, 64 pixels
  // of 4 bytes each, and the copy outlives the reader.
  CVCopyToBuffer(reader, want.data(), kW * 4, kH, 0, 0, 3);
  CVClose(reader);

  const Case cases[] = {
      {DisplayType::kDibSection, 1, "DIBSection with accelerated blitting (32-bit 1x)"},
      {DisplayType::kDibSection, 2, "DIBSection"},
      {DisplayType::kStandardDibs, 2, "Standard Windows DIBs"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.blitter_prefix);
    Settings settings;
    settings.x = 100;
    settings.y = 80;
    auto window = PlayerWindow::Create(settings);
    ASSERT_TRUE(window);
    window->Present({kW * c.scale, kH * c.scale});
    std::unique_ptr<MovieSource> movie = OpenMovieSource({MovieName::Kind::kFile, path, 0}, settings, nullptr);
    ASSERT_TRUE(movie);
    DisplayRequest request;
    request.type = c.type;
    // The display's pixel kind follows the movie, so the movie is opened before the display is
    // created.
    request.true_colour = movie->true_colour();
    request.movie_width = kW;
    request.movie_height = kH;
    request.output_width = kW * c.scale;
    request.output_height = kH * c.scale;
    auto display = Display::Create(window->sdl_window(), request);
    ASSERT_TRUE(display);
    EXPECT_EQ(display->Description().rfind(c.blitter_prefix, 0), 0u) << display->Description();
    for (int i = 0; i < 20; ++i) {
      window->PumpEvents();
      SDL_Delay(10);
    }
    // The source is attached before its first decode, and the frame must be copied into the
    // display before Show can bring it to the screen.
    movie->Attach(*display);
    movie->DecodeFrame();
    movie->CopyToDisplay(*display);
    display->Show();
    XSync(x.get(), False);
    SDL_Delay(50);

    int wx = 0, wy = 0;
    SDL_GetWindowPosition(window->sdl_window(), &wx, &wy);
    XImage *image = XGetImage(x.get(), DefaultRootWindow(x.get()), wx, wy, static_cast<unsigned>(kW * c.scale),
                              static_cast<unsigned>(kH * c.scale), AllPlanes, ZPixmap);
    ASSERT_NE(image, nullptr);
    int mismatches = 0;
    for (int y = 0; y < kH * c.scale && mismatches < 5; ++y) {
      for (int xx = 0; xx < kW * c.scale && mismatches < 5; ++xx) {
        // The top byte carries no colour and is masked off on both sides. At 2x the last screen
        // pixel (127, 95) reads want[47 * 64 + 63], the final element.
        const unsigned long expected = want[(y / c.scale) * kW + xx / c.scale] & 0xFFFFFF;
        const unsigned long got = XGetPixel(image, xx, y) & 0xFFFFFF;
        if (got != expected) {
          ++mismatches;
          ADD_FAILURE() << "pixel " << xx << "," << y << " is " << std::hex << got << ", want " << expected;
        }
      }
    }
    XDestroyImage(image);
    movie.reset();
    display.reset();
    window.reset();
  }
}

}  // namespace
}  // namespace orv::player
