// The exported graphics input family: the C edge over the reader's steps.
#include <cstring>

#include "orvutil.h"
#include "orvutil/input/gfile_reader.h"

using orv::gfile::OpenArguments;

// The C entry points through which a graphics input is opened, read, rewound and closed. GFileOpen
// packs its parameters into OpenArguments for OpenRecord; each GFileGet then asks Deliver for the
// next output frame, and GFileReset puts the record back to its start. Exceptions must not cross
// into C, so opening and reading turn them into a null or zero result. GFileGet and GFileReset do
// nothing for a record that is null or has no reader.
extern "C" ORV_API GFile *GFileOpen(const char *name, uint32_t flags, int32_t input_rate_numerator,
                                    int32_t input_rate_denominator, int32_t output_rate_numerator,
                                    int32_t output_rate_denominator, int32_t width, int32_t height, int32_t x,
                                    int32_t y, int32_t canvas_width, int32_t canvas_height, uint32_t first_frame,
                                    uint32_t last_frame, uint32_t frames_per_palette, uint32_t first_index,
                                    uint32_t palette_entries, uint32_t alternation, uint32_t system_colours,
                                    uint32_t conversion_24, const char *palette_file, const char *title,
                                    ORVMessageFn callback) noexcept {
  try {
    OpenArguments a;
    // A std::string cannot be built from a null pointer, so a null name becomes an empty one.
    a.name = name ? name : "";
    a.flags = flags;
    a.input_rate[0] = input_rate_numerator;
    a.input_rate[1] = input_rate_denominator;
    a.output_rate[0] = output_rate_numerator;
    a.output_rate[1] = output_rate_denominator;
    a.width = width;
    a.height = height;
    a.x = x;
    a.y = y;
    a.canvas_width = canvas_width;
    a.canvas_height = canvas_height;
    a.first_frame = first_frame;
    a.last_frame = last_frame;
    a.frames_per_palette = frames_per_palette;
    a.first_index = first_index;
    a.entries = palette_entries;
    a.alternation = alternation;
    a.system_colours = system_colours;
    a.conversion_24 = conversion_24;
    // An empty name, or one of GFILE_NAME_SIZE characters or more, leaves palette_file empty, just
    // as a null pointer does.
    if (palette_file && palette_file[0] && std::strlen(palette_file) < GFILE_NAME_SIZE) a.palette_file = palette_file;
    if (title) a.title = title;
    a.callback = callback;
    return orv::gfile::OpenRecord(a);
  } catch (...) {
    // Out of memory on the way: nothing is left open.
    return nullptr;
  }
}

extern "C" ORV_API uint8_t GFileGet(GFile *file, uint32_t soften, uint32_t levels, uint32_t brightness, float gamma,
                                    uint32_t threshold) noexcept {
  if (!file || !file->reader) return 0;
  try {
    // The settings come with each call, but an input frame that is merely shown again keeps the
    // ones it was processed with.
    return orv::gfile::Deliver(file, orv::picture::PictureSettings{soften, levels, brightness, gamma, threshold}) ? 1
                                                                                                                 : 0;
  } catch (...) {
    orv::gfile::Report(file, "Out of memory", 2);
    return 0;
  }
}

extern "C" ORV_API void GFileReset(GFile *file) noexcept {
  if (file && file->reader) orv::gfile::ResetRecord(file);
}

extern "C" ORV_API void GFileClose(GFile *file) noexcept { orv::gfile::CloseRecord(file); }
