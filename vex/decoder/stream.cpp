/*
 * Serves frame records from one buffer holding the whole movie, or through a ring that is filled
 * ahead of use. SetUpPreload or SetUpRing picks the way and must succeed before Load. In ring mode
 * ReadAhead adds blocks at write_, Take removes bytes at read_ and advances stream_pos_, and Load
 * gathers a record in frames_, where the next Load overwrites it. Source reads go through
 * TimedRead, which keeps the statistics and the end flag.
 */
#include "vex/decoder/stream.h"

#include <algorithm>
#include <cstring>

#include "platform/clock.h"
#include "vex/decoder/constants.h"

namespace vexor {

namespace pf = orv::platform;

size_t Stream::TimedRead(void *destination, size_t count, bool background) {
  uint64_t t0 = pf::MonotonicNanos();
  size_t n = source_.Read(destination, count);
  if (read_speed_ != 0) {
    // A slow device: the read ends when the device would have delivered the bytes.
    uint64_t due_ms = static_cast<uint64_t>(n) * 1000 / read_speed_;
    // 64000 bytes at 128000 bytes per second are due after 500 ms; if the real read took 20, the
    // sleep is 480. The time counted below includes it.
    uint64_t spent_ms = (pf::MonotonicNanos() - t0) / 1000000;
    if (due_ms > spent_ms) pf::SleepMillis(static_cast<uint32_t>(std::min<uint64_t>(due_ms - spent_ms, 0xFFFFFFFFu)));
  }
  uint64_t spent = pf::MonotonicNanos() - t0;
  if (background) {
    stats_.background_nanos += spent;
    stats_.background_bytes += n;
  } else {
    stats_.foreground_nanos += spent;
    stats_.foreground_bytes += n;
  }
  if (n < count) at_end_ = true;
  return n;
}

SetUpStatus Stream::SetUpPreload(uint64_t data_start, uint64_t total) {
  preload_ = true;
  data_start_ = data_start;
  if (total + kFrameBufferSpare >= 0x7FFFFFF0u ||
      !frames_.Allocate(static_cast<size_t>(total) + kFrameBufferSpare, use_)) {
    return SetUpStatus::kNoMemory;
  }
  if (!source_.Seek(data_start)) return SetUpStatus::kTooShort;
  if (TimedRead(frames_.data(), static_cast<size_t>(total), false) != total) return SetUpStatus::kTooShort;
  return SetUpStatus::kReady;
}

SetUpStatus Stream::SetUpRing(uint64_t data_start, uint32_t ring_size, uint32_t largest) {
  preload_ = false;
  data_start_ = data_start;
  ring_size_ = ring_size;
  // The extra block lets a read that starts just below ring_size_ run past it in one piece.
  if (!ring_.Allocate(static_cast<size_t>(ring_size) + kIoBlock, use_) ||
      !frames_.Allocate(static_cast<size_t>(largest) + kFrameBufferSpare, use_)) {
    return SetUpStatus::kNoMemory;
  }
  SeekRing(0);
  return SetUpStatus::kReady;
}

void Stream::SeekRing(uint64_t offset) {
  uint64_t target = data_start_ + offset;
  read_ = write_ = wrap_ = filled_ = 0;
  wrapped_ = false;
  at_end_ = false;
  stream_pos_ = offset;
  if (!source_.Seek(target)) {
    at_end_ = true;
    return;
  }
  // Later reads start on 4096-byte boundaries of the file.
  uint32_t misalign = static_cast<uint32_t>((source_.Base() + target) % kIoBlock);
  // A target at file byte 5000 is 904 past a boundary, so 3192 bytes are read here and the next
  // read starts at 8192.
  if (misalign != 0) {
    uint32_t n = static_cast<uint32_t>(TimedRead(ring_.data(), kIoBlock - misalign, false));
    write_ = filled_ = n;
  }
}

uint32_t Stream::Take(uint8_t *destination, uint32_t count) {
  // Only the unbroken stretch up to the wrap can be copied at once, so a call may return less than
  // count and callers loop.
  uint32_t seg = (wrapped_ ? wrap_ : write_) - read_;
  uint32_t n = std::min({count, seg, filled_});
  if (destination) std::memcpy(destination, ring_.data() + read_, n);
  read_ += n;
  filled_ -= n;
  stream_pos_ += n;
  if (wrapped_ && read_ == wrap_) {
    read_ = 0;
    wrapped_ = false;
  }
  if (filled_ == 0) read_ = write_ = 0, wrapped_ = false;
  return n;
}

bool Stream::ReadThroughRing(uint8_t *destination, uint32_t count) {
  while (count > 0 && filled_ > 0) {
    uint32_t n = Take(destination, count);
    destination += n;
    count -= n;
  }
  if (count == 0) return true;
  // Large reads go straight into the destination, in I/O blocks.
  while (count > kIoBlock) {
    // Of 10000 bytes, 8192 go straight to the destination and 1808 are left for the ring.
    uint32_t piece = std::min(count / kIoBlock * kIoBlock, kMaxDirectPiece);
    size_t n = TimedRead(destination, piece, false);
    stream_pos_ += n;
    if (n < piece) return false;
    destination += piece;
    count -= piece;
    if (service_) service_->Service();
  }
  // The ring is empty by now. Reading a whole block keeps the file position aligned, and the
  // surplus stays in the ring for the next record.
  uint32_t n = static_cast<uint32_t>(TimedRead(ring_.data(), RoundUp(count, kIoBlock), false));
  if (n < count) return false;
  read_ = 0;
  write_ = filled_ = n;
  Take(destination, count);
  return true;
}

const uint8_t *Stream::Load(uint64_t offset, uint32_t size) {
  if (preload_) return frames_.data() + offset;
  if (offset != stream_pos_) {
    // A short skip forward drops bytes already in the ring; going back, or past what is buffered,
    // needs a seek that empties it.
    if (offset > stream_pos_ && offset - stream_pos_ <= filled_) {
      uint32_t drop = static_cast<uint32_t>(offset - stream_pos_);
      while (drop > 0) drop -= Take(nullptr, drop);
    } else {
      SeekRing(offset);
    }
  }
  if (!ReadThroughRing(frames_.data(), size)) return nullptr;
  return frames_.data();
}

bool Stream::RoomForBlock() const {
  if (filled_ + kIoBlock > ring_size_) return false;
  // After a wrap the free space is the gap before read_, and a block must fit there or it would
  // overwrite unread bytes.
  if (wrapped_) return read_ - write_ >= kIoBlock;
  return write_ + kIoBlock <= ring_size_ + kIoBlock;
}

void Stream::ReadAhead() {
  if (preload_ || at_end_ || !RoomForBlock()) return;
  uint32_t n = static_cast<uint32_t>(TimedRead(ring_.data() + write_, kIoBlock, true));
  if (n == 0) return;
  if (filled_ == 0) read_ = write_;
  write_ += n;
  filled_ += n;
  // wrap_ notes where the data really ends, which may lie past ring_size_, so that Take knows when
  // to go on from 0.
  if (!wrapped_ && write_ >= ring_size_) {
    wrap_ = write_;
    write_ = 0;
    wrapped_ = true;
  }
  stats_.ring_peak = std::max(stats_.ring_peak, filled_);
}

// This ends even when a read brings nothing, because any short read sets at_end_.
void Stream::Fill() {
  while (!preload_ && !at_end_ && RoomForBlock()) ReadAhead();
}

}  // namespace vexor
