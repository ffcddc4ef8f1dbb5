// Rate-distortion block choice. Every coding the block can take is tried with the
// pixels the decoder would draw; the one of least distortion + lambda x bits wins.
// The bit counts are typical costs of each kind in a movie's trees, not exact ones:
// the trees are built only at the end.
#include <algorithm>
#include <cstring>

#include "vex/encoder/block_choice.h"
#include "vex/encoder/block_codes.h"

namespace vexenc {
namespace {

// Typical bits of each coding, the type value's share included.
constexpr uint32_t kSkipBits = 1;
constexpr uint32_t kRunSolidBits = 1;   // joins the solid run in progress
constexpr uint32_t kSolidBits = 8;
constexpr uint32_t kTwoColorBits = 23;  // a colour pair and a mask
constexpr uint32_t kDoubleBits = 19;    // two pixel pairs and the mode bit
constexpr uint32_t kHalfBits = 38;      // four pixel pairs and the mode bits
constexpr uint32_t kFullBits = 74;      // eight pixel pairs and the mode bits

// Two-colour clustering: assignment and update rounds after the farthest pair.
constexpr int kClusterRounds = 2;

struct Colors {
  std::array<uint8_t, kBlockPixels> value{};
  std::array<uint8_t, kBlockPixels> count{};
  int size = 0;
};

Colors DistinctColors(const Block &b) {
  Colors c;
  for (uint8_t p : b) {
    int i = 0;
    while (i < c.size && c.value[i] != p) ++i;
    if (i == c.size) c.value[c.size++] = p;
    ++c.count[i];
  }
  return c;
}

}  // namespace

uint32_t BlockChooser::BlockDistortion(const Block &coded, const Block &source) const {
  uint32_t d = 0;
  for (int k = 0; k < kBlockPixels; ++k) d += Squared(coded[k], source[k]);
  return d;
}

bool BlockChooser::Within(const Block &coded, const Block &source) const {
  if (tolerance_ == 0) return true;
  for (int k = 0; k < kBlockPixels; ++k) {
    if (Distance(coded[k], source[k]) > tolerance_) return false;
  }
  return true;
}

BlockCode BlockChooser::ChooseRd(const Block &source, const Block &held, int run_color, bool may_skip) const {
  if (may_skip && source == held) return Skip();
  const uint64_t lambda = lambda_;
  BlockCode best = Full(source, FullMode::kNormal);
  uint64_t best_cost = lambda * kFullBits;
  const auto consider = [&](const BlockCode &code, uint32_t bits) {
    const uint64_t cost = BlockDistortion(code.pixels, source) + lambda * bits;
    if (cost < best_cost && Within(code.pixels, source)) {
      best_cost = cost;
      best = code;
    }
  };
  if (may_skip) {
    const uint64_t cost = BlockDistortion(held, source) + lambda * kSkipBits;
    if (cost < best_cost && Within(held, source)) {
      best_cost = cost;
      best = Skip();
    }
  }

  const Colors colors = DistinctColors(source);
  // The cost of giving every pixel of the colours in `members` (bit i: colour i) the
  // colour c.
  const auto spread = [&](uint8_t c, uint32_t members) {
    uint32_t d = 0;
    for (int i = 0; i < colors.size; ++i) {
      if (members >> i & 1) d += colors.count[i] * Squared(c, colors.value[i]);
    }
    return d;
  };
  // The block colour that serves `members` best.
  const auto center = [&](uint32_t members) {
    uint8_t pick = 0;
    uint32_t pick_cost = UINT32_MAX;
    for (int i = 0; i < colors.size; ++i) {
      if (!(members >> i & 1)) continue;
      const uint32_t d = spread(colors.value[i], members);
      if (d < pick_cost) {
        pick_cost = d;
        pick = colors.value[i];
      }
    }
    return pick;
  };
  const uint32_t all = (1u << colors.size) - 1;

  // One colour: the run's colour for almost nothing, or the block's centre.
  if (run_color >= 0) consider(Solid(static_cast<uint8_t>(run_color)), kRunSolidBits);
  consider(Solid(center(all)), kSolidBits);
  if (colors.size == 1) return best;

  // Two colours by clustering: start from the two colours farthest apart, then give
  // each colour to the nearer centre and move each centre to the colour that serves
  // its cluster best.
  int fa = 0, fb = 1;
  uint32_t far = 0;
  for (int i = 0; i < colors.size; ++i) {
    for (int j = i + 1; j < colors.size; ++j) {
      const uint32_t d = Squared(colors.value[i], colors.value[j]);
      if (d > far) {
        far = d;
        fa = i;
        fb = j;
      }
    }
  }
  uint8_t a = colors.value[fa], b = colors.value[fb];
  uint32_t side_b = 0;
  for (int round = 0; round <= kClusterRounds; ++round) {
    side_b = 0;
    for (int i = 0; i < colors.size; ++i) {
      if (Squared(b, colors.value[i]) < Squared(a, colors.value[i])) side_b |= 1u << i;
    }
    if (side_b == 0 || side_b == all || round == kClusterRounds) break;
    const uint8_t na = center(all & ~side_b), nb = center(side_b);
    if (na == a && nb == b) break;
    a = na;
    b = nb;
  }
  if (a != b) {
    Block two{};
    for (int k = 0; k < kBlockPixels; ++k) two[k] = Squared(b, source[k]) < Squared(a, source[k]) ? b : a;
    consider(TwoColor(two, a, b), kTwoColorBits);
  }

  if (vxr4_) {
    // 2x2 squares: each takes the one of its pixels nearest the other three.
    Block square{};
    for (const auto &sq : kSquares) {
      uint8_t pick = source[sq[0]];
      uint32_t pick_cost = UINT32_MAX;
      for (uint8_t c : sq) {
        uint32_t d = 0;
        for (uint8_t o : sq) d += Squared(source[c], source[o]);
        if (d < pick_cost) {
          pick_cost = d;
          pick = source[c];
        }
      }
      for (uint8_t o : sq) square[o] = pick;
    }
    consider(Full(square, FullMode::kDouble), kDoubleBits);
    // Row pairs: the upper row of each pair serves both.
    Block rows = source;
    std::memcpy(&rows[4], &rows[0], 4);
    std::memcpy(&rows[12], &rows[8], 4);
    consider(Full(rows, FullMode::kHalf), kHalfBits);
  }
  return best;
}

}  // namespace vexenc
