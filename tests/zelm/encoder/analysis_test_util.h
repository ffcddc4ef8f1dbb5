// Shared helpers of the analysis tests: planes made of known content, and a plane's
// chosen codings written with the test-side writer, so that a reader can decode what
// the analysis chose and compare it with the encoder's own reconstruction.
#pragma once

#include <cstdint>
#include <random>
#include <vector>

#include "plane_writer.h"
#include "zelm/decoder/plane_decoder.h"
#include "zelm/encoder/plane_analysis.h"

namespace zelm::encoder::testing {

// The view points into pixels and owns nothing: it is valid only while the plane lives and the
// vector is not reallocated. Rows are packed, so the stride equals the width.
struct TestPlane {
  TestPlane(uint32_t w, uint32_t h, uint8_t value = 0) : width(w), height(h), pixels(size_t{w} * h, value) {}
  PlaneView view() const { return {pixels.data(), static_cast<int32_t>(width), width, height}; }
  uint8_t &at(uint32_t x, uint32_t y) { return pixels[size_t{y} * width + x]; }
  uint32_t width, height;
  std::vector<uint8_t> pixels;
};

// Smooth gradients, a few hard edges and some noise: natural enough that every kind of
// coding has a chance.
inline TestPlane NaturalPlane(uint32_t w, uint32_t h, uint32_t seed, int32_t shift_x = 0, int32_t shift_y = 0) {
  TestPlane p(w, h);
  std::mt19937 rng(seed);
  std::uniform_int_distribution<int> noise(-3, 3);
  for (uint32_t y = 0; y < h; ++y)
    for (uint32_t x = 0; x < w; ++x) {
      // The picture is computed at shifted coordinates, so a second plane with another shift shows
      // the same shapes moved. The noise is drawn in raster order and does not move with them.
      const int sx = static_cast<int>(x) - shift_x, sy = static_cast<int>(y) - shift_y;
      // A positive shift can make sx and sy negative, and % keeps the sign: sx = -6, sy = 0 gives
      // 60 - 18 = 42. Larger shifts can go below zero, which the clamp before the narrowing cast
      // catches.
      int v = 60 + (sx * 3 + sy * 2) % 120;
      if ((sx / 24 + sy / 16) % 3 == 0) v = 200;
      if (sx % 40 > 30 && sy % 32 > 20) v = 30 + (sx * sy) % 7;
      if ((sx / 8) % 5 == 2) v += noise(rng) * 5;
      p.at(x, y) = static_cast<uint8_t>(std::clamp(v + noise(rng), 0, 255));
    }
  return p;
}

// The analysis of one plane, allocated and merged alone with the given budget.
struct AnalysedPlane {
  PlaneAnalysis analysis;
  // The steps must run in this order, since later ones work on what earlier ones left in the
  // analysis. The analysis keeps the input views, so the source and reference planes must outlive
  // its use in WritePlane.
  void Run(const PlaneInputs &in, uint32_t budget, bool merge = true) {
    analysis.Reset(in);
    const SadKernels sad = BestSadKernels();
    analysis.SearchMotion(sad, RunSerially);
    analysis.AnalyseBlocks(sad, RunSerially);
    analysis.AnalyseAreas(sad, RunSerially);
    // The allocation takes a list of planes that share a budget; here one plane has it all.
    PlaneAnalysis *planes[] = {&analysis};
    AllocateBlocks(planes, budget);
    if (merge) MergeAreas(planes, budget);
  }
};

inline void Emit(zelm::testing::PlaneWriter &w, const BlockCode &code) {
  switch (code.type) {
    case BlockType::kSkip:
      w.Skip();
      break;
    case BlockType::kMotion:
      w.Motion(code.dx, code.dy);
      break;
    case BlockType::kFill:
      w.Fill(code.colours[0]);
      break;
    case BlockType::kRaw:
      w.Raw(code.colours);
      break;
    case BlockType::kPattern:
      w.Pattern(code.colours[0], code.colours[1], code.pattern_rows);
      break;
    case BlockType::kRun: {
      std::vector<zelm::testing::RunPiece> pieces;
      uint32_t colour = 0;
      for (uint32_t i = 0; i < code.runs.count; ++i) {
        const RunPiece &p = code.runs.pieces[i];
        // A single piece stores one colour for its whole length, any other one colour per pixel. A
        // single piece of 5 followed by a plain piece of 3 takes colour 0, then colours 1 to 3.
        const uint32_t n = p.single ? 1 : p.length;
        pieces.push_back({p.length, p.single,
                          std::vector<uint8_t>(code.colours.begin() + colour, code.colours.begin() + colour + n)});
        colour += n;
      }
      w.Run(code.scan_pattern, pieces);
      break;
    }
    case BlockType::kIntra:
      // The first coefficient is passed twice, on its own as the DC value and again inside the
      // whole array.
      w.Intra(static_cast<int16_t>(code.coefficients[0]), code.coefficients, code.quantiser);
      break;
    case BlockType::kInter:
      w.Inter(code.dx, code.dy, static_cast<int16_t>(code.coefficients[0]), code.coefficients, code.quantiser);
      break;
    case BlockType::kResidue:
      w.Residue(code.dx, code.dy, code.residue, code.residue_uses);
      break;
    // Nothing is written here because WritePlane writes the scaled header itself and then emits
    // the inner coding under its own type.
    case BlockType::kScaled:
      break;
  }
}

// The packet of the plane's chosen codings and the encoder's reconstruction of it.
inline std::vector<uint8_t> WritePlane(const PlaneAnalysis &plane, std::vector<uint8_t> &reconstruction) {
  const uint32_t w = plane.inputs().source.width, h = plane.inputs().source.height;
  reconstruction.assign(size_t{w} * h, 0);
  zelm::testing::PlaneWriter writer(w, h);
  BlockCode code;
  for (uint32_t by = 0; by < plane.blocks_y(); ++by)
    for (uint32_t bx = 0; bx < plane.blocks_x(); ++bx) {
      const BlockRecord &b = plane.block(bx, by);
      if (b.type == static_cast<uint8_t>(BlockType::kScaled)) {
        // A scaled area covers two block rows and starts on an even one. Its coding and pixels
        // were handled there, so the odd row only marks the repeat.
        if (by % 2) {
          writer.ScaledAgain();
        } else {
          CodeChosenBlock(plane, bx, by, code);
          // The area's inner coding type is kept in the record of its right-hand neighbour, as the
          // left one already says scaled.
          writer.Scaled(static_cast<BlockType>(plane.block(bx + 1, by).type));
          Emit(writer, code);
          for (uint32_t y = 0; y < 16; ++y)
            for (uint32_t x = 0; x < 16; ++x)
              reconstruction[size_t{by * 8 + y} * w + bx * 8 + x] = code.pixels[(y / 2) * 8 + x / 2];
        }
        // Together with the loop's own increment this steps over the area's second column.
        ++bx;
        continue;
      }
      CodeChosenBlock(plane, bx, by, code);
      Emit(writer, code);
      for (uint32_t y = 0; y < 8; ++y)
        for (uint32_t x = 0; x < 8; ++x) reconstruction[size_t{by * 8 + y} * w + bx * 8 + x] = code.pixels[y * 8 + x];
    }
  return writer.Finish();
}

// Decodes a packet over the reference; false when the reader found it malformed.
inline bool DecodeInto(const std::vector<uint8_t> &packet, const TestPlane &reference, std::vector<uint8_t> &out) {
  const uint32_t columns = reference.width / kBlockSize;
  // 64-bit words give the bundle memory 8-byte alignment, and the two extra words cover the
  // division's rounding: 100 bytes become 14 words, or 112 bytes. The vector must outlive the
  // bundles attached to it.
  std::vector<uint64_t> memory(decoder::PlaneBundles::BytesFor(columns) / 8 + 2, 0);
  decoder::PlaneBundles bundles;
  bundles.Attach(reinterpret_cast<uint8_t *>(memory.data()), columns);
  // The output starts at zero and not as a copy of the reference, so a skipped block matches only
  // if the decoder really copies it.
  out.assign(reference.pixels.size(), 0);
  const decoder::PlaneTarget t{out.data(), reference.pixels.data(), static_cast<int32_t>(reference.width),
                               reference.width, reference.height};
  return decoder::DecodePlane(packet, t, bundles, false).complete;
}

}  // namespace zelm::encoder::testing
