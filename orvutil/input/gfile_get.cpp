// Frame delivery: which input frame each output frame shows, the picture pipeline, and
// the mapping into the output buffer at the canvas placement.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "orvutil/input/gfile_reader.h"
#include "orvutil/input/gfile_texts.h"
#include "orvutil/palette/palette_texts.h"
#include "orvutil/picture/row_expand.h"

namespace orv::gfile {
namespace {

using picture::FrameView;
using picture::Rect;

// Works out which input frame each output frame shows and turns it into pixels in the output
// buffer. Deliver calls Advance, which takes the wanted frame from the shared store or the source
// and leaves the finished picture in the reader; Deliver then writes true colour directly or lets
// DeliverIndexed update the palette and map the pixels. ComputePalette runs a second reader
// through the same Advance, and when both cover the same frames, their pictures pass between them
// through the shared stores. ResetRecord clears this state for another pass.
constexpr size_t kPaletteBytes = GFILE_PALETTE_BYTES;

void ReportReadError(GFile *g, const std::string &error) {
  char text[GFILE_NAME_SIZE + 160];
  std::snprintf(text, sizeof text, "%s: %s", g->name, error.c_str());
  Report(g, text, kMessageError);
}

// The input frame (0-based, from the range start) that output frame n shows.
uint64_t InputFrameOf(const GFile *g, uint64_t n) {
  // At 25 input and 50 output frames per second, output frames 0 to 3 show input frames 0, 0, 1,
  // 1. A frame number times two 32-bit rate terms can exceed 64 bits, hence the 128-bit products.
  const unsigned __int128 num = static_cast<unsigned __int128>(n) * static_cast<uint32_t>(g->input_rate_numerator) *
                                static_cast<uint32_t>(g->output_rate_denominator);
  const unsigned __int128 den = static_cast<unsigned __int128>(static_cast<uint32_t>(g->input_rate_denominator)) *
                                static_cast<uint32_t>(g->output_rate_numerator);
  return static_cast<uint64_t>(num / den);
}

// The reverse of InputFrameOf, rounded down, used to number skipped frames: at 25 in and 50 out,
// input frame 3 gives output frame 6.
uint64_t OutputFrameOf(const GFile *g, uint64_t input) {
  const unsigned __int128 num = static_cast<unsigned __int128>(input) * static_cast<uint32_t>(g->output_rate_numerator) *
                                static_cast<uint32_t>(g->input_rate_denominator);
  const unsigned __int128 den = static_cast<unsigned __int128>(static_cast<uint32_t>(g->output_rate_denominator)) *
                                static_cast<uint32_t>(g->input_rate_numerator);
  return static_cast<uint64_t>(num / den);
}

// Has to follow each change of place_x or place_y, because Deliver finds its destination from the
// record's shifts and not from the reader's.
void PublishPlacement(GFile *g, const Reader &r) {
  g->copy_width = r.place_x.copy;
  g->copy_height = r.place_y.copy;
  g->left_shift = r.place_x.shift;
  g->top_shift = r.place_y.shift;
  g->right_margin = r.place_x.margin;
  g->bottom_margin = r.place_y.margin;
}

// Reads the source's next frame, following the input's palette.
bool ReadSource(GFile *g, Reader &r) {
  std::string error;
  if (!r.source->Next(r.frame, error)) {
    ReportReadError(g, error);
    return false;
  }
  // Counts what the source itself has handed out; input_frames_read also moves on for shared
  // frames, so the two can differ.
  ++r.source_frames;
  const FrameView &v = r.frame.view;
  g->current_bits = v.bits;
  g->frame_data_size = r.frame.data_size;
  // The first frame counts as a new palette even if it equals what source_palette already holds,
  // such as the zeros left by a reset.
  if (v.bits <= 8 && v.palette &&
      (r.source_frames == 1 || std::memcmp(g->source_palette, v.palette, kPaletteBytes) != 0)) {
    std::memcpy(g->source_palette, v.palette, kPaletteBytes);
    // Two flags are kept because they are cleared at different times: this one after an indexed
    // delivery, the other at the start of an Advance.
    r.source_palette_new = true;
    r.analysis_new_palette = true;
  }
  return true;
}

bool ReadOne(GFile *g, Reader &r) {
  if (!ReadSource(g, r)) return false;
  ++g->input_frames_read;
  return true;
}

// Shows the frame the analysis reader made for input frame `wanted`, when it kept one.
bool TakeShared(GFile *g, Reader &r, uint64_t wanted, const picture::PictureSettings &settings) {
  if (!r.shared.Take(wanted, settings, r.shown_shared)) return false;
  // The source does not move here, so source_frames falls behind until Advance makes up for it
  // with Skip.
  g->input_frames_read = static_cast<uint32_t>(wanted);
  g->current_bits = r.shown_shared.source_bits;
  g->frame_data_size = r.shown_shared.data_size;
  r.processed = r.shown_shared.view;
  r.visible = Rect{0, 0, r.processed.width, r.processed.height};
  if (g->type == GFILE_TYPE_LIST) {
    r.place_x = r.shown_shared.place_x;
    r.place_y = r.shown_shared.place_y;
    PublishPlacement(g, r);
  }
  return true;
}

bool ProcessFrame(GFile *g, Reader &r, const picture::PictureSettings &settings) {
  const FrameView &in = r.frame.view;
  const bool list = g->type == GFILE_TYPE_LIST;
  // A list's entries have scaled and filtered their frames already; each is placed as
  // it comes.
  const uint32_t width = list ? in.width : g->scaled_width, height = list ? in.height : g->scaled_height;
  // A list passes default settings, so the caller's filters are not applied to its entries a
  // second time.
  FrameView out = r.pipeline->Process(in, width, height, list ? picture::PictureSettings{} : settings);
  if (!out.top) {
    ReportReadError(g, "The frame cannot be converted.");
    return false;
  }
  if (list) {
    // List entries can differ in size, so the placement is worked out again for each; other types
    // keep the one they have.
    r.place_x = PlaceAxis(g->x_offset, static_cast<uint32_t>(g->canvas_width), out.width);
    r.place_y = PlaceAxis(g->y_offset, g->canvas_height, out.height);
    PublishPlacement(g, r);
  }
  Rect visible{r.place_x.source_start, r.place_y.source_start, r.place_x.copy, r.place_y.copy};
  if (visible.width && visible.height &&
      picture::Wants24BitConversion(r.args.conversion_24, !g->true_colour, out.bits, g->input_frames)) {
    out = r.pipeline->ConvertTo24(out, visible);
    // The converted picture holds just the visible part, so the rectangle now starts at its
    // corner.
    visible = Rect{0, 0, visible.width, visible.height};
  }
  r.processed = out;
  r.visible = visible;
  return true;
}

void ReportSkip(GFile *g, uint32_t skipped) {
  char text[64];
  // The skipped input frame is named by its output number, counted from 1: at 25 in and 50 out,
  // input frame 3 is shown as 7.
  std::snprintf(text, sizeof text, kSkippingFrame, static_cast<long>(OutputFrameOf(g, skipped) + 1));
  Report(g, text, skipped == 0 ? kMessageFirstProgress : kMessageProgress);
}

bool ComputePalette(GFile *g, Reader &r, const picture::PictureSettings &settings) {
  const OpenArguments &a = r.args;
  // The first input frame fills the whole palette. Later only the entries outside the computed
  // range are renewed: with first_index 10 and 236 entries, bytes 0 to 29 and 738 to 767 are
  // copied.
  if (g->input_frames_read == 1) {
    std::memcpy(g->palette, g->source_palette, kPaletteBytes);
  } else {
    const size_t low = 3 * size_t{std::min<uint32_t>(a.first_index, 256)};
    const size_t high = 3 * size_t{std::min<uint32_t>(a.first_index + a.entries, 256)};
    std::memcpy(g->palette, g->source_palette, low);
    std::memcpy(g->palette + high, g->source_palette + high, kPaletteBytes - high);
  }
  // Must follow the copies above, which would overwrite these colours.
  if (a.system_colours == 1) palette::WriteStaticColours(g->palette);
  g->palette_changed = 1;
  if (!r.analysis) {
    OpenArguments analysis;
    if (!a.palette_file.empty()) {
      analysis.name = a.palette_file;
      analysis.flags = 1;
      // With palette_file_defaults set, the palette file keeps the default arguments; otherwise it
      // takes on this record's rates and palette range.
      if (!g->palette_file_defaults) {
        std::copy(std::begin(a.input_rate), std::end(a.input_rate), analysis.input_rate);
        std::copy(std::begin(a.output_rate), std::end(a.output_rate), analysis.output_rate);
        analysis.frames_per_palette = a.frames_per_palette;
        analysis.first_index = a.first_index;
        analysis.entries = a.entries;
        analysis.system_colours = a.system_colours;
      }
      analysis.conversion_24 = 2;
      analysis.title = kAnalysisTitle;
    } else {
      analysis = a;
      // The range arguments count frames from 1 and first_index from 0, so a first_index of 10
      // with 5 input frames becomes the range 11 to 15.
      analysis.first_frame = r.first_index + 1;
      analysis.last_frame = r.first_index + g->input_frames;
      analysis.palette_file.clear();
    }
    analysis.callback = a.callback;
    r.analysis = OpenRecord(analysis);
    if (!r.analysis) {
      Report(g, kPaletteFileError, kMessageError);
      return false;
    }
    // Reading the same frames the same way, the analysis leaves them for delivery.
    if (a.palette_file.empty() && r.analysis->input_frames == g->input_frames &&
        r.analysis->output_frames == g->output_frames) {
      ReaderOf(r.analysis).share_to = &r.shared;
    }
  }
  Reader &ar = ReaderOf(r.analysis);
  // The palette starts at the frame just delivered: the analysis need not read it again.
  if (ar.share_to) {
    // Sharing runs both ways: the analysis fills r.shared through share_to, while this frame goes
    // into ar.shared, where its own TakeShared looks.
    ar.shared.Keep(g->input_frames_read, settings, r.processed, r.visible, r.place_x, r.place_y, g->current_bits,
                   g->frame_data_size);
  }
  if (a.alternation) {
    // Successive palettes switch between two ranges: first_index 0 and alternation 128 give starts
    // of 0, 128, 0, 128. The analysis reader is told as well, since its view reports the range
    // from there.
    r.current_first_index = a.first_index + (r.alternation_toggle ? a.alternation : 0);
    r.alternation_toggle = !r.alternation_toggle;
    ar.current_first_index = r.current_first_index;
    ar.entries_per_palette = r.entries_per_palette;
  }
  const uint32_t serves =
      GFileBestPalette(r.analysis, g->palette, r.output.data(), g->canvas_width, static_cast<int32_t>(g->canvas_height),
                       static_cast<int32_t>(g->output_pitch), -static_cast<int32_t>(g->left_shift),
                       -static_cast<int32_t>(g->top_shift), static_cast<int32_t>(g->right_margin),
                       static_cast<int32_t>(g->bottom_margin), settings.soften, settings.levels, settings.brightness,
                       settings.gamma, settings.threshold);
  // The analysis is kept open between palettes unless the result is 0 or at least 32768; should
  // another palette be needed after that, the record is opened anew.
  if (serves == 0 || serves >= 32768) {
    CloseRecord(r.analysis);
    r.analysis = nullptr;
  }
  // The current frame is one of those served. A result of 5 leaves 4, so four more deliveries
  // count down and the next one computes a palette.
  r.countdown = serves == 0 ? UINT32_MAX : serves - 1;
  return true;
}

bool DeliverIndexed(GFile *g, Reader &r, const picture::PictureSettings &settings, uint8_t *dest) {
  const OpenArguments &a = r.args;
  const ptrdiff_t pitch = g->output_pitch;
  picture::PaletteWindow window = picture::ClampWindow({r.current_first_index, r.entries_per_palette});
  bool changed = false;
  // No palette is searched for in this case: the source's own is taken over, and the record's is
  // rewritten only when a colour differs.
  if (a.palette_file.empty() && r.palette_mode == 0 && r.processed.bits <= 8 &&
      a.frames_per_palette >= kOnePalettePerInput) {
    uint8_t palette[kPaletteBytes];
    std::memcpy(palette, g->source_palette, kPaletteBytes);
    if (a.system_colours == 1) palette::WriteStaticColours(palette);
    if (std::memcmp(palette, g->palette, kPaletteBytes) != 0) {
      std::memcpy(g->palette, palette, kPaletteBytes);
      g->palette_changed = 1;
      changed = true;
    }
    // With the full range and no static colours, source indices already fit the palette, so the
    // rows are copied without a remap.
    if (a.system_colours != 1 && a.first_index == 0 && a.entries == 256) {
      for (uint32_t y = 0; y < r.visible.height; ++y) {
        std::memcpy(dest + y * pitch, r.processed.Row(r.visible.y + y) + r.visible.x, r.visible.width);
      }
      r.source_palette_new = false;
      return true;
    }
    window = picture::ClampWindow({a.first_index, a.entries});
  } else if (r.countdown == 0) {
    if (!ComputePalette(g, r, settings)) return false;
    window = picture::ClampWindow({r.current_first_index, r.entries_per_palette});
    changed = true;
  } else {
    --r.countdown;
  }
  if (r.processed.bits <= 8) {
    // The table links source colours to output colours, so a change in either palette makes it
    // stale.
    if (!r.remap_valid || changed || r.source_palette_new) {
      r.mapper.BuildRemap(g->source_palette, g->palette, window);
      r.remap_valid = true;
    }
    r.mapper.MapIndexed(r.processed, r.visible, dest, pitch);
  } else {
    if (changed) {
      // Cached matches belong to the old palette. The remap table does too, and clearing its flag
      // makes a later indexed frame rebuild it.
      r.mapper.ClearCache();
      r.remap_valid = false;
    }
    r.mapper.MapTrueColour(r.processed, r.visible, g->palette, window, dest, pitch);
  }
  // Cleared only after a delivery, so a palette change in a frame that was read but not shown
  // still counts at the next one.
  r.source_palette_new = false;
  return true;
}

}  // namespace

// Moves the record on by one output frame and leaves its picture in processed and visible. It
// returns false when the progress callback asks to stop or a frame cannot be had, and
// output_frames_delivered then stays as it was.
bool Advance(GFile *g, const picture::PictureSettings &settings, bool report) {
  Reader &r = ReaderOf(g);
  const uint64_t n = g->output_frames_delivered;
  if (report && r.args.callback) {
    char text[GFILE_TITLE_SIZE + 64];
    std::snprintf(text, sizeof text, kFrameProgress, g->title, static_cast<long>(r.range_start_output + n + 1),
                  static_cast<long>(r.range_start_output + g->output_frames));
    if (Report(g, text, kMessageProgress)) return false;
  }
  // After the end the last picture stays current and further calls succeed without reading.
  if (g->end_reached && r.processed.top) return true;
  r.analysis_new_palette = false;
  r.source->UseSettings(settings);
  // Positioning waits for the first request, and clearing the flag is how ResetRecord asks for it
  // again.
  if (!r.positioned) {
    if (!r.source->Position(r.first_index, [g](uint32_t skipped) { ReportSkip(g, skipped); })) {
      ReportReadError(g, "The input ends before the first frame of the range.");
      return false;
    }
    r.positioned = true;
  }
  // Counted from 1 like input_frames_read, and capped so that output running past the input
  // repeats its last frame.
  const uint64_t wanted = std::min<uint64_t>(InputFrameOf(g, n) + 1, g->input_frames);
  bool read = false;
  const bool needs_read = g->input_frames_read < wanted || g->input_frames_read == 0;
  if (needs_read && !TakeShared(g, r, wanted, settings)) {
    // After shared frames the source is behind the delivery.
    if (r.source_frames < g->input_frames_read) {
      // With 7 frames counted as read and 4 taken from the source, 3 are skipped and the next read
      // gives frame 8.
      if (!r.source->Skip(static_cast<uint32_t>(g->input_frames_read - r.source_frames))) {
        ReportReadError(g, "The input ends before the frame.");
        return false;
      }
      r.source_frames = g->input_frames_read;
    }
    // Frames dropped by a lower output rate are still read, so their palette changes are noted,
    // but only the last one read is processed.
    while (g->input_frames_read < wanted || g->input_frames_read == 0) {
      if (!ReadOne(g, r)) return false;
      read = true;
    }
  }
  if ((read || !r.processed.top) && !ProcessFrame(g, r, settings)) return false;
  // Repeated frames and those taken from the shared store are not stored again.
  if (read && r.share_to) {
    r.share_to->Keep(g->input_frames_read, settings, r.processed, r.visible, r.place_x, r.place_y, g->current_bits,
                     g->frame_data_size);
  }
  if (++g->output_frames_delivered >= g->output_frames) {
    g->output_frames_delivered = g->output_frames;
    g->end_reached = 1;
  }
  return true;
}

bool Deliver(GFile *g, const picture::PictureSettings &settings) {
  Reader &r = ReaderOf(g);
  if (!Advance(g, settings, true)) return false;
  if (r.output.empty()) {
    // Allocated on the first delivery, so a record driven only through Advance has no buffer. The
    // height is rounded up to a multiple of four rows, 241 becoming 244.
    r.output.assign(size_t{(g->canvas_height + 3u) & ~3u} * g->output_pitch, 0);
    g->output_buffer = r.output.data();
  } else if (g->type == GFILE_TYPE_LIST) {
    // Entries may differ in size: what an earlier one covered is canvas again.
    std::fill(r.output.begin(), r.output.end(), uint8_t{0});
  }
  const size_t pixel_bytes = g->true_colour ? 4 : 1;
  // top_shift counts rows and left_shift pixels: with a pitch of 1280, shifts of 2 and 3 and
  // 4-byte pixels, the picture starts at byte 2572.
  uint8_t *dest = r.output.data() + size_t{g->top_shift} * g->output_pitch + g->left_shift * pixel_bytes;
  if (g->true_colour) {
    picture::WriteTrueColour(r.processed, r.visible, dest, g->output_pitch, g->keep_fourth_byte != 0,
                             r.pipeline->Simd());
    return true;
  }
  return DeliverIndexed(g, r, settings, dest);
}

void ResetRecord(GFile *g) {
  Reader &r = ReaderOf(g);
  g->input_frames_read = 0;
  g->output_frames_delivered = 0;
  g->end_reached = 0;
  r.positioned = false;
  r.countdown = 0;
  // An empty view makes the next Advance process a frame instead of showing the old one again.
  r.processed = FrameView{};
  std::memset(g->palette, 0, kPaletteBytes);
  std::memset(g->source_palette, 0, kPaletteBytes);
  std::fill(r.output.begin(), r.output.end(), uint8_t{0});
  r.source->Rewind();
  r.source_frames = 0;
  r.shared.Clear();
  // The analysis may stand well ahead in the input; closing it makes the next palette search start
  // in step with delivery.
  CloseRecord(r.analysis);
  r.analysis = nullptr;
  r.alternation_toggle = false;
  r.current_first_index = r.args.first_index;
  r.remap_valid = false;
  r.mapper.ClearCache();
  r.pending_for_analysis = false;
}

}  // namespace orv::gfile
