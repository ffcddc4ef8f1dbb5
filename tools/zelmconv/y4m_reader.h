// YUV4MPEG2 ("Y4M") input: 8-bit 4:2:0 (C420jpeg, C420, C420mpeg2, or no C tag) and 4:4:4
// (C444) frames, converted to 32-bit pixels with the ITU-R BT.601 matrix, in limited
// range unless the header says XCOLORRANGE=FULL. Opening walks the whole file once, so
// a broken FRAME marker or a frame cut short is found before any output is made.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace zelmconv {

class Y4mReader {
 public:
  // Null with `error` set (naming the file) when it is not a Y4M file this reader takes.
  static std::unique_ptr<Y4mReader> Open(const std::string &name, std::string &error);

  uint32_t width() const { return width_; }
  uint32_t height() const { return height_; }
  uint32_t frame_count() const { return frame_count_; }
  uint32_t rate_num() const { return rate_num_; }
  uint32_t rate_den() const { return rate_den_; }

  // Reads the next frame; false with `error` set when the file changed under us.
  bool Next(std::string &error);
  // The last frame as 32-bit pixels (blue in bits 0-7, alpha 255).
  void ToPixels(std::vector<uint32_t> &pixels) const;
  // The last frame's luma bytes as they are.
  const std::vector<uint8_t> &luma() const { return y_; }

 private:
  struct Closer {
    void operator()(std::FILE *f) const { std::fclose(f); }
  };
  bool ParseHeader(const std::string &line, std::string &error);
  // Reads "FRAME[ params]\n"; false at a clean end of file (and `error` empty) or on a
  // broken marker (`error` set).
  bool ReadMarker(std::string &error);

  std::unique_ptr<std::FILE, Closer> file_;
  std::string name_;
  uint32_t width_ = 0, height_ = 0;
  uint32_t rate_num_ = 25, rate_den_ = 1;
  bool chroma_444_ = false;
  bool full_range_ = false;
  uint32_t frame_count_ = 0;
  long first_frame_ = 0;
  std::vector<uint8_t> y_, u_, v_;
};

}  // namespace zelmconv
