// The display buffer: the 8-bit off-screen picture the decoder writes into, and the
// ways it reaches the window.
//
//   type 1, 2  "Full screen 320x240" / "Full screen 320x200": SDL full screen with that
//              logical size, scaled by the renderer
//   type 3     "Full screen 320x200 direct": direct video memory, which this platform
//              does not have; always unavailable
//   type 4     "Standard Windows DIBs": an SDL renderer and a streaming texture, scaled
//              by the renderer
//   type 5     "DIBSection": the SDL window surface, written by the player's own 1x and
//              2x blitters when the output is the buffer size or twice it (the
//              accelerated path), otherwise scaled by SDL
//   type 0     "Automatic": type 5, else type 4
#pragma once

#include <SDL.h>

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace orv::player {

// The longest side of a buffer or of its output that a display is made for; a
// request beyond it is refused like any display that cannot be made.
inline constexpr int kMaxOutputSide = 16384;

enum class DisplayType : int {
  kAutomatic = 0,
  kFullScreen320x240 = 1,
  kFullScreen320x200 = 2,
  kFullScreenDirect = 3,
  kStandardDibs = 4,
  kDibSection = 5,
};

const char *DisplayTypeName(DisplayType type);

struct DisplayRequest {
  DisplayType type = DisplayType::kAutomatic;
  bool no_direct_draw = false;  // never use the own blitters
  bool smoothing = false;       // 2x smoothing when doubled
  bool interlaced = false;      // 2x interlaced when doubled
  bool allow_simd = true;       // false forces the portable blitters
  bool true_colour = false;     // a buffer of 32-bit pixels (blue in the low byte), no palette
  int movie_width = 0;
  int movie_height = 0;
  int output_width = 0;         // 0: the movie size
  int output_height = 0;
  // Where the output's top-left corner lands in the window: not (0, 0) only when the
  // window covers a screen in a display mode of its own.
  int origin_x = 0;
  int origin_y = 0;
};

// A rectangle of the buffer.
struct BufferRect {
  int x, y, width, height;
};

class Display {
 public:
  // Null when the requested type cannot be used (the player then reports "Error
  // opening graphics buffer.").
  static std::unique_ptr<Display> Create(SDL_Window *window, const DisplayRequest &request);
  virtual ~Display() = default;
  Display(const Display &) = delete;
  Display &operator=(const Display &) = delete;

  // Palette indices, or 32-bit pixels for a true-colour buffer; pitch() in bytes.
  uint8_t *bits() { return bits_.data(); }
  const uint8_t *bits() const { return bits_.data(); }
  int pitch() const { return pitch_; }
  int width() const { return width_; }
  int height() const { return height_; }
  bool bottom_up() const { return false; }
  bool true_colour() const { return bytes_per_pixel_ == 4; }
  int output_width() const { return output_width_; }
  int output_height() const { return output_height_; }
  bool stretched() const { return output_width_ != width_ || output_height_ != height_; }
  DisplayType type() const { return type_; }

  // 256 entries of red, green, blue.
  void SetPalette(const uint8_t *rgb);
  const std::array<uint8_t, 768> &palette() const { return palette_; }

  // Copies a rectangle of the buffer to the window; Show makes what was copied visible.
  virtual void Copy(const BufferRect &rect) = 0;
  virtual void Show() = 0;
  // Copies the whole buffer and shows it.
  void Repaint();
  // Fills every line of the buffer with one index (black, for a true-colour buffer).
  void Clear(uint8_t index);

  // The summary's "Display blitter" text.
  virtual std::string Description() const = 0;
  // The summary's "Screen colors": 2 to the bits per pixel, at most 2^24.
  virtual uint32_t ScreenColors() const = 0;
  // Palette entries the display offers for the movie: every screen here shows true
  // colour, so all 256 are free and the movie never needs remapping.
  int free_palette_entries() const { return 256; }

  // Whether a movie of this size fits this buffer (the buffer is then kept).
  bool Fits(int movie_width, int movie_height) const {
    return movie_width <= width_ && movie_height <= height_;
  }

 protected:
  Display(DisplayType type, int width, int height, int output_width, int output_height, bool true_colour);
  virtual void PaletteChanged() {}

  DisplayType type_;
  int bytes_per_pixel_;
  int width_, height_, pitch_;
  int output_width_, output_height_;
  int origin_x_ = 0, origin_y_ = 0;
  std::vector<uint8_t> bits_;
  std::array<uint8_t, 768> palette_{};
};

}  // namespace orv::player
