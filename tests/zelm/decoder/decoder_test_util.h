// Shared helpers of the reader's tests: decoding one plane packet into a plane, and
// flat planes and movies made with the test-side writers.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "movie_writer.h"
#include "plane_writer.h"
#include "zelm/decoder/plane_decoder.h"
#include "zelm/decoder/reader.h"

namespace zelm::testing {

// A plane with its previous frame and the bundle buffers to decode into it.
struct TestPlane {
  TestPlane(uint32_t w, uint32_t h) : width(w), height(h), current(w * h, 0), previous(w * h, 0) {
    const uint32_t columns = w / kBlockSize;
    memory.assign(decoder::PlaneBundles::BytesFor(columns) / 8 + 2, 0);
    bundles.Attach(reinterpret_cast<uint8_t *>(memory.data()), columns);
  }
  decoder::PlaneResult Decode(const std::vector<uint8_t> &packet, bool sign_magnitude = false) {
    const decoder::PlaneTarget t{current.data(), previous.data(), static_cast<int32_t>(width), width, height};
    return decoder::DecodePlane(packet, t, bundles, sign_magnitude);
  }
  uint8_t at(uint32_t x, uint32_t y) const { return current[y * width + x]; }
  uint8_t before(uint32_t x, uint32_t y) const { return previous[y * width + x]; }

  uint32_t width, height;
  std::vector<uint8_t> current, previous;
  std::vector<uint64_t> memory;
  decoder::PlaneBundles bundles;
};

// A packet whose every block is a fill of one colour.
inline std::vector<uint8_t> FlatPlane(uint32_t w, uint32_t h, uint8_t colour, bool sign_magnitude = false) {
  PlaneWriter p(w, h, {.sign_magnitude_colours = sign_magnitude});
  for (uint32_t i = 0; i < (w / 8) * (h / 8); ++i) p.Fill(colour);
  return p.Finish();
}

// A frame of flat planes for a movie of the given geometry and revision.
inline FrameSpec FlatFrame(const MovieSpec &spec, uint8_t y, uint8_t cr, uint8_t cb, uint8_t alpha = 0,
                           bool key = true) {
  const PlaneGeometry g = GeometryOf(spec.width, spec.height);
  const bool sm = spec.revision != Revision::kI;
  FrameSpec f;
  f.key = key;
  f.y = FlatPlane(g.luma_width, g.luma_height, y, sm);
  if (!(spec.video_flags & kVideoGrey)) {
    f.cr = FlatPlane(g.chroma_width, g.chroma_height, cr, sm);
    f.cb = FlatPlane(g.chroma_width, g.chroma_height, cb, sm);
  }
  if (spec.video_flags & kVideoAlpha) f.alpha = FlatPlane(g.luma_width, g.luma_height, alpha, sm);
  return f;
}

inline std::string TempPath(const std::string &stem) {
  return ::testing::TempDir() + "zelmdec_" + stem + "_" +
         std::to_string(reinterpret_cast<uintptr_t>(&stem) & 0xFFFF) + ".zlm";
}

inline decoder::Reader &Internal(CVReader *r) { return *decoder::FromPublic(r); }
inline const decoder::PlaneSet &Shown(CVReader *r) { return Internal(r).sets[Internal(r).shown]; }

}  // namespace zelm::testing
