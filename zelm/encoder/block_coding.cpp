// Rebuilding a coding from its type and parameter.
#include "zelm/encoder/block_coding.h"

#include <algorithm>

#include "zelm/encoder/forward_transform.h"
#include "zelm/encoder/residue_sweep.h"
#include "zelm/encoder/two_colour.h"
#include "zelm/format/coefficients.h"
#include "zelm/format/dequant_tables.h"
#include "zelm/format/scan_tables.h"

namespace zelm::encoder {

// Turns a block type and its 16-bit parameter into a filled BlockCode: the values to send and the
// pixels that follow from them. CodeBlock unpacks the parameter and passes it to the function for
// that type, or fills the simple types in place. The lossy codings build their pixels from the
// reduced values, not from the source, so the loss shows in the result. Inter and residue codings
// start from the prediction and add to it.
void CodeRun(const Pixels &source, uint32_t pattern, uint32_t tolerance, BlockCode &code) {
  code.type = BlockType::kRun;
  code.scan_pattern = pattern;
  std::array<uint8_t, 64> along, flat;
  AlongPattern(source.data(), pattern, along);
  FlattenRuns(along, tolerance, flat);
  LayOutRuns(flat, code.runs);
  code.colour_count = 0;
  for (uint32_t i = 0; i < code.runs.count; ++i) {
    const RunPiece &p = code.runs.pieces[i];
    if (p.single) {
      // A single piece sends one colour however long it is, any other piece one per position: a
      // single piece of length 5 and then a plain one of length 3 give 4 colours.
      code.colours[code.colour_count++] = flat[p.start];
    } else {
      for (uint32_t k = 0; k < p.length; ++k) code.colours[code.colour_count++] = flat[p.start + k];
    }
  }
  // The flattened values are in scan order, so the pattern table puts each back at its place in
  // the block.
  for (uint32_t i = 0; i < 64; ++i) code.pixels[kScanPatterns[pattern][i]] = flat[i];
}

void CodeIntra(const Pixels &source, uint32_t q, BlockCode &code) {
  code.type = BlockType::kIntra;
  code.quantiser = q;
  BlockSamples samples, transformed;
  std::copy(source.begin(), source.end(), samples.begin());
  ForwardTransform(samples, transformed);
  Coefficients coef;
  Quantise(transformed, kIntraQuant[q], coef);
  // The clamp comes before CoefficientBits, so the value sent and the pixels both rest on the held
  // DC.
  coef[0] = std::clamp(coef[0], 0, kMaxIntraDc);
  code.coefficients = coef;
  Coefficients coded;
  CoefficientBits(coef, coded);
  BestTransformStores().put(coded, kIntraDequant[q], code.pixels.data(), 8);
}

void CodeInter(const BlockInputs &in, uint32_t q, BlockCode &code) {
  code.type = BlockType::kInter;
  code.quantiser = q;
  code.dx = in.dx, code.dy = in.dy;
  BlockSamples samples, transformed;
  // The difference is kept modulo 256 as a signed byte: source 250 less prediction 10 is 240,
  // stored as -16.
  for (int p = 0; p < 64; ++p) samples[p] = static_cast<int8_t>(static_cast<uint8_t>(in.source[p] - in.prediction[p]));
  ForwardTransform(samples, transformed);
  Coefficients coef;
  Quantise(transformed, kInterQuant[q], coef);
  coef[0] = std::clamp(coef[0], -kMaxInterDc, kMaxInterDc);
  code.coefficients = coef;
  Coefficients coded;
  CoefficientBits(coef, coded);
  // The transform adds to what is already in the pixels, so the prediction must be there first.
  code.pixels = in.prediction;
  BestTransformStores().add(coded, kInterDequant[q], code.pixels.data(), 8);
}

void CodeResidue(const BlockInputs &in, uint32_t uses, BlockCode &code) {
  code.type = BlockType::kResidue;
  code.dx = in.dx, code.dy = in.dy;
  for (int p = 0; p < 64; ++p)
    code.residue[p] = static_cast<int8_t>(static_cast<uint8_t>(in.source[p] - in.prediction[p]));
  code.residue_uses = uses;
  std::array<int32_t, 64> partial;
  ResidueAfterUses(code.residue, uses, partial);
  // The cast wraps modulo 256 and so undoes the wrapped difference: 10 + (-16) = -6 becomes 250.
  for (int p = 0; p < 64; ++p) code.pixels[p] = static_cast<uint8_t>(in.prediction[p] + partial[p]);
}

void CodePattern(const Pixels &source, uint8_t lower, uint8_t upper, BlockCode &code) {
  code.type = BlockType::kPattern;
  PatternRows(source.data(), {lower, upper}, code.pattern_rows, code.pixels);
  code.colours[0] = lower, code.colours[1] = upper;
  code.colour_count = 2;
}

void CodeBlock(BlockType type, uint16_t parameter, const BlockInputs &in, BlockCode &code) {
  code.type = type;
  // Clears the count a reused BlockCode may carry; fields that the chosen type does not set keep
  // their old values.
  code.colour_count = 0;
  code.dx = in.dx, code.dy = in.dy;
  switch (type) {
    case BlockType::kSkip:
    case BlockType::kMotion:
      code.pixels = in.prediction;
      break;
    case BlockType::kFill:
      code.colours[0] = static_cast<uint8_t>(parameter);
      code.colour_count = 1;
      code.pixels.fill(static_cast<uint8_t>(parameter));
      break;
    case BlockType::kRaw:
      code.colours = in.source;
      code.colour_count = 64;
      code.pixels = in.source;
      break;
    case BlockType::kPattern:
      // The lower colour sits in the low byte and the upper in the high byte, as AddPattern packs
      // them.
      CodePattern(in.source, static_cast<uint8_t>(parameter), static_cast<uint8_t>(parameter >> 8), code);
      break;
    case BlockType::kRun:
      CodeRun(in.source, parameter >> 8, parameter & 0xff, code);
      break;
    case BlockType::kIntra:
      CodeIntra(in.source, parameter, code);
      break;
    case BlockType::kInter:
      CodeInter(in, parameter, code);
      break;
    case BlockType::kResidue:
      // The parameter holds the uses less one, so 0 means one use.
      CodeResidue(in, parameter + 1u, code);
      break;
    case BlockType::kScaled:
      break;
  }
}

}  // namespace zelm::encoder
