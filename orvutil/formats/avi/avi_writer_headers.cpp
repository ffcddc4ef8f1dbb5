// The header area of a written file: the main header, one stream list per stream with
// its format and (in OpenDML files) its super index, the OpenDML header, and a JUNK
// chunk filling the area up to the movie list.
#include <algorithm>

#include "orvutil/formats/avi/avi_format.h"
#include "orvutil/formats/avi/avi_writer.h"
#include "orvutil/formats/avi/records.h"

namespace orv::avi {

namespace {

constexpr uint32_t kDibHandler = FourCC("MSVC");
constexpr uint32_t kDefaultQuality = 0xFFFFFFFFu;
constexpr uint32_t kOpenDmlHeaderBytes = 248;
// Sized for the largest number of forms, so the headers take the same room however many are used.
constexpr uint32_t kSuperIndexBytes = kIndexHeaderBytes + kMaxSegments * kSuperIndexEntryBytes;

// Rate divided by scale gives the units per second, and length counts those units: frames for
// video, sample frames for sound. A sample size of 0 marks units of varying size, as with video
// frames.
void StreamHeader(Records &r, uint32_t type, uint32_t handler, uint32_t initial_frames, uint32_t scale, uint32_t rate,
                  uint32_t length, uint32_t suggested, uint32_t sample_size, uint32_t width, uint32_t height) {
  const size_t at = r.Begin(kStreamHeader);
  r.U32(type);
  r.U32(handler);
  r.U32(0);  // flags
  r.U16(0);  // priority
  r.U16(0);  // language
  r.U32(initial_frames);
  r.U32(scale);
  r.U32(rate);
  r.U32(0);  // start
  r.U32(length);
  r.U32(suggested);
  r.U32(kDefaultQuality);
  r.U32(sample_size);
  r.U16(0);
  r.U16(0);
  r.U16(width);
  r.U16(height);
  r.End(at);
}

// The super index of a stream, or the same room as JUNK in a file that needs none.
void SuperIndex(Records &r, const std::vector<AviWriter::SuperEntry> &entries, uint32_t chunk_id) {
  if (entries.empty()) {
    const size_t at = r.Begin(kJunk);
    r.Zeros(kSuperIndexBytes);
    r.End(at);
    return;
  }
  const size_t at = r.Begin(kStreamIndex);
  // Entry size in 32-bit words: a 64-bit offset and two 32-bit fields make 4.
  r.U16(kSuperIndexEntryBytes / 4);
  r.U8(0);
  r.U8(kIndexOfIndexes);
  r.U32(static_cast<uint32_t>(entries.size()));
  r.U32(chunk_id);
  r.Zeros(12);
  for (const AviWriter::SuperEntry &e : entries) {
    r.U64(e.offset);
    r.U32(e.size);
    r.U32(e.duration);
  }
  // Unused entries are zero. The count cannot exceed kMaxSegments, as each form adds at most one
  // entry per stream and WriteUnlistedChunk refuses further forms.
  r.Zeros((kMaxSegments - entries.size()) * kSuperIndexEntryBytes);
  r.End(at);
}

}  // namespace

// Builds the whole header area in memory, exactly kHeaderAreaBytes long, from the final counts.
// Close calls it after the last EndSegment and writes the result at offset 0.
std::vector<uint8_t> AviWriter::BuildHeaders() const {
  const bool mjpeg = options_.codec == VideoCodec::kMjpeg;
  const uint32_t w = video_.width, h = video_.height;
  const uint32_t bits = mjpeg ? 24 : video_.bits;
  const uint32_t image_bytes = (bits * w + 31) / 32 * 4 * h;
  // Without sound this and the byte rate are 0; the division by align below is reached only with
  // sound.
  const uint32_t align = sound_.bits * sound_.channels / 8;
  const uint32_t bytes_per_second = sound_.samples_per_second * align;
  const uint32_t streams = has_sound_ ? 2 : 1;

  Records r;
  const size_t riff = r.Begin(kRiff, kFormAvi);
  const size_t hdrl = r.Begin(kList, kListHeaders);
  const size_t avih = r.Begin(kMainHeader);
  // Microseconds per frame: 30000 / 1001 gives 33366. The product is 64-bit because a scale above
  // 4294 would overflow 32 bits.
  r.U32(static_cast<uint32_t>(1000000ull * video_.scale / video_.rate));
  // Upper estimate of the data rate, as if every frame were as large as the largest chunk; held to
  // 32 bits below.
  const uint64_t video_rate = static_cast<uint64_t>(max_chunk_[0]) * video_.rate / video_.scale;
  r.U32(static_cast<uint32_t>(std::min<uint64_t>(video_rate + bytes_per_second, 0xFFFFFFFFu)));
  r.U32(0);
  r.U32(kMainHasIndex | (has_sound_ ? kMainInterleaved : 0));
  // Frames of the first form only; the OpenDML header below carries the total.
  r.U32(frames_in_first_);
  r.U32(0);
  r.U32(streams);
  r.U32(std::max(max_chunk_[0], max_chunk_[1]));
  r.U32(w);
  r.U32(h);
  r.Zeros(16);
  r.End(avih);

  size_t strl = r.Begin(kList, kListStream);
  StreamHeader(r, kStreamVideo, mjpeg ? kCodecMjpeg : kDibHandler, 0, video_.scale, video_.rate, frames_,
               std::max(max_chunk_[0], mjpeg ? 0u : image_bytes), 0, w, h);
  size_t strf = r.Begin(kStreamFormat);
  r.U32(kBitmapHeaderBytes);
  r.U32(w);
  // A positive height means bottom-up rows, the order in which PutPixels stores them.
  r.U32(h);
  r.U16(1);
  r.U16(bits);
  r.U32(mjpeg ? kCodecMjpeg : kBiRgb);
  r.U32(mjpeg ? w * h * 3 : image_bytes);
  r.U32(0);
  r.U32(0);
  r.U32(bits == 8 ? 256 : 0);
  r.U32(0);
  if (bits == 8) {
    // An entry is red << 16 | green << 8 | blue, so in the file its bytes run blue, green, red,
    // zero.
    for (uint32_t entry : first_palette_) r.U32(entry);
  }
  r.End(strf);
  SuperIndex(r, super_index_[0], mjpeg ? FourCC("00dc") : FourCC("00db"));
  r.End(strl);

  if (has_sound_) {
    strl = r.Begin(kList, kListStream);
    // Three quarters of a second in sample frames, rounded up to a multiple of 4: 22050 gives
    // 16537, then 16540.
    const uint32_t initial = (sound_.samples_per_second * 3 / 4 + 3) & ~3u;
    // Scale is the bytes of a sample frame and rate the bytes per second: 176400 / 4 = 44100 for
    // 16-bit stereo.
    StreamHeader(r, kStreamAudio, 0, initial, align, bytes_per_second, static_cast<uint32_t>(sound_bytes_ / align),
                 max_chunk_[1], align, 0, 0);
    strf = r.Begin(kStreamFormat);
    r.U16(kWaveFormatPcm);
    r.U16(sound_.channels);
    r.U32(sound_.samples_per_second);
    r.U32(bytes_per_second);
    r.U16(align);
    r.U16(sound_.bits);
    r.U16(0);
    r.End(strf);
    SuperIndex(r, super_index_[1], FourCC("01wb"));
    r.End(strl);
  }

  const size_t odml = r.Begin(kList, kListOpenDml);
  const size_t dmlh = r.Begin(kOpenDmlHeader);
  // The total over all forms; the rest of this header stays zero.
  r.U32(frames_);
  r.Zeros(kOpenDmlHeaderBytes - 4);
  r.End(dmlh);
  r.End(odml);
  r.End(hdrl);

  // The rest of the area up to the movie list (the area is sized for the largest
  // headers: two streams, a palette and full super indexes).
  static_assert(12 + 12 + 64 + 12 + 64 + 8 + 40 + 1024 + 2 * (8 + kSuperIndexBytes) + 12 + 64 + 8 + 18 + 12 + 8 +
                    kOpenDmlHeaderBytes + 8 <=
                kHeaderAreaBytes);
  const size_t junk = r.Begin(kJunk);
  // The assertion above keeps this difference from going below zero.
  r.Zeros(kHeaderAreaBytes - r.size());
  // Begin's result is the offset of the size field, so the data starts 4 bytes later and runs to
  // the end of the area.
  StoreLe32(&r.bytes()[junk], static_cast<uint32_t>(kHeaderAreaBytes - junk - 4));
  // The form reaches far beyond this buffer, so its size comes from EndSegment and not from
  // Records.
  StoreLe32(&r.bytes()[riff], first_riff_size_);
  return std::move(r.bytes());
}

}  // namespace orv::avi
