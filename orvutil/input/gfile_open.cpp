// Opening a graphics input: the kind, the range, the rates, the scaled size and the
// canvas placement.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <new>

#include "orvutil/input/gfile_detect.h"
#include "orvutil/input/gfile_reader.h"
#include "orvutil/input/gfile_texts.h"
#include "orvutil/input/list_lines.h"
#include "orvutil/picture/deinterlace.h"

namespace orv::gfile {
namespace {

using picture::kMaxPictureSide;

// Longer names than the record holds are read; the record keeps them cut.
constexpr size_t kMaxNameLength = 4096;

// 5 becomes 8, while 8 stays 8.
uint32_t RoundUp4(uint32_t v) { return (v + 3u) & ~3u; }

// One side of the scaled size from its argument; -1 (keep the aspect) is left to the
// caller and comes back as 0.
uint64_t ScaledSide(int32_t argument, uint32_t source) {
  if (argument > 0) return static_cast<uint64_t>(argument);
  if (argument == 0) return source;
  if (argument == -1) return 0;
  // From -2 down to -1000 the argument is a whole factor: -3 turns 320 into 960.
  if (argument >= -1000) return uint64_t{source} * static_cast<uint64_t>(-static_cast<int64_t>(argument));
  // Below -1000 the excess counts thousandths: -1500 means 500/1000, so 640 becomes 320.
  return uint64_t{source} * static_cast<uint64_t>(-1000 - static_cast<int64_t>(argument)) / 1000;
}

void Reduce(int32_t &numerator, int32_t &denominator) {
  uint32_t a = static_cast<uint32_t>(numerator), b = static_cast<uint32_t>(denominator);
  GCDNums(&a, &b);
  numerator = static_cast<int32_t>(a);
  denominator = static_cast<int32_t>(b);
}

// Longer text is cut to leave room for the terminator. A size of 0 is not allowed, because size -
// 1 would wrap around.
void CopyText(char *to, size_t size, const std::string &text) {
  const size_t n = std::min(text.size(), size - 1);
  std::memcpy(to, text.data(), n);
  to[n] = '\0';
}

// The halving flags are left out here; EntryArguments adds them again for the entries of a list.
uint32_t EffectiveFlags(uint32_t flags) {
  uint32_t effective = flags & (GFILE_COLOUR_MODE_MASK | GFILE_QUICKTIME_FIRST | GFILE_FIELD_1 | GFILE_FIELD_2 |
                                GFILE_BLEND_FIELDS);
  // The tent kernel wins when both are asked for, the same order in which OpenRecord picks
  // g->kernel.
  if (flags & GFILE_TENT_KERNEL) {
    effective |= GFILE_TENT_KERNEL;
  } else if (flags & GFILE_BOX_KERNEL) {
    effective |= GFILE_BOX_KERNEL;
  }
  return effective;
}

void ReportOpenError(const OpenArguments &args) {
  if (!args.callback) return;
  // Built as a string, so a long name is shown whole and percent signs in it are not taken as
  // formats. kErrorOpening must contain %s, or replace throws.
  const std::string text = std::string(kErrorOpening).replace(std::string(kErrorOpening).find("%s"), 2, args.name);
  args.callback(text.c_str(), kMessageError);
}

// Size, canvas, placement, rates and range from the input's facts. False when a size
// is beyond what the kit handles.
bool Lay(GFile *g, Reader &r, const SourceFacts &facts, bool is_list) {
  const OpenArguments &a = r.args;
  g->source_width = facts.width;
  g->source_height = facts.height;
  g->source_bits = facts.bits;
  g->total_frames = facts.frames;

  // Range.
  uint32_t first = a.first_frame ? a.first_frame : 1;
  uint32_t last = a.last_frame ? a.last_frame : kNoLastFrame;
  // A request outside the input still leaves one frame. Of 100 frames, a first of 150 becomes 100,
  // and a last of 10 after a first of 20 becomes 20.
  first = std::min(first, facts.frames);
  last = std::max(std::min(last, facts.frames), first);
  g->input_frames = last - first + 1;
  r.first_index = first - 1;

  // Scaled size.
  const int32_t want_w = is_list ? 0 : a.width, want_h = is_list ? 0 : a.height;
  uint64_t w = ScaledSide(want_w, facts.width), h = ScaledSide(want_h, facts.height);
  if (want_w == -1 && want_h == -1) {
    w = facts.width;
    h = facts.height;
  } else if (want_w == -1) {
    // For a 640 x 480 source and h of 240, w becomes 320. Halving comes later, so the aspect is
    // worked out from the unhalved side.
    w = uint64_t{facts.width} * h / facts.height;
  } else if (want_h == -1) {
    h = uint64_t{facts.height} * w / facts.width;
  }
  // A list's entries have done its halving.
  if ((a.flags & GFILE_HALF_HEIGHT) && !is_list) h /= 2;
  if ((a.flags & GFILE_HALF_WIDTH) && !is_list) w /= 2;
  // Halving or a small factor can bring a side down to 0: a side of 1 halved is 0.
  w = std::max<uint64_t>(w, 1);
  h = std::max<uint64_t>(h, 1);
  const uint64_t canvas_w = a.canvas_width > 0 ? static_cast<uint64_t>(a.canvas_width) : w;
  const uint64_t canvas_h = a.canvas_height > 0 ? static_cast<uint64_t>(a.canvas_height) : h;
  // Compared in 64 bits, before the casts below could cut an oversized value down to one that
  // looks valid.
  if (w > kMaxPictureSide || h > kMaxPictureSide || canvas_w > kMaxPictureSide || canvas_h > kMaxPictureSide) {
    return false;
  }
  g->scaled_width = static_cast<uint32_t>(w);
  g->scaled_height = static_cast<uint32_t>(h);
  g->requested_width = is_list ? 0 : a.width;
  g->requested_height = is_list ? 0 : a.height;
  g->canvas_width = static_cast<int32_t>(canvas_w);
  g->canvas_height = static_cast<uint32_t>(canvas_h);
  // Depends on true_colour, which OpenRecord sets before it calls Lay. A canvas width of 5 gives 8
  // bytes per row with a palette and 32 in true colour.
  g->output_pitch = RoundUp4(g->canvas_width) * (g->true_colour ? 4 : 1);
  g->x_offset = a.x;
  g->y_offset = a.y;
  r.place_x = PlaceAxis(a.x, g->canvas_width, g->scaled_width);
  r.place_y = PlaceAxis(a.y, g->canvas_height, g->scaled_height);
  g->copy_width = r.place_x.copy;
  g->copy_height = r.place_y.copy;
  g->left_shift = r.place_x.shift;
  g->top_shift = r.place_y.shift;
  g->right_margin = r.place_x.margin;
  g->bottom_margin = r.place_y.margin;
  // Scaling can mix colours that the source palette does not hold, so a resized picture is put out
  // in 32 bits.
  g->output_bits = (w != facts.width || h != facts.height) ? 32 : facts.bits;

  // Rates.
  g->file_rate_numerator = static_cast<int32_t>(facts.rate_numerator);
  g->file_rate_denominator = static_cast<int32_t>(facts.rate_denominator);
  Reduce(g->file_rate_numerator, g->file_rate_denominator);
  // A rate counts as given when both of its parts are positive. A list takes none, as its entries
  // have already been opened with these rates.
  const bool input_given = !is_list && a.input_rate[0] > 0 && a.input_rate[1] > 0;
  const bool output_given = !is_list && a.output_rate[0] > 0 && a.output_rate[1] > 0;
  g->input_rate_numerator = input_given ? a.input_rate[0] : g->file_rate_numerator;
  g->input_rate_denominator = input_given ? a.input_rate[1] : g->file_rate_denominator;
  g->output_rate_numerator = output_given ? a.output_rate[0] : g->input_rate_numerator;
  g->output_rate_denominator = output_given ? a.output_rate[1] : g->input_rate_denominator;
  Reduce(g->input_rate_numerator, g->input_rate_denominator);
  Reduce(g->output_rate_numerator, g->output_rate_denominator);
  // 25/1 gives -4000, which is 40 milliseconds in negated hundredths, the form RateFromWord also
  // reads.
  g->frame_time = -static_cast<int32_t>(int64_t{100000} * g->output_rate_denominator / g->output_rate_numerator);
  // The frame count is multiplied by the output rate over the input rate, kept as one fraction so
  // that it is rounded once. The product of three factors can pass 64 bits.
  const unsigned __int128 per_input = static_cast<unsigned __int128>(g->output_rate_numerator) *
                                      static_cast<uint32_t>(g->input_rate_denominator);
  const unsigned __int128 per_output = static_cast<unsigned __int128>(g->input_rate_numerator) *
                                       static_cast<uint32_t>(g->output_rate_denominator);
  // 100 frames from 25/1 to 30/1 give 100 * 30 / 25 = 120. Fractions are dropped, and the clamp
  // below keeps at least one frame.
  const unsigned __int128 frames = g->input_frames * per_input / per_output;
  g->output_frames = static_cast<uint32_t>(std::clamp<unsigned __int128>(frames, 1, UINT32_MAX));
  // The same ratio moves the start of the range: index 50 becomes 60 when 25/1 turns into 30/1.
  r.range_start_output = static_cast<uint64_t>(r.first_index * per_input / per_output);
  return true;
}

}  // namespace

// The canvas is a window that begins at offset in the picture. For a canvas of 100 and a picture
// of 50, offset -10 gives shift 10, copy 50 and margin 40; offset 20 gives source_start 20, copy
// 30 and margin 70. Shift, copy and margin add up to the canvas.
AxisPlacement PlaceAxis(int32_t offset, uint32_t canvas, uint32_t picture) {
  AxisPlacement p;
  const int64_t o = offset, c = canvas, pic = picture;
  p.shift = static_cast<uint32_t>(std::clamp<int64_t>(-o, 0, c));
  // When the window ends before the picture begins, shift already fills the canvas and nothing is
  // copied.
  if (o + c > 0) {
    const int64_t begin = std::max<int64_t>(o, 0), end = std::min<int64_t>(o + c, pic);
    if (end > begin) {
      p.source_start = static_cast<uint32_t>(begin);
      p.copy = static_cast<uint32_t>(end - begin);
    }
  }
  p.margin = static_cast<uint32_t>(c - p.shift - p.copy);
  return p;
}

Reader &ReaderOf(GFile *file) { return *static_cast<Reader *>(file->reader); }

// True when a callback is set and it returns something other than 0.
bool Report(const GFile *file, const char *text, int32_t kind) {
  const Reader &r = *static_cast<const Reader *>(file->reader);
  return r.args.callback && r.args.callback(text, kind) != 0;
}

// Accepts null, and also records that OpenRecord has built halfway. The pointer is dead
// afterwards, so a caller that keeps it has to clear it.
void CloseRecord(GFile *file) {
  if (!file) return;
  std::unique_ptr<Reader> owned(static_cast<Reader *>(file->reader));  // released by OpenRecord
  // The reader goes before the record that points to it. Destroying a list's source closes its
  // open entry through this same function.
  owned.reset();
  std::memset(file, 0, sizeof *file);
  orvfree(file);
}

GFile *OpenRecord(const OpenArguments &args) {
  if (args.name.empty() || args.name.size() >= kMaxNameLength) {
    ReportOpenError(args);
    return nullptr;
  }
  auto *g = static_cast<GFile *>(orvmalloc(sizeof(GFile)));
  if (!g) return nullptr;
  std::memset(g, 0, sizeof *g);
  auto owned = std::make_unique<Reader>();
  Reader &r = *owned;
  // Attached before anything can fail, so that the error paths below can hand the record to
  // CloseRecord.
  g->reader = owned.release();
  r.args = args;

  const uint32_t colour_mode = args.flags & GFILE_COLOUR_MODE_MASK;
  g->true_colour = colour_mode == 0;
  // Mode 0 is true colour; the modes from 1 upwards become palette modes from 0.
  r.palette_mode = colour_mode ? colour_mode - 1 : 0;
  g->keep_fourth_byte = (args.flags & GFILE_QUICKTIME_FIRST) ? 1 : 0;
  g->flags = EffectiveFlags(args.flags);
  // These numbers are cast to picture::Kernel further down and have to agree with it.
  g->kernel = (args.flags & GFILE_TENT_KERNEL) ? 1 : (args.flags & GFILE_BOX_KERNEL) ? 2 : 0;
  r.deinterlace = args.flags & (GFILE_FIELD_1 | GFILE_FIELD_2 | GFILE_BLEND_FIELDS);
  if (r.args.entries == 0 || r.args.entries > 256) r.args.entries = 256;
  if (r.args.frames_per_palette == 0) r.args.frames_per_palette = kFramesPerPaletteDefault;
  // Needs the corrected entries from above. With 256 entries alternation is held to 128, which
  // leaves 128 for each palette.
  r.args.alternation = std::min(r.args.alternation, (r.args.entries + 1) / 2);
  r.entries_per_palette = r.args.entries - r.args.alternation;
  r.current_first_index = r.args.first_index;
  CopyText(g->palette_file, sizeof g->palette_file, args.palette_file);
  CopyText(g->title, sizeof g->title, args.title.empty() ? std::string(kDefaultTitle) : args.title);
  r.args.title = g->title;

  SourceFacts facts;
  bool is_list = false;
  // A mark in the name makes it a sequence even when IsListName says no.
  if (input::IsListName(args.name) || args.name.find('?') != std::string::npos) {
    ListOpen list;
    if (!OpenList(r.args, g->flags, list)) {
      CloseRecord(g);
      return nullptr;
    }
    r.source = std::move(list.source);
    facts = list.facts;
    g->file_size = list.file_size;
    is_list = true;
    // The entries receive the field flags through g->flags and deinterlace their own frames; doing
    // it here too would process them twice.
    r.deinterlace = 0;
  } else {
    Detection detected = DetectInput(args.name, (args.flags & GFILE_QUICKTIME_FIRST) != 0);
    if (detected.failed) {
      ReportOpenError(args);
      CloseRecord(g);
      return nullptr;
    }
    r.source = std::move(detected.opened.source);
    facts = detected.opened.facts;
    // With an error code file_size does not throw; an input whose size cannot be found gets 0.
    std::error_code failed;
    const uint64_t size = std::filesystem::file_size(facts.name, failed);
    g->file_size = failed ? 0 : static_cast<uint32_t>(std::min<uint64_t>(size, UINT32_MAX));
  }
  CopyText(g->name, sizeof g->name, facts.name);
  CopyText(g->kind_name, sizeof g->kind_name, facts.kind_name);
  g->type = facts.type;
  g->has_sound = facts.has_sound ? 1 : 0;
  if (!Lay(g, r, facts, is_list)) {
    ReportOpenError(args);
    CloseRecord(g);
    return nullptr;
  }
  picture::PipelineOptions options;
  options.kernel = static_cast<picture::Kernel>(g->kernel);
  // For a list the mode comes from the 0 set above, so this has to follow the choice of input.
  options.deinterlace_mode = picture::DeinterlaceModeFromFlags(r.deinterlace);
  r.pipeline = std::make_unique<picture::PicturePipeline>(options);
  return g;
}

}  // namespace orv::gfile
