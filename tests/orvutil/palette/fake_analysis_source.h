// A stand-in for the graphics input reader as palette building sees it: it serves
// prepared 32-bit or 8-bit frames and records every progress message.
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "orvutil/palette/analysis_source.h"

namespace orv::palette::test {

// Current reads indices and palette from an indexed source and pixels from any other. The vector
// in use must hold width * height elements, because the view carries a bare pointer and nothing
// checks the size.
struct FakeFrame {
  std::vector<uint32_t> pixels;  // 32-bit, or indices when the source is indexed
  std::vector<uint8_t> indices;
  std::vector<uint8_t> palette = std::vector<uint8_t>(768, 0);
  bool new_palette = false;
};

// One counter, delivered_, drives the whole sequence: it is the number of frames served, and the
// current frame is the one just before it. Fetch must come before Current or SourcePalette, which
// would otherwise index at -1.
class FakeAnalysisSource : public AnalysisSource {
 public:
  FakeAnalysisSource(uint32_t width, uint32_t height, std::vector<FakeFrame> frames)
      : width_(width), height_(height), frames_(std::move(frames)) {}

  AnalysisSettings settings;
  bool indexed = false;
  bool has_callback = true;
  uint64_t outside = 0;
  // Answer to each message (true = cancel); by default nothing cancels.
  std::function<bool(const std::string &text, uint32_t kind)> answer;
  std::vector<std::pair<std::string, uint32_t>> messages;
  picture::PictureSettings last_settings;

  AnalysisSettings Settings() const override { return settings; }
  bool FramesAreIndexed() const override { return indexed; }
  const char *Title() const override { return "Analyzing colors in"; }
  long NextFrameNumber() const override { return static_cast<long>(delivered_ + 1); }
  long FrameTotal() const override { return static_cast<long>(frames_.size()); }
  bool HasMessageCallback() const override { return has_callback; }
  bool Report(const char *text, uint32_t kind) override {
    // Without a callback nothing is recorded, and the answer is to go on.
    if (!has_callback) return false;
    messages.emplace_back(text, kind);
    // An empty answer function is tested first, since calling it would throw.
    return answer && answer(text, kind);
  }
  bool Fetch(const picture::PictureSettings &s) override {
    last_settings = s;
    // Past the end the last frame stays current and Fetch still succeeds, so callers have to watch
    // AtEnd.
    if (delivered_ < frames_.size()) ++delivered_;
    return true;
  }
  // The view points into frames_ without copying, so it is good only while this source keeps its
  // frames.
  AnalysedFrame Current() const override {
    const FakeFrame &f = frames_[delivered_ - 1];
    AnalysedFrame a;
    if (indexed) {
      a.frame = picture::FrameView{f.indices.data(), static_cast<ptrdiff_t>(width_), width_, height_, 8,
                                   f.palette.data()};
    } else {
      a.frame = picture::FrameView{reinterpret_cast<const uint8_t *>(f.pixels.data()),
                                   static_cast<ptrdiff_t>(width_) * 4, width_, height_, 32, nullptr};
    }
    a.visible = picture::Rect{0, 0, width_, height_};
    a.outside_pixels = outside;
    a.new_source_palette = f.new_palette;
    return a;
  }
  const uint8_t *SourcePalette() const override { return frames_[delivered_ - 1].palette.data(); }
  bool AtEnd() const override { return delivered_ == frames_.size(); }
  bool FramePending() const override { return pending_; }
  // Just stores the flag, which lets a later BestPalette call see that the current frame is still
  // unused.
  void SetFramePending(bool pending) override { pending_ = pending; }

  size_t Delivered() const { return delivered_; }

 private:
  uint32_t width_, height_;
  std::vector<FakeFrame> frames_;
  size_t delivered_ = 0;
  bool pending_ = false;
};

}  // namespace orv::palette::test
