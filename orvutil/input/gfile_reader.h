// The graphics input reader's own state behind the public record, and the steps the
// exported functions are made of.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "orvutil.h"
#include "orvutil/input/gfile_source.h"
#include "orvutil/input/shared_frames.h"
#include "orvutil/palette/analysis_source.h"
#include "orvutil/picture/palette_mapper.h"
#include "orvutil/picture/pipeline.h"

namespace orv::gfile {

// GFileOpen's arguments, kept as passed.
struct OpenArguments {
  std::string name;
  uint32_t flags = 0;
  int32_t input_rate[2] = {0, 0};
  int32_t output_rate[2] = {0, 0};
  int32_t width = 0, height = 0;
  int32_t x = 0, y = 0;
  int32_t canvas_width = 0, canvas_height = 0;
  uint32_t first_frame = 0, last_frame = 0;
  uint32_t frames_per_palette = 0;
  uint32_t first_index = 0;
  uint32_t entries = 256;
  uint32_t alternation = 0;
  uint32_t system_colours = 0;
  uint32_t conversion_24 = 0;
  std::string palette_file;
  std::string title;
  ORVMessageFn callback = nullptr;
};

// Where a picture of extent p lands on a canvas of extent c seen from offset o.
AxisPlacement PlaceAxis(int32_t offset, uint32_t canvas, uint32_t picture);

class AnalysisView;

struct Reader {
  OpenArguments args;
  uint32_t palette_mode = 0;
  uint32_t deinterlace = 0;
  uint32_t entries_per_palette = 256;
  uint32_t first_index = 0;  // 0-based first input frame of the range
  uint64_t range_start_output = 0;  // the range start in output frames, for progress

  std::unique_ptr<FrameSource> source;
  std::unique_ptr<picture::PicturePipeline> pipeline;
  picture::PaletteMapper mapper;
  std::vector<uint8_t> output;

  bool positioned = false;
  SourceFrame frame;              // the input frame read last
  picture::FrameView processed;   // it after the picture pipeline
  picture::Rect visible;          // the part of processed that lands on the canvas
  AxisPlacement place_x, place_y;
  bool source_palette_new = false;  // since the last delivery
  bool pending_for_analysis = false;
  bool analysis_new_palette = false;

  // 8-bit output.
  uint32_t countdown = 0;
  bool alternation_toggle = false;
  uint32_t current_first_index = 0;
  bool remap_valid = false;
  GFile *analysis = nullptr;
  std::unique_ptr<AnalysisView> view;

  // Frames the analysis reader has processed for this one, and, in an analysis reader,
  // where to leave them (null: nowhere). source_frames counts what the source itself
  // has delivered since positioning; it falls behind input_frames_read while shared
  // frames are shown.
  SharedFrames shared;
  SharedFrame shown_shared;
  SharedFrames *share_to = nullptr;
  uint64_t source_frames = 0;

  Reader();
  ~Reader();
};

Reader &ReaderOf(GFile *file);

// GFileOpen without the C edge; null after reporting through the callback.
GFile *OpenRecord(const OpenArguments &args);
// Frees the record and everything it holds.
void CloseRecord(GFile *file);
// Reads the input frames that the next output frame shows and runs the picture
// pipeline; false on a cancel (report) or a read failure (reported).
bool Advance(GFile *file, const picture::PictureSettings &settings, bool report);
// GFileGet.
bool Deliver(GFile *file, const picture::PictureSettings &settings);
void ResetRecord(GFile *file);

// Reports a text with kind through the record's callback; true when asked to cancel.
bool Report(const GFile *file, const char *text, int32_t kind);

// Lists and numbered sequences as a frame source; null after reporting.
struct ListOpen {
  std::unique_ptr<FrameSource> source;
  SourceFacts facts;
  uint32_t file_size = 0;
};
bool OpenList(const OpenArguments &args, uint32_t effective_flags, ListOpen &out);

}  // namespace orv::gfile
