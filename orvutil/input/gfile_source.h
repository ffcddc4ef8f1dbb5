// The inner readers of the graphics input reader: one per input kind, each handing
// out the input's frames in order as plain frame views.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "orvutil.h"
#include "orvutil/picture/frame.h"

namespace orv::gfile {

// What detection learns about an input.
struct SourceFacts {
  uint32_t type = 0;
  const char *kind_name = "";
  std::string name;  // the name opened (extension added)
  uint32_t width = 0, height = 0;
  uint32_t bits = 8;  // 8 or less: palette indices
  uint32_t frames = 1;
  uint32_t rate_numerator = 15, rate_denominator = 1;
  bool has_sound = false;
};

struct SourceFrame {
  picture::FrameView view;  // valid until the next call; view.palette is 256 x RGB
  uint32_t data_size = 0;   // input bytes spent on it
};

// Called for every frame passed over while a forward-only reader moves to the range.
using SkipReport = std::function<void(uint32_t frames_skipped)>;

class FrameSource {
 public:
  virtual ~FrameSource() = default;
  // Moves to input frame `first` (0-based) before the first Next after opening or
  // rewinding. False when the input cannot be read that far.
  virtual bool Position(uint32_t first, const SkipReport &skipped) = 0;
  // Reads the next input frame; false with a line in `error` when it cannot be read.
  virtual bool Next(SourceFrame &frame, std::string &error) = 0;
  virtual void Rewind() = 0;
  // Passes over the next `count` frames (another reader has shown them); false when the
  // input ends first. Readers that can move straight to a frame do so.
  virtual bool Skip(uint32_t count) {
    SourceFrame dropped;
    std::string error;
    for (uint32_t i = 0; i < count; ++i) {
      if (!Next(dropped, error)) return false;
    }
    return true;
  }
  // The picture settings of the frame request in progress (lists pass them on).
  virtual void UseSettings(const picture::PictureSettings &) {}
};

// A detected input: its facts and the reader that delivers its frames.
struct OpenedSource {
  SourceFacts facts;
  std::unique_ptr<FrameSource> source;
};

// The kinds, each tried on one name; nothing when the input is not of the kind.
std::unique_ptr<FrameSource> OpenStill(const std::string &name, uint32_t type, SourceFacts &facts);
std::unique_ptr<FrameSource> OpenRaw(const std::string &name, SourceFacts &facts);
std::unique_ptr<FrameSource> OpenVexor(const std::string &name, int descriptor, SourceFacts &facts);
std::unique_ptr<FrameSource> OpenZelm(const std::string &name, int descriptor, SourceFacts &facts);
std::unique_ptr<FrameSource> OpenFlic(const std::string &name, SourceFacts &facts);
std::unique_ptr<FrameSource> OpenAvi(const std::string &name, SourceFacts &facts, bool &undecodable);
std::unique_ptr<FrameSource> OpenQuickTime(const std::string &name, SourceFacts &facts);
std::unique_ptr<FrameSource> OpenSoundOnly(const std::string &name, SourceFacts &facts);

}  // namespace orv::gfile
