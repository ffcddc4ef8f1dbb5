// The graphics input record as palette building sees it when it analyses frames.
#include "orvutil/input/gfile_reader.h"

namespace orv::gfile {

// Lets palette building drive the reader frame by frame through the AnalysisSource interface.
// AnalysisSourceOf creates the view on first request and stores it in the reader, so later calls
// return the same object; the view only refers to the record it serves and owns nothing. Fetch
// steps the record without writing to its output buffer, and Current then describes the frame that
// step left in the reader.
class AnalysisView final : public palette::AnalysisSource {
 public:
  explicit AnalysisView(GFile *file) : g_(file), r_(ReaderOf(file)) {}

  palette::AnalysisSettings Settings() const override {
    return {r_.current_first_index, r_.entries_per_palette, r_.args.frames_per_palette, r_.palette_mode,
            r_.args.system_colours};
  }
  bool FramesAreIndexed() const override { return g_->output_bits <= 8; }
  const char *Title() const override { return g_->title; }
  long NextFrameNumber() const override {
    return static_cast<long>(r_.range_start_output + g_->output_frames_delivered + 1);
  }
  long FrameTotal() const override { return static_cast<long>(r_.range_start_output + g_->output_frames); }
  bool HasMessageCallback() const override { return r_.args.callback != nullptr; }
  bool Report(const char *text, uint32_t kind) override {
    return gfile::Report(g_, text, static_cast<int32_t>(kind));
  }
  // With report false, Advance sends no per-frame progress message, so the callback cannot stop
  // the step there; error and skip messages still go out.
  bool Fetch(const picture::PictureSettings &settings) override { return Advance(g_, settings, false); }
  palette::AnalysedFrame Current() const override {
    palette::AnalysedFrame f;
    f.frame = r_.processed;
    f.visible = r_.visible;
    const uint64_t canvas = uint64_t(static_cast<uint32_t>(g_->canvas_width)) * g_->canvas_height;
    // The bare canvas around the picture: 320 by 240 with 300 by 200 visible gives 76800 - 60000 =
    // 16800.
    f.outside_pixels = canvas - uint64_t{r_.visible.width} * r_.visible.height;
    f.new_source_palette = r_.analysis_new_palette;
    return f;
  }
  const uint8_t *SourcePalette() const override { return g_->source_palette; }
  bool AtEnd() const override { return g_->end_reached != 0; }
  bool FramePending() const override { return r_.pending_for_analysis; }
  void SetFramePending(bool pending) override { r_.pending_for_analysis = pending; }

 private:
  GFile *g_;
  Reader &r_;
};

Reader::Reader() = default;
Reader::~Reader() { CloseRecord(analysis); }

}  // namespace orv::gfile

namespace orv::palette {

AnalysisSource *AnalysisSourceOf(GFile *reader) noexcept {
  if (!reader || !reader->reader) return nullptr;
  gfile::Reader &r = gfile::ReaderOf(reader);
  // The function is noexcept, so a failed allocation has to become a null result here.
  try {
    if (!r.view) r.view = std::make_unique<gfile::AnalysisView>(reader);
  } catch (...) {
    return nullptr;
  }
  return r.view.get();
}

}  // namespace orv::palette
