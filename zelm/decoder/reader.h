// The reader behind CVOpen: its public fields first, then the file, the tables, the
// plane buffers and the frame data.
#pragma once

#include <cstdint>
#include <span>

#include "orvutil.h"
#include "platform/file.h"
#include "taudio.h"
#include "zelm/decoder/bundles.h"
#include "zelm/format/container.h"
#include "zelmdec.h"

namespace zelm::decoder {

// Y, then the first and second chrominance planes right behind it (the conversion
// finds them there), and the alpha plane when decoded.
struct PlaneSet {
  uint8_t *y = nullptr;
  uint8_t *cr = nullptr;
  uint8_t *cb = nullptr;
  uint8_t *alpha = nullptr;
};

// Largest frame size accepted, per side: the plane buffers of a larger frame would
// cost far more than any file could justify.
inline constexpr uint32_t kMaxDimension = 4096;

struct Reader {
  CVReader pub;  // must stay first: callers read these fields through CVReader *

  // The file.
  orv::platform::FileHandle file = orv::platform::kInvalidFile;
  bool owns_file = false;
  uint64_t base = 0;       // where the movie starts in the file
  uint64_t file_size = 0;  // bytes from base to the end of the file at open

  FileHeader header;
  uint32_t open_flags = 0;
  bool sign_magnitude_colours = false;  // revisions f, g, h
  bool y_skip_offset = false;           // revision i
  bool grey = false;
  bool has_alpha = false;     // the packets carry an alpha plane
  bool decode_alpha = false;  // and the caller wants it

  // Track table and frame index (index_capacity + 1 entries, offsets checked at open).
  uint32_t *largest_decoded = nullptr;
  uint32_t *track_format = nullptr;
  uint32_t *track_id = nullptr;
  uint32_t *index = nullptr;

  // Planes: Y is (2 x padded chroma width) x (2 x padded chroma height).
  PlaneGeometry geometry{};
  int32_t luma_pitch = 0;
  uint32_t luma_rows = 0;
  uint8_t *plane_block = nullptr;  // the sets, alpha planes and bundle buffers
  PlaneSet sets[2];
  uint32_t shown = 0;  // the set holding the last decoded frame
  bool single_set = false;
  PlaneBundles bundles;

  // Frame data: the whole frame area in memory, or a buffer for one record.
  uint8_t *frame_data = nullptr;
  uint64_t frame_data_offset = 0;  // file offset (from base) of frame_data[0] when preloaded
  uint32_t frame_data_size = 0;
  bool preloaded = false;
  std::span<const uint8_t> record;  // the current frame's record
  bool frame_decoded = false;

  bool video_on = true;
  int32_t sound_track = -1;
};

inline Reader *FromPublic(CVReader *r) { return reinterpret_cast<Reader *>(r); }

// Reads record `frame` (1-based, within the frame count) and makes it current.
void ReadFrameRecord(Reader &r, uint32_t frame);
// Decodes the current record's video into the planes.
void DecodeVideo(Reader &r);
// Frees the frame data, closes the file, frees the reader.
void Destroy(Reader *r);

}  // namespace zelm::decoder

// A decoder for one audio track of an open reader.
struct CVTrack {
  uint32_t sample_rate;
  uint32_t bits;         // 16, or 8 for tracks made from 8-bit sound
  uint32_t channels;
  uint32_t buffer_size;  // bytes CVTrackDecode may write
  uint32_t track_index;
  TADecoder *decoder;
  zelm::decoder::Reader *reader;
};
