// CVOpen, CVClose, CVSetSoundTrack, CVLastError: reading the header, the track table
// and the frame index, sizing the planes and choosing how frame records are read.
#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>

#include "zelm/decoder/allocation_queue.h"
#include "zelm/decoder/reader.h"
#include "zelm/format/messages.h"

namespace zelm::decoder {
namespace {

namespace pf = orv::platform;

constexpr uint32_t kReadAheadBlock = 4096;
constexpr uint32_t kOffsetAlignBits = 3;  // offsets are multiples of 4 (bit 0: key frame)
constexpr uint64_t kMaxBlock = 0x7FFF0000u;  // what one orvmalloc can serve

// Process-wide, as the callers expect: the track chosen for the next open and the
// text of the last failure.
std::atomic<int32_t> g_sound_track{-1};
// Only the pointer is stored, never a copy, so a text given to Fail must outlive every later call
// of CVLastError.
std::atomic<const char *> g_last_error{""};

// Reads count bytes at offset (from the movie's start); the bytes not there are 0.
bool ReadAt(const Reader &r, uint64_t offset, void *dst, size_t count) {
  auto *out = static_cast<uint8_t *>(dst);
  size_t done = 0;
  // A failed seek skips the loop and leaves done at 0, so the whole destination is zeroed and the
  // result is false.
  if (pf::Seek(r.file, r.base + offset)) {
    while (done < count) {
      const size_t got = pf::Read(r.file, out + done, count - done);
      if (got == 0) break;
      done += got;
    }
  }
  // Callers may ignore the result because of this fill: a table cut short by the end of the file
  // reads as zeros, and IndexedFrames stops at a zero offset since it lies below the lowest one
  // allowed.
  std::memset(out + done, 0, count - done);
  return done == count;
}

// The record sits at the start of an orvmalloc block and owns a second block, a data buffer and
// perhaps the file, so plain delete would not do.
struct ReaderDeleter {
  void operator()(Reader *r) const { Destroy(r); }
};
using ReaderPtr = std::unique_ptr<Reader, ReaderDeleter>;

CVReader *Fail(const char *text) {
  g_last_error.store(text);
  return nullptr;
}

// The number of leading frames whose index entries lie in order inside the file.
uint32_t IndexedFrames(const Reader &r, uint32_t count) {
  // No record may start before this offset, which lies past the track table and the whole index.
  const uint64_t first = FirstFrameOffset(r.header.track_count, r.header.index_capacity);
  auto usable = [&](uint32_t entry, uint64_t lowest) {
    const uint64_t offset = entry & kIndexOffsetMask;
    // Bit 0 is masked out of the test because it marks key frames, so only a set bit 1 makes an
    // entry misaligned. An offset equal to the lowest is accepted, which allows empty records, and
    // one equal to the file size is accepted as the end of the last record.
    return (entry & kOffsetAlignBits & ~kIndexKeyFrame) == 0 && offset >= lowest && offset <= r.file_size;
  };
  if (!usable(r.index[0], first)) return 0;
  // Entry k + 1 is the end of frame k, so a frame counts only if both its entries are usable. With
  // offsets 1000, 1400, 1200 the walk accepts 1400 after 1000, rejects 1200 after 1400 and returns
  // 1. Since count is at most the index capacity, k + 1 stays inside the capacity + 1 entries.
  uint32_t k = 0;
  while (k < count && usable(r.index[k + 1], r.index[k] & kIndexOffsetMask)) ++k;
  return k;
}

// Valid for k below pub.frame_count only: IndexedFrames has checked that those offsets never
// decrease, so the subtraction cannot wrap.
uint32_t RecordSize(const Reader &r, uint32_t k) {
  return (r.index[k + 1] & kIndexOffsetMask) - (r.index[k] & kIndexOffsetMask);
}

// Bytes of the busiest run of `rate` consecutive frames (or, with fewer frames, the
// average frame times the rate), rounded up to whole read blocks.
uint64_t ReadAheadBytes(const Reader &r) {
  const uint32_t count = r.pub.frame_count, rate = r.pub.rate;
  uint64_t bytes = 0;
  // A movie shorter than one second is scaled up: 10 frames of 30000 bytes in total at rate 30
  // give 30000 / 10 * 30 = 90000, rounded up to 22 blocks or 90112 bytes.
  if (count < rate) {
    const uint64_t total = (r.index[count] & kIndexOffsetMask) - (r.index[0] & kIndexOffsetMask);
    bytes = total / count * rate;
  } else {
    uint64_t window = 0;
    for (uint32_t k = 0; k < count; ++k) {
      window += RecordSize(r, k);
      // The window drops the oldest record once it holds more than rate of them. At rate 2, sizes
      // 100, 300, 200, 50 give windows of 100, 400, 500, 250 and a result of 500.
      if (k >= rate) window -= RecordSize(r, k - rate);
      bytes = std::max(bytes, window);
    }
  }
  return (bytes + kReadAheadBlock - 1) / kReadAheadBlock * kReadAheadBlock;
}

// Must run before AllocatePlanes and SetUpFrameData, which use the decode_alpha and pub.rate set
// here.
void ComposeFlags(Reader &r, uint32_t flags) {
  const Revision rev = r.header.revision;
  uint32_t video = r.header.video_flags | (flags & CV_OPEN_GREY);
  if (rev != Revision::kI) video |= kVideoOldRevision;
  if (rev == Revision::kF || rev == Revision::kG) video |= kVideoSwapRedBlue;
  const uint32_t scale_override = ScaleModeOf(flags);
  // Scale mode 0 in the open flags keeps the header's mode, so a caller who wants mode 0 itself
  // has to pass 7.
  if (scale_override) video = (video & ~kVideoScaleMask) | (scale_override == 7 ? 0 : flags & kVideoScaleMask);
  r.pub.video_flags = video;
  r.sign_magnitude_colours = rev != Revision::kI;
  r.y_skip_offset = rev == Revision::kI;
  r.grey = (video & kVideoGrey) != 0;
  r.has_alpha = (r.header.video_flags & kVideoAlpha) != 0;
  r.decode_alpha = r.has_alpha && (flags & CV_OPEN_ALPHA);
  const uint32_t mode = ScaleModeOf(video);
  r.pub.width = r.header.width << (ScaleDoublesWidth(mode) ? 1 : 0);
  r.pub.height = r.header.height << (ScaleDoublesHeight(mode) ? 1 : 0);
  r.pub.rate_num = r.header.rate_num;
  r.pub.rate_den = r.header.rate_den;
  const uint64_t den = r.header.rate_den ? r.header.rate_den : 1;
  // Rounds to the nearest whole rate: 30000 / 1001 becomes (30000 + 500) / 1001 = 30. Very slow
  // movies, such as 1 / 3, would give 0 and are raised to 1.
  r.pub.rate = static_cast<uint32_t>(std::clamp<uint64_t>((r.header.rate_num + den / 2) / den, 1, 0xFFFFFFFFu));
  r.pub.track_count = r.header.track_count;
}

// The first block: the record, the track table and the frame index.
Reader *AllocateReader(const FileHeader &h) {
  AllocationQueue queue(sizeof(Reader));
  const size_t tracks = 4ull * h.track_count;
  const size_t at_largest = queue.Add(tracks), at_format = queue.Add(tracks), at_id = queue.Add(tracks);
  // One entry more than the capacity, for the end offset of the last frame.
  const size_t at_index = queue.Add(4ull * (static_cast<uint64_t>(h.index_capacity) + 1));
  // Checked before the cast below, since a larger total would not fit the signed 32-bit size.
  if (queue.total() > kMaxBlock) return nullptr;
  auto *block = static_cast<uint8_t *>(orvmalloc(static_cast<int32_t>(queue.total())));
  if (!block) return nullptr;
  std::memset(block, 0, queue.total());
  // The record is at offset 0, so the reader's address is also the block's address and Destroy
  // frees record and tables with one orvfree.
  Reader *r = std::construct_at(reinterpret_cast<Reader *>(block));
  r->largest_decoded = reinterpret_cast<uint32_t *>(block + at_largest);
  r->track_format = reinterpret_cast<uint32_t *>(block + at_format);
  r->track_id = reinterpret_cast<uint32_t *>(block + at_id);
  r->index = reinterpret_cast<uint32_t *>(block + at_index);
  r->header = h;
  return r;
}

// The second block: plane sets (one when every frame is a key frame), alpha planes
// and the bundle buffers.
bool AllocatePlanes(Reader &r) {
  const PlaneGeometry g = r.geometry;
  r.luma_pitch = static_cast<int32_t>(2 * g.chroma_width);
  r.luma_rows = 2 * g.chroma_height;
  const size_t luma = static_cast<size_t>(r.luma_pitch) * r.luma_rows;
  // Each chroma plane has half the luma pitch and half its rows. A chroma size of 160x120 gives
  // luma 320x240 = 76800 bytes, chroma 19200 and a set of 115200.
  const size_t chroma = luma / 4;
  const uint32_t set_count = r.single_set ? 1 : 2;
  AllocationQueue queue(0);
  size_t at_set[2] = {}, at_alpha[2] = {};
  for (uint32_t s = 0; s < set_count; ++s) at_set[s] = queue.Add(luma + 2 * chroma);
  if (r.decode_alpha)
    for (uint32_t s = 0; s < set_count; ++s) at_alpha[s] = queue.Add(luma);
  const uint32_t columns = static_cast<uint32_t>(r.luma_pitch) / kBlockSize;
  const size_t at_bundles = queue.Add(PlaneBundles::BytesFor(columns));
  if (queue.total() > kMaxBlock) return false;
  auto *block = static_cast<uint8_t *>(orvmalloc(static_cast<int32_t>(queue.total())));
  if (!block) return false;
  std::memset(block, 0, queue.total());
  r.plane_block = block;
  // Both entries are always filled in. With a single set they point to the same memory, so code
  // that picks a set by index works in either case.
  for (uint32_t s = 0; s < 2; ++s) {
    const uint32_t from = r.single_set ? 0 : s;
    PlaneSet &set = r.sets[s];
    set.y = block + at_set[from];
    set.cr = set.y + luma;
    set.cb = set.cr + chroma;
    set.alpha = r.decode_alpha ? block + at_alpha[from] : nullptr;
  }
  r.bundles.Attach(block + at_bundles, columns);
  return true;
}

// Preloads the whole frame area when one second's reading would take most of the
// file anyway; otherwise a buffer for the largest record.
bool SetUpFrameData(Reader &r) {
  const uint32_t count = r.pub.frame_count;
  const uint64_t start = r.index[0] & kIndexOffsetMask;
  const uint64_t area = (r.index[count] & kIndexOffsetMask) - start;
  uint64_t largest = 0;
  for (uint32_t k = 0; k < count; ++k) largest = std::max<uint64_t>(largest, RecordSize(r, k));
  const uint64_t ahead = ReadAheadBytes(r);
  // The limit is nine tenths of the size stated in the header: 921600 bytes ahead against 1000000
  // gives 9216000 >= 9000000, so the movie is preloaded.
  r.preloaded = ahead * 10 >= 9ull * r.header.size_after_magic;
  // The buffer must hold the largest record even if that exceeds one second's reading, but never
  // needs more than the whole frame area.
  const uint64_t size = r.preloaded ? area : std::min(std::max(ahead, largest), area);
  if (size > kMaxBlock) return false;
  if (size > 0) {
    r.frame_data = static_cast<uint8_t *>(orvmalloc(static_cast<int32_t>(size)));
    if (!r.frame_data) return false;
  }
  r.frame_data_size = static_cast<uint32_t>(size);
  if (r.preloaded) {
    r.frame_data_offset = start;
    ReadAt(r, start, r.frame_data, size);
    // All records are now in memory. The handle is marked invalid so that Destroy does not close
    // it again; a handle supplied by the caller stays open.
    if (r.owns_file) {
      pf::Close(r.file);
      r.file = pf::kInvalidFile;
    }
  }
  return true;
}

}  // namespace

void Destroy(Reader *r) {
  if (!r) return;
  if (r->owns_file && r->file != pf::kInvalidFile) pf::Close(r->file);
  orvfree(r->frame_data);
  // The pointer is saved first because members may not be read once the record is destroyed. The
  // record's own block goes last.
  uint8_t *planes = r->plane_block;
  std::destroy_at(r);
  orvfree(planes);
  orvfree(r);
}

}  // namespace zelm::decoder

using namespace zelm;
using namespace zelm::decoder;

// Takes effect at the next CVOpen with CV_OPEN_USE_SOUND_TRACK; readers already open keep the
// number they loaded.
extern "C" ORV_API void CVSetSoundTrack(int32_t track) noexcept { g_sound_track.store(track); }

extern "C" ORV_API const char *CVLastError(void) noexcept { return g_last_error.load(); }

extern "C" ORV_API CVReader *CVOpen(const char *name_or_fd, uint32_t flags) noexcept {
  g_last_error.store("");
  pf::FileHandle file = pf::kInvalidFile;
  bool owns = false;
  int64_t base = 0;
  if (flags & CV_OPEN_HANDLE) {
    // The pointer argument carries the descriptor number itself here, not the address of a name.
    file = static_cast<pf::FileHandle>(reinterpret_cast<intptr_t>(name_or_fd));
    // The movie starts at the handle's current position, so it may lie inside a larger file; all
    // offsets count from there.
    base = file >= 0 ? pf::Tell(file) : -1;
  } else if (name_or_fd) {
    file = pf::OpenExisting(name_or_fd, false);
    owns = file != pf::kInvalidFile;
  }
  const int64_t size = file != pf::kInvalidFile && base >= 0 ? pf::Size(file) : -1;
  if (size < 0) {
    if (owns) pf::Close(file);
    return Fail(kMsgOpenError);
  }
  // Header first, through a stack reader that owns nothing yet.
  Reader probe;
  probe.file = file;
  probe.base = static_cast<uint64_t>(base);
  probe.file_size = size > base ? static_cast<uint64_t>(size - base) : 0;
  std::array<uint8_t, kHeaderBytes> head;
  FileHeader h;
  const bool whole = ReadAt(probe, 0, head.data(), head.size());
  // For failures before the reader owns the file. Once owns_file is set, a plain Fail is enough,
  // because the ReaderPtr closes the file through Destroy, and closing it here too would do so
  // twice.
  auto fail_closing = [&](const char *text) {
    if (owns) pf::Close(file);
    return Fail(text);
  };
  if (!whole || !ParseHeader(head, h)) return fail_closing(kMsgNotZelm);
  if (h.frame_count == 0) return fail_closing(kMsgNoFrames);
  if (h.width == 0 || h.height == 0 || h.width > kMaxDimension || h.height > kMaxDimension ||
      FirstFrameOffset(h.track_count, h.index_capacity) > probe.file_size)
    return fail_closing(kMsgNotZelm);

  ReaderPtr r(AllocateReader(h));
  if (!r) return fail_closing(kMsgOutOfMemory);
  r->file = file;
  r->owns_file = owns;
  r->base = probe.base;
  r->file_size = probe.file_size;
  r->open_flags = flags;
  r->video_on = true;
  r->sound_track = flags & CV_OPEN_USE_SOUND_TRACK ? g_sound_track.load() : -1;

  const uint32_t n = h.track_count;
  // Three tables of n 32-bit words follow one another: largest decoded sizes, formats and ids.
  ReadAt(*r, kTrackTableOffset, r->largest_decoded, 4ull * n);
  ReadAt(*r, kTrackTableOffset + 4ull * n, r->track_format, 4ull * n);
  ReadAt(*r, kTrackTableOffset + 8ull * n, r->track_id, 4ull * n);
  ReadAt(*r, IndexOffset(n), r->index, 4ull * (static_cast<uint64_t>(h.index_capacity) + 1));
  // Only frames whose records lie inside the file, in order, are playable.
  r->pub.frame_count = IndexedFrames(*r, std::min(h.frame_count, h.index_capacity));
  if (r->pub.frame_count == 0) return Fail(kMsgNotZelm);

  ComposeFlags(*r, flags);
  r->geometry = GeometryOf(h.width, h.height);
  r->single_set = true;
  for (uint32_t k = 0; k < r->pub.frame_count; ++k)
    if (!(r->index[k] & kIndexKeyFrame)) r->single_set = false;
  if (!AllocatePlanes(*r) || !SetUpFrameData(*r)) return Fail(kMsgOutOfMemory);
  ReadFrameRecord(*r, 1);
  // Ownership passes to the caller, who gives it back through CVClose.
  return &r.release()->pub;
}

extern "C" ORV_API void CVClose(CVReader *r) noexcept { Destroy(FromPublic(r)); }

extern "C" ORV_API uint32_t CVFrameSize(CVReader *pub, uint32_t frame) noexcept {
  // Frames are numbered from 1, so frame 1 is measured between index entries 0 and 1; a number out
  // of range gives 0.
  if (!pub || frame == 0 || frame > pub->frame_count) return 0;
  return RecordSize(*FromPublic(pub), frame - 1);
}
