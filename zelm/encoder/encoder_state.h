// The encoder behind a ZelmMakeHandle. The handle the caller sees is the first part of
// one block that also holds this state, the frame index, the statistics, the window's
// planes, the reference and reconstruction planes and the track states (see make.cpp).
#pragma once

#include <array>
#include <atomic>
#include <cstdint>

#include "orvutil.h"
#include "zelm/encoder/audio_track.h"
#include "zelm/encoder/bit_sink.h"
#include "zelm/encoder/block_record.h"
#include "zelm/encoder/cost_model.h"
#include "zelm/encoder/frame_budget.h"
#include "zelm/encoder/plane_analysis.h"
#include "zelm/encoder/orv_allocator.h"
#include "zelm/encoder/plane_writer.h"
#include "zelm/format/container.h"
#include "zelmmake.h"

namespace zelm::encoder {

// Planes of a frame in the order the writer codes them.
enum PlaneId : uint32_t { kPlaneY, kPlaneCr, kPlaneCb, kPlaneAlpha, kPlaneCount };

inline constexpr uint32_t kMinBatch = 2;
inline constexpr uint32_t kMaxBatch = 64;

// Flushing: after this many more bytes or this much time, the writer rewrites the
// header and index so that the file stays playable while it grows.
inline constexpr uint32_t kFlushEveryBytes = 200000;
inline constexpr uint32_t kFlushEveryMillis = 60000;
// How long a flush waits for the writer before it gives up.
inline constexpr uint32_t kFlushPatienceMillis = 250;
inline constexpr int32_t kFileBufferBytes = 0x20000;

// The widest plane whose rows of raw colours still fit one chunk's 15-bit count.
inline constexpr uint32_t kMaxCodableWidth = 4032;

struct FrameSlot {
  std::array<uint8_t *, kPlaneCount> planes{};
  uint32_t target = 0, maximum = 0;
  bool key = false;
  uint32_t complexity = 0;  // bytes of entropy, for sharing the budget (rate_control.h)
  bool measured = false;    // complexity holds against the slot before, which has not changed since
};

struct EncoderState {
  uint32_t width = 0, height = 0;
  uint32_t rate_num = 1, rate_den = 1;
  uint32_t video_flags = 0;
  uint32_t *index = nullptr;  // frames declared + 1 entries
  uint32_t *stats = nullptr;  // frame record sizes, same length
  int32_t pitch = 0;
  uint32_t batch = kMinBatch;
  PlaneGeometry geometry{};
  AudioTrack *tracks = nullptr;
  uint32_t track_count = 0;
  uint32_t key_interval = 0;
  int64_t key_countdown = 0;
  uint32_t scale_mode = 0;
  ORVFile *file = nullptr;

  std::array<FrameSlot, kMaxBatch> window{};
  uint32_t window_first = 0, window_count = 0;
  uint32_t frames_put = 0;

  std::atomic<int32_t> cancel{0};
  ZelmProgressFn progress = nullptr;
  uint32_t next_flush_size = 0, next_flush_time = 0;
  std::atomic<int32_t> busy{0};
  std::atomic<int32_t> flushing{0};
  uint32_t largest_frame = 0;
  size_t block_bytes = 0;  // the whole allocation, cleared when the handle is freed

  std::array<uint8_t *, kPlaneCount> reference{};
  std::array<uint8_t *, kPlaneCount> reconstruction{};
  // Per plane its own writer, so the planes can be written at once on the worker
  // threads (the blocks' records are the analysis's).
  std::array<PlaneWriter, kPlaneCount> writers;
  std::array<BitSink, kPlaneCount> packets;
  // Rate control and analysis: the running prices per plane, the budget carry, and
  // the per-frame work of the analysis.
  std::array<CostModel, kPlaneCount> cost_models{CostModel(PlaneKind::kY), CostModel(PlaneKind::kCr),
                                                CostModel(PlaneKind::kCb), CostModel(PlaneKind::kAlpha)};
  FrameBudget rate;
  std::array<PlaneAnalysis, kPlaneCount> analysis;

  bool grey() const { return (video_flags & kVideoGrey) != 0; }
  bool alpha() const { return (video_flags & kVideoAlpha) != 0; }
  uint32_t PlaneWidth(uint32_t p) const {
    return p == kPlaneCr || p == kPlaneCb ? geometry.chroma_width : geometry.luma_width;
  }
  uint32_t PlaneHeight(uint32_t p) const {
    return p == kPlaneCr || p == kPlaneCb ? geometry.chroma_height : geometry.luma_height;
  }
  bool Codes(uint32_t p) const { return p == kPlaneAlpha ? alpha() : p == kPlaneY || !grey(); }
};

// The caller's handle and, behind it, the state. Both C types, so the handle pointer
// is the block's address.
struct EncoderBlock {
  ZelmMakeHandle visible;
  EncoderState *state;
};

inline EncoderBlock *BlockOf(ZelmMakeHandle *h) { return reinterpret_cast<EncoderBlock *>(h); }

// The file guard. A writer holds the busy counter while it writes an index entry, a
// frame's packets or the file buffer, and waits while a flush runs; a flush holds the
// flush counter and waits for the writer (flush.cpp).
void AcquireBusy(EncoderState &s);
inline void ReleaseBusy(EncoderState &s) { s.busy.fetch_sub(1); }

// Reports through the progress callback (when there is one); true when it asks to stop.
bool Report(ZelmMakeHandle *h, int32_t kind, const char *message);

// Writes the header, track table and index area as they stand (at the start of the
// file), then returns to the end. File writes; the caller holds the flush counter.
void RewriteLayout(ZelmMakeHandle *h);

// Compresses the window: its oldest frame, or every frame in it (after the last
// declared frame, and at close), oldest first, each written as it is done. False when
// a frame failed (error flag set) or a cancel stops further frames.
bool CompressWindow(ZelmMakeHandle *h, bool every_frame);

}  // namespace zelm::encoder
