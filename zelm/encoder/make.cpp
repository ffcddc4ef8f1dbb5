// ZelmMake: checks the request, creates the temporary file, carves every array of the
// encoder from one allocation and writes the empty layout (header, track table, index).
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <numeric>

#include "zelm/encoder/encoder_state.h"
#include "zelm/encoder/messages.h"
#include "zelm/encoder/workers.h"

namespace zelm::encoder {
namespace {

// Sets up an encoder handle in a fixed order: check the request, create the temporary file, size
// and zero one block, build the state and tracks in it, then write a layout with an empty index.
// Make queues the size of each array in BlockLayout first and only then turns the returned offsets
// into pointers, so both halves must agree on sizes. Once the file exists, the failure branches go
// through Abandon, which takes a null handle while there is no block yet.
constexpr uint32_t kMaxScaleMode = 7;
constexpr size_t kPieceAlignment = 16;
// Keeps the total below 2^31, because it is cast to int32_t for orvmalloc.
constexpr uint32_t kMaxAllocation = 0x7FFFFF00u;
static_assert(alignof(EncoderState) <= kPieceAlignment && alignof(AudioTrack) <= kPieceAlignment);

// Pieces of the one block, each rounded up to 16 bytes, in the order they are queued.
class BlockLayout {
 public:
  // Returns where the piece starts, not its size: Add(20) on an empty layout returns 0 and moves
  // the total to 32, so the next piece starts at 32.
  size_t Add(uint64_t bytes) {
    const size_t at = total_;
    total_ += (bytes + kPieceAlignment - 1) & ~uint64_t{kPieceAlignment - 1};
    return at;
  }
  uint64_t total() const { return total_; }

 private:
  uint64_t total_ = 0;
};

struct Request {
  uint32_t width, height, frames, format_code, rate_num, rate_den, track_count;
  int32_t pitch;
  const ZelmTrackDesc *tracks;
};

// Requests no file of the format can hold are refused before anything is created.
bool Acceptable(const Request &r) {
  // A frame count of zero passes; zero sizes and rates do not, as later steps divide by the rate's
  // common factor.
  if (r.width == 0 || r.height == 0 || r.width > kMaxCodableWidth || r.rate_num == 0 || r.rate_den == 0) return false;
  if (r.format_code % 100 > kMaxScaleMode) return false;
  // The pitch may be negative, so its magnitude is tested, in 64 bits because -2^31 has no
  // positive int32_t. A width of 640 needs at least 2560 either way.
  if (static_cast<int64_t>(r.pitch) * (r.pitch < 0 ? -1 : 1) < 4ll * r.width) return false;
  if (r.track_count && !r.tracks) return false;
  for (uint32_t t = 0; t < r.track_count; ++t) {
    const ZelmTrackDesc &d = r.tracks[t];
    if (d.sample_rate == 0 || d.sample_rate > kTrackRateMask || (d.channels != 1 && d.channels != 2)) return false;
  }
  return true;
}

// Reads the code by decimal digits: the last two are the scale mode, the hundreds digit is grey,
// anything from 1000 up is alpha. 1103 gives mode 3 with both flags set.
uint32_t VideoFlags(uint32_t format_code) {
  uint32_t flags = (format_code % 100) << kVideoScaleShift;
  if ((format_code / 100) % 10) flags |= kVideoGrey;
  if (format_code / 1000) flags |= kVideoAlpha;
  return flags;
}

void WriteEmptyLayout(ZelmMakeHandle *h) {
  EncoderState &s = *BlockOf(h)->state;
  ORVFilePut(s.file, kMagicStem.data(), static_cast<uint32_t>(kMagicStem.size()));
  ORVFilePut8(s.file, static_cast<uint32_t>(kWrittenRevision));
  for (uint32_t v : {0u, 0u, 0u, h->frames_declared, s.width, s.height, s.rate_num, s.rate_den, s.video_flags,
                     s.track_count})
    ORVFilePut32(s.file, v);
  // The track table goes out column by column: with two tracks, two zeros, two formats, then two
  // ids.
  for (uint32_t t = 0; t < s.track_count; ++t) ORVFilePut32(s.file, 0);
  for (uint32_t t = 0; t < s.track_count; ++t) ORVFilePut32(s.file, s.tracks[t].format());
  for (uint32_t t = 0; t < s.track_count; ++t) ORVFilePut32(s.file, s.tracks[t].id());
  // One entry more than there are frames, for the end of the last one. The 64-bit counter lets the
  // loop end even when the count is the largest uint32_t.
  for (uint64_t k = 0; k <= h->frames_declared; ++k) ORVFilePut32(s.file, 0);
}

// Frees what ZelmMake built when it cannot finish.
void Abandon(ZelmMakeHandle *h, ORVFile *file, const char *temp_name) {
  if (h) {
    EncoderState *s = BlockOf(h)->state;
    // Tracks go before the state, which holds their pointer and count, and both before the block
    // they live in.
    for (uint32_t t = 0; t < s->track_count; ++t) std::destroy_at(&s->tracks[t]);
    std::destroy_at(s);
    orvfree(h);
  }
  // Closed before erasing, since some platforms refuse to delete an open file.
  ORVFileClose(file);
  ORVFileErase(temp_name);
}

ZelmMakeHandle *Make(const char *output, const Request &r, uint32_t key_interval, uint32_t batch,
                     ZelmProgressFn progress) {
  QueryProcessorsOnce();
  if (!output || !Acceptable(r)) return nullptr;
  char temp_name[sizeof ZelmMakeHandle::temp_name];
  const int length = std::snprintf(temp_name, sizeof temp_name, kTempNameFormat, output);
  // snprintf returns the full length it wanted, so a value at or above the buffer size means the
  // name was cut off.
  if (length < 0 || static_cast<size_t>(length) >= sizeof temp_name) return nullptr;

  ORVFile *file = ORVFileCreateWithRead(kFileBufferBytes, temp_name);
  if (!file) {
    if (progress) progress(2, nullptr, kMsgNoTempFile);
    return nullptr;
  }

  uint32_t num = r.rate_num, den = r.rate_den;
  // One pass reaches lowest terms: 30000/1000 becomes 30/1, and the next gcd of 1 ends the loop.
  for (uint32_t g = std::gcd(num, den); g > 1; g = std::gcd(num, den)) num /= g, den /= g;
  batch = std::clamp(batch, kMinBatch, kMaxBatch);
  const PlaneGeometry g = GeometryOf(r.width, r.height);
  const uint64_t luma = uint64_t{g.luma_width} * g.luma_height;
  const uint64_t chroma = uint64_t{g.chroma_width} * g.chroma_height;
  // Y and alpha at luma size, Cr and Cb at chroma size. Alpha space is set aside even when the
  // format has no alpha.
  const uint64_t frame_planes = 2 * luma + 2 * chroma;

  BlockLayout layout;
  // The offset is dropped because it is 0. This piece must stay first: Abandon frees the whole
  // block through the handle inside it.
  layout.Add(sizeof(EncoderBlock));
  const size_t at_state = layout.Add(sizeof(EncoderState));
  const size_t at_index = layout.Add(4 * (uint64_t{r.frames} + 1));
  const size_t at_stats = layout.Add(4 * (uint64_t{r.frames} + 1));
  const size_t at_window = layout.Add(frame_planes * batch);
  const size_t at_reference = layout.Add(frame_planes * 2);
  const size_t at_tracks = layout.Add(uint64_t{sizeof(AudioTrack)} * r.track_count);
  uint8_t *memory = nullptr;
  if (layout.total() <= kMaxAllocation) memory = static_cast<uint8_t *>(orvmalloc(static_cast<int32_t>(layout.total())));
  if (!memory) {
    if (progress) progress(2, nullptr, kMsgOutOfMemory);
    Abandon(nullptr, file, temp_name);
    return nullptr;
  }
  // The handle's fields are never constructed, so counters such as frames_done and the error flag
  // start at zero only through this.
  std::memset(memory, 0, layout.total());
  auto *block = reinterpret_cast<EncoderBlock *>(memory);
  ZelmMakeHandle *h = &block->visible;
  EncoderState &s = *std::construct_at(reinterpret_cast<EncoderState *>(memory + at_state));
  block->state = &s;
  s.block_bytes = layout.total();
  h->frames_declared = r.frames;
  std::snprintf(h->output_name, sizeof h->output_name, "%s", output);
  std::memcpy(h->temp_name, temp_name, sizeof temp_name);
  s.width = r.width, s.height = r.height, s.rate_num = num, s.rate_den = den;
  s.video_flags = VideoFlags(r.format_code);
  s.scale_mode = r.format_code % 100;
  s.index = reinterpret_cast<uint32_t *>(memory + at_index);
  s.stats = reinterpret_cast<uint32_t *>(memory + at_stats);
  s.pitch = r.pitch;
  s.batch = batch;
  s.geometry = g;
  s.key_interval = key_interval;
  s.file = file;
  s.progress = progress;
  uint8_t *planes = memory + at_window;
  // Hands out planes from a moving cursor; one call uses up exactly frame_planes bytes.
  auto carve = [&](std::array<uint8_t *, kPlaneCount> &set) {
    for (uint32_t p = 0; p < kPlaneCount; ++p) {
      set[p] = planes;
      planes += p == kPlaneCr || p == kPlaneCb ? chroma : luma;
    }
  };
  for (uint32_t k = 0; k < batch; ++k) carve(s.window[k].planes);
  planes = memory + at_reference;
  carve(s.reference);
  carve(s.reconstruction);

  s.tracks = reinterpret_cast<AudioTrack *>(memory + at_tracks);
  bool tracks_open = true;
  for (uint32_t t = 0; t < r.track_count; ++t) {
    std::construct_at(&s.tracks[t]);
    // Raised right after each construction, so Abandon destroys exactly the tracks that exist.
    // After a failed Open the remaining tracks are still constructed but not opened.
    s.track_count = t + 1;
    tracks_open = tracks_open && s.tracks[t].Open(r.tracks[t], r.frames, num, den);
  }
  if (!tracks_open) {
    if (progress) progress(2, nullptr, kMsgOutOfMemory);
    Abandon(h, file, temp_name);
    return nullptr;
  }
  WriteEmptyLayout(h);
  h->file_size = ORVFileGetPos(file);
  return h;
}

}  // namespace

// True when the callback returns nonzero, which the frame writer takes as a request to cancel;
// without a callback it is false.
bool Report(ZelmMakeHandle *h, int32_t kind, const char *message) {
  ZelmProgressFn progress = BlockOf(h)->state->progress;
  return progress && progress(kind, h, message) != 0;
}

}  // namespace zelm::encoder

extern "C" ORV_API ZelmMakeHandle *ZelmMake(const char *output, int32_t pitch, uint32_t width, uint32_t height,
                                            uint32_t frames, uint32_t key_interval, uint32_t format_code,
                                            uint32_t rate_num, uint32_t rate_den, uint32_t track_count,
                                            const ZelmTrackDesc *tracks, uint32_t batch,
                                            ZelmProgressFn progress) noexcept {
  try {
    // Filled by position, so the order must follow Request, where pitch and tracks come last.
    const zelm::encoder::Request r{width, height, frames, format_code, rate_num, rate_den, track_count, pitch, tracks};
    return zelm::encoder::Make(output, r, key_interval, batch, progress);
  } catch (...) {
    return nullptr;
  }
}
