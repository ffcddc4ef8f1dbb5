// The audio chunks of one palette-video track: each call takes the next piece of the
// track's sound from a source and appends one chunk, length word first, to the
// output file, as raw PCM, as a differential PCM packet with its own byte trees, or
// as transform-audio frames.
//
//   auto coder = SoundChunkCoder::Create(format, SoundCoding::kDpcm, quality, error);
//   coder->SetOutput(file);
//   per frame that carries the track: coder->Put(source, bytes, sizes);
//
// Raw and differential chunks hold exactly the bytes asked for (fewer at the end of
// the source). A transform chunk holds whole codec frames and never more than asked
// for: what is left over waits for the next chunk, so a track's running total
// trails the requests by less than one codec frame.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "orvutil.h"
#include "orvutil/output/dpcm_packet_writer.h"
#include "orvutil/output/sound_chunk_format.h"

namespace orv::media {

// Where a coder takes the track's sound from.
class SoundSource {
 public:
  virtual ~SoundSource() = default;
  // Fills the start of `out` with the next bytes of sound (whole sample frames) and
  // returns their count; fewer than asked only at the end of the sound.
  virtual uint32_t Read(std::span<uint8_t> out) = 0;
};

// What the last chunk holds.
struct ChunkSizes {
  uint32_t decoded = 0;  // sound bytes it decodes to; 0: no chunk was written
  uint32_t chunk = 0;    // its bytes, length word included
};

class SoundChunkCoder {
 public:
  // Null with `error` set for a format the track cannot hold (8 or 16 bits, 1 or 2
  // channels, a rate of 1..16777215 Hz; transform audio needs 16 bits and at least
  // 16000 Hz), a quality above 99, or no memory.
  static std::unique_ptr<SoundChunkCoder> Create(const SoundFormat &format, SoundCoding coding, uint32_t quality,
                                                 std::string &error);
  ~SoundChunkCoder();

  // The file the chunks go to, written from its current position.
  void SetOutput(ORVFile *output);

  // Appends one chunk with the next `bytes` bytes of sound (rounded down to whole
  // sample frames). Writes nothing (decoded 0) when there is nothing to code. False
  // when a tree could not be built or the file could not be written.
  bool Put(SoundSource &source, uint32_t bytes, ChunkSizes &sizes);

  // The header's TrackInfo word for the track.
  uint32_t TrackInfo() const;
  const SoundFormat &format() const { return format_; }
  SoundCoding coding() const { return coding_; }
  const DeltaRule &rule() const { return rule_; }
  // The coder's own codec or byte coders, for records that show them.
  TAEncoder *transform() const { return transform_; }
  const PacketCoders &coders() const { return coders_; }

 private:
  struct Key {};  // only Create makes coders

 public:
  SoundChunkCoder(Key, const SoundFormat &format, SoundCoding coding, uint32_t quality);

 private:
  bool PutRaw(SoundSource &source, uint32_t bytes, ChunkSizes &sizes);
  bool PutDpcm(SoundSource &source, uint32_t bytes, ChunkSizes &sizes);
  bool PutTransform(SoundSource &source, uint32_t bytes, ChunkSizes &sizes);
  // Reads up to `bytes` into the buffer, grown when needed; returns the count.
  uint32_t Fill(SoundSource &source, uint32_t bytes);
  // Pads to kChunkAlign (unless raw) and writes the length word at `start`.
  bool Finish(uint32_t start, bool pad, ChunkSizes &sizes, uint32_t decoded);

  SoundFormat format_;
  SoundCoding coding_;
  uint32_t quality_;
  DeltaRule rule_;
  ORVFile *output_ = nullptr;
  PacketCoders coders_{};
  TAEncoder *transform_ = nullptr;
  uint32_t staged_ = 0;         // transform: bytes waiting in the codec's input area
  uint64_t coded_input_ = 0;    // transform: bytes handed to the codec
  uint64_t represented_ = 0;    // transform: bytes its frames stand for
  bool source_ended_ = false;
  bool first_frame_ = true;
  std::vector<uint8_t> buffer_;
  std::vector<uint16_t> deltas_;
};

}  // namespace orv::media
