// Reading frame records: all at once (preload) or through a ring buffer filled with
// 4096-byte reads aligned to the file, with read-ahead while the player waits.
#pragma once

#include <cstdint>

#include "vex/decoder/memory.h"
#include "vex/decoder/sound_backend.h"
#include "vex/decoder/source.h"

namespace vexor {

struct ReadStats {
  uint64_t foreground_nanos = 0;
  uint64_t foreground_bytes = 0;
  uint64_t background_nanos = 0;
  uint64_t background_bytes = 0;
  uint32_t ring_peak = 0;
};

enum class SetUpStatus { kReady, kNoMemory, kTooShort };

class Stream {
 public:
  Stream(Source &source, MemoryUse *use) : source_(source), use_(use) {}

  // Preload: reads total bytes of records at data_start into one buffer.
  SetUpStatus SetUpPreload(uint64_t data_start, uint64_t total);
  // Ring: a ring of ring_size bytes and a frame buffer for the largest record (only
  // memory can fail).
  SetUpStatus SetUpRing(uint64_t data_start, uint32_t ring_size, uint32_t largest);
  void SetReadSpeed(uint32_t bytes_per_second) { read_speed_ = bytes_per_second; }
  // Serviced between the pieces of long reads to keep sound devices fed: the master
  // track's back end.
  void SetService(SoundBackEnd *service) { service_ = service; }

  // Loads the record at the given offset from the first record (the next one in
  // sequence when it follows the current one). Returns the record's bytes or null
  // after a short read.
  const uint8_t *Load(uint64_t offset, uint32_t size);
  // One 4096-byte read-ahead into the ring, when there is room.
  void ReadAhead();
  // Reads ahead until the ring is full.
  void Fill();

  bool preloaded() const { return preload_; }
  uint32_t ring_size() const { return ring_size_; }
  const ReadStats &stats() const { return stats_; }

 private:
  size_t TimedRead(void *destination, size_t count, bool background);
  void SeekRing(uint64_t offset);
  bool ReadThroughRing(uint8_t *destination, uint32_t count);
  uint32_t Take(uint8_t *destination, uint32_t count);
  bool RoomForBlock() const;

  Source &source_;
  MemoryUse *use_;
  bool preload_ = false;
  uint64_t data_start_ = 0;
  uint32_t read_speed_ = 0;
  SoundBackEnd *service_ = nullptr;
  ReadStats stats_;

  Block frames_;  // preload: every record; ring: the current record
  Block ring_;
  uint32_t ring_size_ = 0;      // R; the allocation has one more I/O block
  uint32_t read_ = 0;           // next byte to hand out
  uint32_t write_ = 0;          // next byte to fill
  uint32_t wrap_ = 0;           // end of the data before it continues at 0
  bool wrapped_ = false;
  uint32_t filled_ = 0;
  uint64_t stream_pos_ = 0;     // record offset of the byte at read_
  bool at_end_ = false;         // the source gave less than asked
};

}  // namespace vexor
