// Moving between frame records and decoding their video: CVNextFrame, CVGoto,
// CVDecodeFrame, CVSetVideo.
#include <algorithm>
#include <cstring>

#include "zelm/decoder/plane_decoder.h"
#include "zelm/decoder/reader.h"
#include "zelm/format/frame_record.h"

namespace zelm::decoder {
namespace {

namespace pf = orv::platform;

// Selecting a frame and decoding it are separate steps: ReadFrameRecord points r.record at the
// frame's bytes and clears frame_decoded, and CVDecodeFrame turns that record into pixels once.
// DecodeVideo walks the video packet with a single position, pos, through alpha, Y and the two
// chrominance planes, and each plane leaves pos where the next one begins. The planes are built on
// the picture decoded last, whichever frame that was, so the order of decoding matters, not just
// the frame number.
constexpr uint32_t kSkipOffsetBytes = 4;

// A plane packet that a skip offset delimits: the offset counts its own four bytes.
// Offsets that point before their own end or past the video packet are clipped.
std::span<const uint8_t> SkipDelimited(std::span<const uint8_t> video, size_t *pos) {
  if (video.size() - *pos < kSkipOffsetBytes) {
    *pos = video.size();
    return {};
  }
  // An offset of 20 with 100 bytes left gives a 16-byte packet and moves pos by 20; an offset of 0
  // is raised to 4 and gives an empty packet. The check above keeps the upper bound from falling
  // below 4.
  const uint64_t skip = std::clamp<uint64_t>(LoadLe32(video.data() + *pos), kSkipOffsetBytes, video.size() - *pos);
  const auto packet = video.subspan(*pos + kSkipOffsetBytes, static_cast<size_t>(skip - kSkipOffsetBytes));
  *pos += static_cast<size_t>(skip);
  return packet;
}

// A plane packet that runs to the end of the video packet; the next one starts at the
// word after the last word its bits touched.
PlaneResult DecodeRest(Reader &r, std::span<const uint8_t> video, size_t *pos, const PlaneTarget &target) {
  const PlaneResult result = DecodePlane(video.subspan(*pos), target, r.bundles, r.sign_magnitude_colours);
  *pos += static_cast<size_t>(std::min<uint64_t>(result.word_bytes, video.size() - *pos));
  return result;
}

}  // namespace

void ReadFrameRecord(Reader &r, uint32_t frame) {
  const uint32_t k = frame - 1;
  const uint64_t start = r.index[k] & kIndexOffsetMask;
  // A record ends where the next index entry starts, so even the last frame needs an entry behind
  // it.
  const uint32_t size = (r.index[k + 1] & kIndexOffsetMask) - static_cast<uint32_t>(start);
  if (r.preloaded) {
    r.record = {r.frame_data + (start - r.frame_data_offset), size};
  } else {
    size_t done = 0;
    if (pf::Seek(r.file, r.base + start)) {
      while (done < size) {
        const size_t got = pf::Read(r.file, r.frame_data + done, size - done);
        if (got == 0) break;
        done += got;
      }
    }
    // After a failed seek or a short read the record covers just the bytes that arrived, not
    // leftovers of the previous record.
    r.record = {r.frame_data, done};
  }
  r.pub.frame = frame;
  r.frame_decoded = false;
}

void DecodeVideo(Reader &r) {
  uint32_t video_at = 0;
  if (!FindVideoPacket(r.record, r.header.track_count, &video_at)) return;
  const std::span<const uint8_t> video = r.record.subspan(video_at);
  // With two sets the new picture goes into the one not shown, so the reference stays intact while
  // the planes are built.
  const uint32_t target_set = r.single_set ? 0 : r.shown ^ 1;
  const PlaneSet &out = r.sets[target_set];
  const PlaneSet &ref = r.sets[r.shown];
  const PlaneGeometry &g = r.geometry;
  const int32_t luma_pitch = r.luma_pitch, chroma_pitch = luma_pitch / 2;
  size_t pos = 0;
  if (r.has_alpha) {
    // The alpha packet is stepped over even when it isn't decoded, because Y starts behind it.
    const auto alpha = SkipDelimited(video, &pos);
    if (r.decode_alpha)
      DecodePlane(alpha, {out.alpha, ref.alpha, luma_pitch, g.luma_width, g.luma_height}, r.bundles,
                  r.sign_magnitude_colours);
  }
  const PlaneTarget luma{out.y, ref.y, luma_pitch, g.luma_width, g.luma_height};
  if (r.y_skip_offset) {
    DecodePlane(SkipDelimited(video, &pos), luma, r.bundles, r.sign_magnitude_colours);
  } else {
    DecodeRest(r, video, &pos, luma);
  }
  if (!r.grey) {
    DecodeRest(r, video, &pos, {out.cr, ref.cr, chroma_pitch, g.chroma_width, g.chroma_height});
    DecodeRest(r, video, &pos, {out.cb, ref.cb, chroma_pitch, g.chroma_width, g.chroma_height});
  }
  r.shown = target_set;
}

}  // namespace zelm::decoder

using namespace zelm::decoder;

extern "C" ORV_API void CVDecodeFrame(CVReader *pub) noexcept {
  if (!pub) return;
  Reader &r = *FromPublic(pub);
  // Decoding the same record twice would apply its changes to its own result.
  if (!r.video_on || r.frame_decoded) return;
  DecodeVideo(r);
  r.frame_decoded = true;
}

extern "C" ORV_API void CVNextFrame(CVReader *pub) noexcept {
  if (!pub) return;
  Reader &r = *FromPublic(pub);
  ReadFrameRecord(r, r.pub.frame >= r.pub.frame_count ? 1 : r.pub.frame + 1);
}

extern "C" ORV_API void CVGoto(CVReader *pub, uint32_t frame) noexcept {
  if (!pub) return;
  Reader &r = *FromPublic(pub);
  // The clamp needs a frame count of at least 1, which CVOpen ensures.
  ReadFrameRecord(r, std::clamp<uint32_t>(frame, 1, r.pub.frame_count));
}

extern "C" ORV_API void CVSetVideo(CVReader *pub, uint32_t on) noexcept {
  if (pub) FromPublic(pub)->video_on = on != 0;
}
