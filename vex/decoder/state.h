// The decoder's private state behind a Vex handle.
#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "vex/decoder/constants.h"
#include "vex/decoder/memory.h"
#include "vex/decoder/source.h"
#include "vex/decoder/stream.h"
#include "vex/decoder/target.h"
#include "vex/decoder/tracks.h"
#include "vex/decoder/trees.h"

namespace vexor {

struct Rect {
  int32_t x = 0, y = 0, w = 0, h = 0;
};

// The changed-rectangle iteration of one decoded frame.
struct RectIteration {
  bool armed = false;
  uint32_t group = 0;          // next map group the scanner looks at
  uint32_t strip_block = 0;    // next block of the current run of changed groups
  uint32_t strip_end = 0;      // end of that run
  bool have_lookahead = false;
  Rect lookahead;
  bool scanner_done = false;
  // Rectangles held back in case the next one continues them (one more while a
  // fifth is being handed out).
  std::array<Rect, 5> pending{};
  uint32_t pending_count = 0;
  void PushPending(const Rect &r) { pending[pending_count++] = r; }
  Rect PopPending() {
    Rect r = pending[0];
    for (uint32_t i = 1; i < pending_count; ++i) pending[i - 1] = pending[i];
    --pending_count;
    return r;
  }
};

struct Stats {
  uint64_t open_nanos = 0;
  uint64_t first_frame_nanos = 0;
  bool first_frame_seen = false;
  uint32_t frames_decoded = 0;
  uint32_t frames_skipped = 0;
  uint64_t video_nanos = 0;
  uint64_t audio_nanos = 0;
  uint64_t blit_nanos = 0;
  uint64_t blit_start = 0;
  bool blit_running = false;
  uint64_t frame_start = 0;
  bool frame_timed = false;
  std::array<uint32_t, 2> slowest_ms{1000, 1000};
  std::array<uint32_t, 2> slowest_frame{0, 0};
  bool slowest_measured = false;
  uint32_t average_frame_size = 0;
};

struct DecoderState {
  ~DecoderState() { CloseTracks(*this); }
  Vex *vex = nullptr;
  bool owns_handle = false;
  bool debug = false;
  MemoryUse memory;
  Source source;
  Stream stream{source, &memory};

  uint32_t records = 0;          // frame records, the ring frame included
  uint64_t data_start = 0;       // offset of record 0
  Block tables;                  // type bytes, then sizes
  const uint8_t *types = nullptr;
  uint32_t SizeOf(uint32_t record) const;
  uint64_t record_offset = 0;    // offset of the loaded record from record 0

  TreeSet trees;
  uint32_t frame_time = 0;       // in force
  uint32_t file_frame_time = 0;
  bool vxr4 = false;

  // The loaded record.
  const uint8_t *record = nullptr;
  const uint8_t *video = nullptr;
  uint32_t video_size = 0;
  std::array<Chunk, kTrackCount> chunks{};  // audio chunks of the loaded record
  bool record_damaged = false;
  bool palette_differs = false;  // the record's palette chunk changed the palette
  int64_t last_palette_frame = -1;

  // Pacing without tracks.
  bool wait_started = false;
  bool shown_this_record = false;
  uint64_t next_show = 0;        // 10-us ticks

  Target target;
  RectIteration rects;
  bool remap_in_force = false;
  std::array<uint8_t, 256> color_map{};

  // The back end of every track: given at the open, the program's default, or
  // the movie's own clock back end.
  SoundBackEnd *sound_back_end = nullptr;
  std::unique_ptr<SoundBackEnd> own_sound_back_end;
  TrackSet sound;

  Stats stats;
};

// The decoder's clock in 10-microsecond ticks (milliseconds times 100).
uint64_t ClockTicks();

// The track a VexGetTrackData call asks for: a track number 0..6, or the lowest of
// the open-flag track bits; -1 for none.
int RequestedTrack(uint32_t track);

// Loads and parses the record at the current frame number.
bool LoadCurrent(DecoderState &p);
// Moves to frame n: at frame 0 the palette returns to black and, unless the movie is
// only looping (reset_sound false), the tracks start again.
void SeekFrame(DecoderState &p, uint32_t frame, bool reset_sound = true);
// Applies a palette chunk's codes to the palette (whole codes within the chunk).
bool ApplyPaletteChunk(const uint8_t *codes, uint32_t size, uint8_t *palette);
// Decodes the loaded record's video into the target. False when the data ran out.
bool DecodeVideo(DecoderState &p);
void DebugLine(const DecoderState &p, const char *text);

}  // namespace vexor

namespace vexor {
// Opens a movie; image_size bounds a memory image (SIZE_MAX when unknown). Its
// tracks play through sound (null: the default, see SoundBackEnd).
Vex *OpenMovie(const char *name, uint32_t flags, int32_t extra, size_t image_size, SoundBackEnd *sound = nullptr);
}  // namespace vexor

// The handle's private part is the decoder state.
struct VexPrivate : vexor::DecoderState {};
