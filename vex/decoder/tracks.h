// Audio tracks of an open movie: their rings, the accumulators that pace the
// picture by the master track's sound, silence when the device runs dry, pausing.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <span>

#include "taudio.h"
#include "vex/decoder/dpcm_packet.h"
#include "vex/decoder/constants.h"
#include "vex/decoder/memory.h"
#include "vex/decoder/sound_backend.h"

namespace vexor {

struct TransformCloser {
  void operator()(TADecoder *d) const { TADecClose(d); }
};

struct Track {
  SoundTrack out;
  SoundBackEnd *back_end = nullptr;  // the one that opened the track serves it to the end
  Block ring;
  uint32_t info = 0;
  bool compressed = false;
  bool transform = false;
  uint64_t bytes_per_frame_1024 = 0;
  // Accumulators in 1/1024 byte, and whole bytes added at rebasing.
  uint64_t wait_acc = 0;
  uint64_t late_acc = 0;
  uint64_t clock_base = 0;
  uint64_t queued = 0;            // bytes written since the start or the last reset
  uint32_t overflows = 0;
  uint32_t sound_skips = 0;
  uint32_t silence_lead = 0;
  bool no_data = false;           // the frame has no chunk for this (master) track
  bool silence_inserted = false;
  std::unique_ptr<TADecoder, TransformCloser> transform_decoder;
};

// The tracks of one handle.
struct TrackSet {
  std::array<std::unique_ptr<Track>, kTrackCount> tracks;
  int master = -1;
  bool paused = false;
  uint32_t pause_frame = 0;
  bool frame_pending = false;     // a decoded frame waits for its sound
  std::unique_ptr<PacketTrees> packet_trees;  // shared by the compressed tracks

  Track *master_track() const { return master >= 0 ? tracks[master].get() : nullptr; }
};

// One chunk of the loaded record (null data when the record has none for the track).
struct Chunk {
  const uint8_t *data = nullptr;  // from the length word on
  uint32_t size = 0;
};

struct DecoderState;

// Opens the tracks the open flags ask for; returns the track bits of those opened.
uint32_t OpenTracks(DecoderState &p, uint32_t open_flags);
// Decodes the loaded frame's chunks into the rings.
void DecodeAudio(DecoderState &p);
// Whether the decoded frame is late (its sound is half a second past).
bool FrameIsLate(DecoderState &p);
// Whether the loaded frame may be shown by the master track's clock.
bool MayShow(DecoderState &p);
// Back to the start (frame 0): rings emptied, accumulators cleared.
void ResetTracks(DecoderState &p);
void CloseTracks(DecoderState &p);
// Pause (false) or resume (true); false when resuming failed. A resume at the frame
// where the sound paused continues the sound; at another frame, or with force_lead,
// the device starts on a lead of silence.
bool SetSound(DecoderState &p, bool on, bool force_lead = false);
// Decodes a chunk of track k into out (whole sample frames, out.size() bytes at most);
// returns the count.
uint32_t DecodeChunkInto(DecoderState &p, int k, std::span<uint8_t> out);
// Bytes per second of a track by its header word (rate x channels x bytes per sample).
uint64_t HeaderBytesPerSecond(uint32_t track_info);
// Bytes a chunk of the track decodes to.
uint32_t ChunkOutputBytes(const Track &t, const Chunk &c);

}  // namespace vexor
