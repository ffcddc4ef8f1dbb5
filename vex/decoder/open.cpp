// VexOpen and VexClose: reading the header, tables and trees and choosing how frame
// records are read.
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

#include "platform/clock.h"
#include "platform/debug_output.h"
#include "platform/endian.h"
#include "platform/profile.h"
#include "vex/decoder/settings.h"
#include "vex/decoder/state.h"

namespace vexor {
namespace {

namespace pf = orv::platform;

// Opens a movie in fixed stages and closes it again. OpenMovie runs an Opener, which reads the
// header, the tables and the trees in file order, since each read continues where the last one
// stopped, then sizes the buffers and loads the first record. A stage returns a message text on
// failure and null on success, and Fail prints the text and undoes what was built. The decoder
// state belongs to the Opener until Finish hands it to the handle, after which VexClose releases
// it.
struct OpenStats {
  uint64_t total = 0;
  uint32_t largest = 0;
  uint32_t highest = 0;
  uint32_t highest_start = 1;
};

// Statistics over the size table as stored, flag bits included.
OpenStats SizeStats(const uint8_t *sizes, uint32_t n, uint32_t fps) {
  OpenStats s;
  auto at = [sizes](uint32_t i) { return pf::LoadLe32(sizes + 4 * static_cast<size_t>(i)); };
  for (uint32_t i = 0; i < n; ++i) {
    s.total += at(i);
    s.largest = std::max(s.largest, at(i));
  }
  // A movie shorter than a second has no full window, so its whole size counts as the busiest
  // second.
  if (n - 1 < fps) {
    s.highest = static_cast<uint32_t>(std::min<uint64_t>(s.total, 0xFFFFFFFFu));
    s.highest_start = 1;
    return s;
  }
  // The busiest second: windows of fps entries starting at entries 1 .. n - 1 - fps.
  uint64_t window = 0;
  for (uint32_t i = 1; i <= fps; ++i) window += at(i);
  uint64_t best = 0;
  uint32_t best_start = 1;
  for (uint32_t start = 1; start <= n - 1 - fps; ++start) {
    // The strict comparison keeps the earliest of equally busy windows.
    if (window > best) {
      best = window;
      best_start = start;
    }
    // Sliding by one entry adds the one that enters and subtracts the one that leaves, which keeps
    // the cost linear in the number of records.
    window += at(start + fps);
    window -= at(start);
  }
  s.highest = static_cast<uint32_t>(std::min<uint64_t>(best, 0xFFFFFFFFu));
  // Turns the table index into a frame number counted from 1, so index 7 is reported as 8.
  s.highest_start = best_start + 1;
  return s;
}

// Chooses the ring size in whole I/O blocks. An extra of -1 picks it from the busiest second,
// limited to a quarter of the data: 500000 against 1000000 bytes of data gives 250000, rounded up
// to 253952. Any other extra is taken as an unsigned size, so 0 becomes the 8192 minimum and other
// negative values end at the 1 GB cap.
uint32_t RingSize(int32_t extra, uint32_t frame_time, const OpenStats &s, uint64_t data_total) {
  uint64_t r;
  if (extra == -1) {
    r = frame_time == 0 ? kMinAutoRing : s.highest;
    r = std::min<uint64_t>(r, data_total / 4);
    r = std::max<uint64_t>(r, kMinAutoRing);
  } else {
    r = static_cast<uint32_t>(extra);
  }
  r = std::min<uint64_t>(r, 0x40000000u);
  r = (r + kIoBlock - 1) / kIoBlock * kIoBlock;
  return static_cast<uint32_t>(std::max<uint64_t>(r, kMinRing));
}

// State of one open attempt, used for a single Run. It lives outside the try block in OpenMovie so
// that Fail can still clean up after an exception.
class Opener {
 public:
  Opener(const char *name, uint32_t flags, int32_t extra, size_t image_size, SoundBackEnd *sound)
      : name_(name), flags_(flags), extra_(extra), image_size_(image_size), sound_(sound) {}
  Vex *Run();
  Vex *Fail(const char *message);

 private:
  bool OpenSource(const char *what);
  const char *ReadTables();
  const char *ReadTrees();
  const char *SetUpReading();
  void Finish();

  const char *name_;
  uint32_t flags_;
  int32_t extra_;
  size_t image_size_;
  SoundBackEnd *sound_;
  bool debug_ = false;
  uint64_t start_nanos_ = 0;
  // Null until the source is open, so an earlier failure leaves the caller's handle memory
  // untouched.
  Vex *vex_ = nullptr;
  // Decides whether the handle is freed or only zeroed, both in Fail and, through the copy in the
  // private state, in VexClose.
  bool owns_handle_ = false;
  std::unique_ptr<::VexPrivate> p_;
  OpenStats stats_;
  uint64_t data_total_ = 0;  // bytes of all records
};

void Debug(bool on, const char *text) {
  if (on) pf::DebugOutput(text);
}

// Also works when p_ or vex_ was never set. The private state goes first because it holds a
// pointer to the handle, which must still exist while it is destroyed.
Vex *Opener::Fail(const char *message) {
  Debug(debug_, message);
  p_.reset();  // frees every block and closes a named file
  if (vex_) {
    if (owns_handle_) {
      orvfree(vex_);
    } else {
      std::memset(vex_, 0, sizeof *vex_);
    }
  }
  return nullptr;
}

// The same argument is a memory image, a descriptor stored in the pointer value, or a file name,
// depending on the flags. The memory flag wins if both are set.
bool Opener::OpenSource(const char *what) {
  Source &src = p_->source;
  if (flags_ & VEX_OPEN_MEMORY) {
    if (!what) return false;
    src.OpenMemory(reinterpret_cast<const uint8_t *>(what), image_size_);
    return true;
  }
  if (flags_ & VEX_OPEN_FILE_HANDLE) {
    return src.OpenDescriptor(static_cast<int>(reinterpret_cast<intptr_t>(what)));
  }
  return src.OpenNamed(what);
}

// The file stores sizes before types, but memory holds types first. With 101 records the sizes
// begin at byte 101, which is not aligned, so they are read through LoadLe32 and not as a uint32_t
// array.
const char *Opener::ReadTables() {
  Vex &v = *vex_;
  // A ring frame adds one record after the counted frames. The sum is 64-bit so that the largest
  // FrameCount cannot wrap to 0.
  uint64_t n = uint64_t{v.Header.FrameCount} + ((v.Header.Flags & kFlagRingFrame) ? 1 : 0);
  // Later code relies on at least one frame: SizeStats computes n - 1, the average divides by n
  // and VexGoto clamps to FrameCount - 1.
  if (v.Header.FrameCount == 0 || n > 0x7FFFFFFF / kTableBytesPerRecord) return kMsgBadTables;
  p_->records = static_cast<uint32_t>(n);
  // Checked before allocating, so a damaged count fails here and does not ask for a huge table.
  if (kHeaderBytes + kTableBytesPerRecord * n > p_->source.Length()) return kMsgTooShort;
  if (!p_->tables.Allocate(static_cast<size_t>(kTableBytesPerRecord * n + 4), &p_->memory)) return kMsgNoTrackTable;
  uint8_t *types = p_->tables.data();
  uint8_t *sizes = types + n;
  if (p_->source.Read(sizes, static_cast<size_t>(4 * n)) != 4 * n) return kMsgTooShort;
  if (p_->source.Read(types, static_cast<size_t>(n)) != n) return kMsgTooShort;
  p_->types = types;
  return nullptr;
}

const char *Opener::ReadTrees() {
  const VexHeader &h = vex_->Header;
  uint64_t tree_end = kHeaderBytes + 5ull * p_->records + h.TreeDataSize;
  if (tree_end > p_->source.Length()) return kMsgTooShort;
  uint64_t scratch_size = std::max<uint64_t>(kTreeScratchBlock, RoundUp(h.TreeDataSize, 4) + 4096ull);
  // Counted in the handle's memory peak, but freed on return, so nothing may keep a pointer into
  // it after Build.
  Block scratch;
  if (scratch_size >= 0x7FFFFFF0u || !scratch.Allocate(static_cast<size_t>(scratch_size), &p_->memory)) {
    return kMsgNoInputBuffer;
  }
  uint8_t *data = scratch.data() + 4096;
  if (p_->source.Read(data, h.TreeDataSize) != h.TreeDataSize) return kMsgTooShort;
  // The order must match the Tree enum: mask, colour, full, type.
  std::array<uint32_t, 4> sizes{h.MaskTreeSize, h.ColorTreeSize, h.FullTreeSize, h.TypeTreeSize};
  switch (p_->trees.Build({data, h.TreeDataSize}, sizes, &p_->memory)) {
    case TreeStatus::kBuilt: break;
    case TreeStatus::kNoMemory: return kMsgNoInputBuffer;
    case TreeStatus::kMalformed: return kMsgBadTrees;
  }
  // Records start right after the trees: 100 records and 2000 tree bytes give 104 + 500 + 2000 =
  // 2604.
  p_->data_start = tree_end;
  return nullptr;
}

const char *Opener::SetUpReading() {
  Vex &v = *vex_;
  uint32_t n = p_->records;
  const uint8_t *sizes = p_->tables.data() + n;
  // Uses the file's own frame time, so a replaced rate does not change the reported statistics.
  stats_ = SizeStats(sizes, n, FramesPerSecondOf(p_->file_frame_time));
  v.LargestFrame = stats_.largest;
  v.HighestRate = stats_.highest;
  v.HighestRateFrame = stats_.highest_start;
  p_->stats.average_frame_size = static_cast<uint32_t>(stats_.total / n);
  uint32_t largest = 0;
  for (uint32_t i = 0; i < n; ++i) {
    // Offsets and buffers depend on SizeOf, not on the raw table words summed in stats_, whose low
    // two bits are flags.
    data_total_ += p_->SizeOf(i);
    largest = std::max(largest, p_->SizeOf(i));
  }
  if (p_->data_start + data_total_ > p_->source.Length()) return kMsgTooShort;

  uint32_t ring = RingSize(extra_, p_->frame_time, stats_, data_total_);
  // Besides the explicit requests, the movie is preloaded when 80 percent of it fits the ring:
  // 100000 bytes with a ring of 81920 qualifies, since 80000 is less.
  bool preload = (flags_ & (VEX_OPEN_PRELOAD | VEX_OPEN_MEMORY)) != 0 ||
                 static_cast<double>(stats_.total) * 0.8 <= static_cast<double>(ring);
  if (flags_ & VEX_OPEN_READ_SPEED) p_->stream.SetReadSpeed(SimulatedReadSpeed());
  if (preload) {
    switch (p_->stream.SetUpPreload(p_->data_start, data_total_)) {
      case SetUpStatus::kReady: break;
      case SetUpStatus::kNoMemory: return kMsgNoIoBuffer;
      case SetUpStatus::kTooShort: return kMsgTooShort;
    }
  } else if (p_->stream.SetUpRing(p_->data_start, ring, largest) != SetUpStatus::kReady) {
    return p_->stream.ring_size() ? kMsgNoIoBuffer : kMsgNoInputBuffer;
  }
  v.CurrentFrame = 0;
  p_->record_offset = 0;
  // Loading the first record here means a returned handle is ready for decoding, and an unreadable
  // first record fails the open.
  if (!LoadCurrent(*p_)) return kMsgTooShort;
  return nullptr;
}

// The last stage, with no failure return. It settles the open flags, opens the tracks and gives
// the state to the handle.
void Opener::Finish() {
  Vex &v = *vex_;
  // The track bits show the tracks actually opened.
  uint32_t kept = flags_ & kOpenKeptBits & ~kOpenTrackBits;
  p_->sound_back_end = sound_;
  kept |= OpenTracks(*p_, flags_);
  if (flags_ & VEX_OPEN_FILL_BUFFER) p_->stream.Fill();

  // Line bits from the caller override the header's; without them the header decides. If the
  // header sets both flags, interlaced wins.
  uint32_t line = flags_ & kOpenLineBits;
  uint32_t file_flags = v.Header.Flags;
  if (line == VEX_OPEN_INTERLACED) file_flags &= ~kFlagDoubled, file_flags |= kFlagInterlaced;
  else if (line == VEX_OPEN_DOUBLED) file_flags &= ~kFlagInterlaced, file_flags |= kFlagDoubled;
  else if (line == VEX_OPEN_NORMAL_LINES) file_flags &= ~(kFlagInterlaced | kFlagDoubled);
  kept &= ~kOpenLineBits;
  if (file_flags & kFlagInterlaced) {
    kept |= VEX_OPEN_INTERLACED;
  } else if (file_flags & kFlagDoubled) {
    kept |= VEX_OPEN_DOUBLED;
  }
  // Both line modes show twice the stored rows, so a height of 240 is reported as 480. The size
  // limit was tested on the stored height.
  if (kept & kOpenLineBits) v.Header.Height *= 2;
  v.OpenFlags = kept;

  p_->stats.open_nanos = pf::MonotonicNanos() - start_nanos_;
  // Ownership passes to the handle here; a later Fail would no longer free the state.
  v.Private = p_.release();
  if (debug_) {
    char line_text[64];
    std::snprintf(line_text, sizeof line_text, "%s%llu%s", kMsgOpenReturned,
                  static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(vex_)), kMsgLineEnd);
    pf::DebugOutput(line_text);
  }
}

Vex *Opener::Run() {
  start_nanos_ = pf::MonotonicNanos();
  debug_ = pf::ProfileInt(kProfileSection, kProfileDebugKey, 0) == 1;
  p_ = std::make_unique<::VexPrivate>();
  p_->debug = debug_;

  // The caller's handle memory carries the real name argument in its first word.
  const char *what = name_;
  if (flags_ & VEX_OPEN_CALLER_HANDLE) {
    if (!name_) return Fail(kMsgCantOpen);
    intptr_t first;
    // Copied out before the handle is zeroed below, which overwrites this word. memcpy avoids
    // assuming that a char pointer is aligned.
    std::memcpy(&first, name_, sizeof first);
    what = reinterpret_cast<const char *>(first);
  }
  if (!OpenSource(what)) return Fail(kMsgCantOpen);

  if (flags_ & VEX_OPEN_CALLER_HANDLE) {
    vex_ = reinterpret_cast<Vex *>(const_cast<char *>(name_));
  } else {
    vex_ = static_cast<Vex *>(orvmalloc(static_cast<int32_t>(sizeof(Vex))));
    owns_handle_ = true;
    if (!vex_) return Fail(kMsgNoHandle);
  }
  std::memset(vex_, 0, sizeof *vex_);
  p_->vex = vex_;
  p_->owns_handle = owns_handle_;
  // These two are not Block allocations, so they are counted by hand.
  p_->memory.Add(sizeof(Vex) + sizeof(DecoderState));
  Vex &v = *vex_;

  if (p_->source.Read(&v.Header, kHeaderBytes) != kHeaderBytes ||
      (std::memcmp(v.Header.Magic, kMagicVxr2.data(), 4) != 0 &&
       std::memcmp(v.Header.Magic, kMagicVxr4.data(), 4) != 0)) {
    return Fail(kMsgNotVexor);
  }
  if (v.Header.Width > kMaxFrameSide || v.Header.Height > kMaxFrameSide) return Fail(kMsgFrameTooLarge);
  p_->vxr4 = std::memcmp(v.Header.Magic, kMagicVxr4.data(), 4) == 0;
  // A positive rate of 67 gives 6700 ticks, or 67 ms; a negative one is already in ticks, so -3333
  // is 33.33 ms.
  p_->file_frame_time = FrameTimeOf(v.Header.FrameRate);
  p_->frame_time = p_->file_frame_time;
  if (flags_ & VEX_OPEN_SET_RATE) {
    v.Header.FrameRate = ReplacementFrameRate();
    p_->frame_time = FrameTimeOf(v.Header.FrameRate);
  }
  if (const char *m = ReadTables()) return Fail(m);
  if (const char *m = ReadTrees()) return Fail(m);
  if (const char *m = SetUpReading()) return Fail(m);
  Finish();
  return vex_;
}

}  // namespace

Vex *OpenMovie(const char *name, uint32_t flags, int32_t extra, size_t image_size, SoundBackEnd *sound) {
  Opener opener(name, flags, extra, image_size, sound);
  try {
    return opener.Run();
  } catch (const std::bad_alloc &) {
    return opener.Fail(kMsgNoInputBuffer);
  }
}

void DebugLine(const DecoderState &p, const char *text) { Debug(p.debug, text); }

}  // namespace vexor

extern "C" ORV_API Vex *VexOpen(const char *name, uint32_t flags, int32_t extra_buffer) noexcept {
  try {
    // The function is noexcept, so an exception that got past this point would end the process.
    return vexor::OpenMovie(name, flags, extra_buffer, SIZE_MAX);
  } catch (...) {
    return nullptr;
  }
}

extern "C" ORV_API void VexClose(Vex *vex) noexcept {
  if (!vex || !vex->Private) return;
  std::unique_ptr<::VexPrivate> p(vex->Private);
  // Read before the reset destroys it. Zeroing the handle clears Private, so closing a
  // caller-owned handle twice does nothing the second time.
  bool owns = p->owns_handle;
  p.reset();
  std::memset(vex, 0, sizeof *vex);
  if (owns) orvfree(vex);
}
