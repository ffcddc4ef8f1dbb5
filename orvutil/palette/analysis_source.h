// What palette building needs from the graphics input reader that it analyses.
//
// GFileBestPalette runs over a second reader on the same input (or on a palette file):
// the "analysis reader". The graphics input reader implements this interface for its
// record and makes it reachable from the C handle by defining AnalysisSourceOf (below);
// palette building itself never looks inside the record.
#pragma once

#include <cstdint>

#include "orvutil/picture/frame.h"

struct GFile;

namespace orv::palette {

struct AnalysisSettings {
  uint32_t first_index = 0;  // palette window
  uint32_t entry_count = 256;
  uint32_t frames_per_palette = 0;
  uint32_t palette_mode = 0;        // 0 input's palette when possible, 1 always compute, 2 also on palette changes
  uint32_t system_colour_mode = 0;  // 0 keep the static colours, 1 also write them, 2 compute every entry
};

struct AnalysedFrame {
  picture::FrameView frame;    // the frame after the picture pipeline
  picture::Rect visible;       // the part of it that lands on the canvas (copy size at the offsets)
  uint64_t outside_pixels = 0;  // canvas pixels outside the picture (black)
  bool new_source_palette = false;
};

class AnalysisSource {
 public:
  virtual ~AnalysisSource() = default;

  virtual AnalysisSettings Settings() const = 0;
  // Whether the input's frames have at most 8 bits per pixel.
  virtual bool FramesAreIndexed() const = 0;

  // Progress: the reader's title and the numbers of its frame report; Report returns true
  // when the message callback asks to cancel, false also when there is no callback.
  virtual const char *Title() const = 0;
  virtual long NextFrameNumber() const = 0;
  virtual long FrameTotal() const = 0;
  virtual bool HasMessageCallback() const = 0;
  virtual bool Report(const char *text, uint32_t kind) = 0;

  // Reads the next frame through the picture pipeline with these settings; false when it
  // could not (a cancel or an error inside the reader).
  virtual bool Fetch(const picture::PictureSettings &settings) = 0;
  virtual AnalysedFrame Current() const = 0;
  // The input's current palette, 256 x (red, green, blue).
  virtual const uint8_t *SourcePalette() const = 0;
  // The last frame of the range has been delivered.
  virtual bool AtEnd() const = 0;

  // A frame read by one call and kept for the next (it starts a new palette).
  virtual bool FramePending() const = 0;
  virtual void SetFramePending(bool pending) = 0;
};

// The analysis view of a reader record, or null. The graphics input reader defines it;
// until it is linked in, a default gives null and GFileBestPalette returns 0.
AnalysisSource *AnalysisSourceOf(GFile *reader) noexcept;

}  // namespace orv::palette
