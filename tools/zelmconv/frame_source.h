// zelmconv's picture inputs behind one interface: Y4M files and raw frame files
// ("RAWB"), chosen by their first bytes.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace zelmconv {

class FrameSource {
 public:
  virtual ~FrameSource() = default;
  virtual uint32_t width() const = 0;
  virtual uint32_t height() const = 0;
  virtual uint32_t frame_count() const = 0;
  virtual uint32_t rate_num() const = 0;
  virtual uint32_t rate_den() const = 0;
  // Reads the next frame as 32-bit pixels; false with `error` set (naming the file).
  virtual bool Next(std::vector<uint32_t> &pixels, std::string &error) = 0;
  // Reads the next frame's luminance (for an alpha input).
  virtual bool NextLuma(std::vector<uint8_t> &luma, std::string &error) = 0;
};

// Null with `error` set when the file is neither kind or is broken.
std::unique_ptr<FrameSource> OpenFrameSource(const std::string &name, std::string &error);

}  // namespace zelmconv
