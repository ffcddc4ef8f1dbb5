// The graphics output writer's record: choosing the output by the name's extension,
// handing each call to the writer of that output, and closing.
#include <strings.h>

#include <cstring>

#include "orvutil/output/ogfile_state.h"
#include "orvutil/output/ogfile_texts.h"

namespace orv::output {
namespace {

// The record and, after it in the same block, the state the C record cannot hold.
struct Block {
  // Must stay the first member: callers hold an OGFile pointer, and StateOf casts that same
  // address back to the Block.
  OGFile record;
  OGFileState *state;
};

struct StillKindName {
  const char *extension;
  uint32_t type;
};
constexpr StillKindName kStillKinds[] = {{".bmp", OGFILE_BMP}, {".jpg", OGFILE_JPEG}, {".png", OGFILE_PNG},
                                         {".tga", OGFILE_TGA}, {".tif", OGFILE_TIF},  {".pcx", OGFILE_PCX},
                                         {".gif", OGFILE_GIF}};

bool IsExtension(const char *extension, const char *wanted) {
  // Case is ignored, so ".BMP" matches ".bmp"; a null extension matches nothing.
  return extension && ::strcasecmp(extension, wanted) == 0;
}

void Free(OGFile *file) {
  if (!file) return;
  // The state was made with new, so it needs a real delete, while the block is raw memory. The
  // pointer has to be taken out before the memset wipes it. Deleting the state also destroys an
  // AVI writer it still holds.
  std::unique_ptr<OGFileState> owned(StateOf(file));  // the block's since creation
  std::memset(file, 0, sizeof(Block));
  orvfree(file);
}

// Which output the name asks for and at what depth; false for anything unsupported.
bool ChooseOutput(OGFile &file, const char *extension) {
  // Taken before the loop can change output_bits, so it keeps describing the source frames.
  const bool indexed = file.output_bits == 8;
  // A name without an extension becomes a FLIC, which takes indexed frames only.
  if (!extension || IsExtension(extension, ".flc") || IsExtension(extension, ".fli")) {
    file.output_type = OGFILE_FLIC;
    return indexed;
  }
  if (IsExtension(extension, ".avi")) {
    file.output_type = OGFILE_AVI;
    return true;
  }
  for (const StillKindName &kind : kStillKinds) {
    if (!IsExtension(extension, kind.extension)) continue;
    file.output_type = kind.type;
    // true_colour is left as it was, so an indexed source still counts as indexed although the
    // output has 24 bits.
    if (kind.type == OGFILE_TGA) file.output_bits = 24;
    // Indexed frames suit every still format; true-colour frames are refused for PCX and GIF.
    return indexed || (kind.type != OGFILE_PCX && kind.type != OGFILE_GIF);
  }
  return false;
}

}  // namespace

// Valid only for records made by CreateOutput, which allocates the whole Block.
OGFileState *StateOf(OGFile *file) { return reinterpret_cast<Block *>(file)->state; }

void Report(const OGFile &file, const char *text) {
  if (file.callback) file.callback(text, kMessageError);
}

// The overwrite flag skips the question. A refusal reaches the callback as a null text with
// kMessageDeclined, so the callback must not assume that a text is present.
bool MayWrite(const OGFile &file, const char *name, uint32_t flags) {
  if (flags & OGFILE_OVERWRITE) return true;
  if (overwrite(name, (flags & OGFILE_ASK_WITH_DIALOG) ? 1 : 0)) return true;
  if (file.callback) file.callback(nullptr, kMessageDeclined);
  return false;
}

// Returns a complete record or null, with everything allocated on the way released again. The
// function is noexcept, so an exception that got out would end the program; that is why both the
// state's allocation and the format's create call sit in try blocks.
OGFile *CreateOutput(const char *name, uint32_t frame_count, uint32_t rate_numerator, uint32_t rate_denominator,
                     uint32_t width, uint32_t height, uint32_t source_pitch, ORVMessageFn callback, uint32_t flags,
                     uint32_t colour, const OutputChoices &choices) noexcept {
  auto *file = static_cast<OGFile *>(orvmalloc(static_cast<int32_t>(sizeof(Block))));
  if (!file) return nullptr;
  std::memset(file, 0, sizeof(Block));
  try {
    // From here the block's plain pointer owns the state, and Free must be used to let go of both.
    // If the allocation throws, there is no state yet, so the handler frees just the block.
    reinterpret_cast<Block *>(file)->state = std::make_unique<OGFileState>().release();
  } catch (...) {
    orvfree(file);
    return nullptr;
  }
  OGFileState &state = *StateOf(file);
  state.choices = choices;
  file->callback = callback;
  file->frame_count = frame_count;
  file->rate_numerator = rate_numerator;
  file->rate_denominator = rate_denominator;
  file->width = width;
  file->height = height;
  file->source_pitch = source_pitch;
  file->output_bits = (colour & kColourIndexedMask) ? 8 : 24;
  // Records the form of the incoming frames: 32-bit words if true, palette indexes if false.
  file->true_colour = file->output_bits == 24;

  const char *extension = name ? HasExtension(name) : nullptr;
  // The tests run in this order so that ChooseOutput sees only a non-empty name. With the dialog
  // flag set, the failure shows only as the null result.
  if (!name || !*name || !ChooseOutput(*file, extension)) {
    if (!(flags & OGFILE_ASK_WITH_DIALOG)) Report(*file, kUnsupportedOutput);
    Free(file);
    return nullptr;
  }
  bool created = false;
  try {
    if (file->output_type == OGFILE_FLIC)
      created = CreateFlic(*file, state, name, flags);
    else if (file->output_type == OGFILE_AVI)
      created = CreateAvi(*file, state, name, flags);
    else
      created = CreateStills(*file, state, name, extension, flags);
  } catch (...) {
    // Any exception is reported with this one text; created is still false, so the record is freed
    // below.
    Report(*file, kOutOfMemory);
  }
  if (!created) {
    Free(file);
    return nullptr;
  }
  return file;
}

// The pitch is compared with the width in pixels. Padded rows pass, such as a pitch of 328 for a
// width of 320; a pitch of 319 fails.
bool SizesFit(uint32_t width, uint32_t height, uint32_t source_pitch) {
  return width != 0 && height != 0 && source_pitch >= width;
}

}  // namespace orv::output

using namespace orv::output;

extern "C" ORV_API OGFile *OGFileCreate(void *window, const char *name, uint32_t frame_count, uint32_t rate_numerator,
                                        uint32_t rate_denominator, uint32_t width, uint32_t height,
                                        uint32_t source_pitch, ORVMessageFn callback, uint32_t flags,
                                        uint32_t colour) noexcept {
  (void)window;  // no compression dialog here: uncompressed AVI frames
  return CreateOutput(name, frame_count, rate_numerator, rate_denominator, width, height, source_pitch, callback,
                      flags, colour, OutputChoices{});
}

extern "C" ORV_API void OGFilePut(OGFile *file, const void *pixels, const uint8_t *palette) noexcept {
  // The palette is required only for indexed frames. There is no return value, so the caller
  // learns of a bad call or a failed write from write_error.
  if (!file || !pixels || (!file->true_colour && !palette)) {
    if (file) file->write_error = 1;
    return;
  }
  OGFileState &state = *StateOf(file);
  try {
    if (file->output_type == OGFILE_FLIC)
      PutFlic(*file, state, static_cast<const uint8_t *>(pixels), palette);
    else if (file->output_type == OGFILE_AVI)
      PutAvi(*file, state, pixels, palette);
    else
      PutStill(*file, state, static_cast<const uint8_t *>(pixels), palette);
  } catch (...) {
    // Exceptions must not leave a noexcept C function, so they become the same error flag.
    file->write_error = 1;
  }
}

// Call this before OGFilePutSound, since it opens the sound stream. Outputs other than AVI have no
// sound and answer 0.
extern "C" ORV_API uint32_t OGFilePutSoundAmount(OGFile *file, uint32_t samples_per_second, uint32_t bits,
                                                 uint32_t channels) noexcept {
  if (!file || file->output_type != OGFILE_AVI) return 0;
  return AviSoundAmount(*file, *StateOf(file), samples_per_second, bits, channels);
}

extern "C" ORV_API void OGFilePutSound(OGFile *file, const void *data, uint32_t bytes) noexcept {
  if (!file || file->output_type != OGFILE_AVI) return;
  PutAviSound(*file, *StateOf(file), data, bytes);
}

// The size must be fetched before Free, which wipes the record and deletes the state. FLIC and AVI
// files are finished here and report their size on closing; stills return the count kept in the
// record. The pointer is invalid afterwards.
extern "C" ORV_API uint32_t OGFileClose(OGFile *file) noexcept {
  if (!file) return 0;
  uint32_t size = 0;
  if (file->output_type == OGFILE_FLIC) {
    size = ORVOFlicClose(file->flic);
  } else if (file->output_type == OGFILE_AVI) {
    size = CloseAvi(*file, *StateOf(file));
  } else {
    size = file->bytes_written;
  }
  Free(file);
  return size;
}
