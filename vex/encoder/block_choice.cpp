// Block choice. Lossless blocks are sorted by their colours alone; lossy blocks look
// at the distinct colours of the block (at most 16), so that the work per block stays
// small and nothing is allocated.
#include "vex/encoder/block_choice.h"

#include "vex/encoder/block_codes.h"

#include <algorithm>
#include <cstring>

namespace vexenc {
namespace {

// Blocks of at most this many colours try every pair for a two-colour fit.
constexpr int kPairSearchColors = 6;

bool RowsPaired(const Block &p) {
  return std::memcmp(&p[0], &p[4], 4) == 0 && std::memcmp(&p[8], &p[12], 4) == 0;
}

bool SquaresPlain(const Block &p) {
  for (const auto &sq : kSquares) {
    if (p[sq[1]] != p[sq[0]] || p[sq[2]] != p[sq[0]] || p[sq[3]] != p[sq[0]]) return false;
  }
  return true;
}

}  // namespace

BlockChooser::BlockChooser(Format format, int tolerance, int quality)
    : vxr4_(format == Format::kVxr4),
      tolerance_(std::clamp(tolerance, 0, kMaxQuality)),
      lambda_(static_cast<uint32_t>(std::clamp(quality, 0, kMaxQuality) * std::clamp(quality, 0, kMaxQuality))) {
  if (tolerance_ > 0) distance_.assign(256 * 256, 0);
  if (lambda_ > 0) squared_.assign(256 * 256, 0);
}

void BlockChooser::SetPalette(const Palette &shown) {
  if (tolerance_ == 0 && lambda_ == 0) return;
  for (uint32_t a = 0; a < 256; ++a) {
    for (uint32_t b = 0; b < 256; ++b) {
      int d = 0, sq = 0;
      for (int k = 0; k < 3; ++k) {
        const int e = shown[3 * a + k] - shown[3 * b + k];
        d = std::max(d, e < 0 ? -e : e);
        sq += e * e;
      }
      if (tolerance_ > 0) distance_[a * 256 + b] = static_cast<uint8_t>(d);
      if (lambda_ > 0) squared_[a * 256 + b] = static_cast<uint32_t>(sq);
    }
  }
}

BlockCode BlockChooser::Choose(const Block &source, const Block &held, int run_color, bool may_skip) const {
  if (lambda_ > 0) return ChooseRd(source, held, run_color, may_skip);
  return tolerance_ == 0 ? ChooseExact(source, held, may_skip) : ChooseNear(source, held, run_color, may_skip);
}

BlockCode BlockChooser::ChooseExact(const Block &source, const Block &held, bool may_skip) const {
  if (may_skip && source == held) return Skip();
  const uint8_t a = source[0];
  int k = 1;
  while (k < kBlockPixels && source[k] == a) ++k;
  if (k == kBlockPixels) return Solid(a);
  const uint8_t b = source[k];
  while (k < kBlockPixels && (source[k] == a || source[k] == b)) ++k;
  if (k == kBlockPixels) return TwoColor(source, a, b);
  if (vxr4_) {
    if (RowsPaired(source)) return Full(source, SquaresPlain(source) ? FullMode::kDouble : FullMode::kHalf);
  }
  return Full(source, FullMode::kNormal);
}

BlockCode BlockChooser::ChooseNear(const Block &source, const Block &held, int run_color, bool may_skip) const {
  const int t = tolerance_;
  bool keep = may_skip;
  for (int k = 0; k < kBlockPixels && keep; ++k) keep = Distance(held[k], source[k]) <= t;
  if (keep) return Skip();

  std::array<uint8_t, kBlockPixels> colors{};
  int count = 0;
  for (uint8_t p : source) {
    if (std::find(colors.begin(), colors.begin() + count, p) == colors.begin() + count) colors[count++] = p;
  }
  const auto worst = [&](uint8_t c) {
    int e = 0;
    for (int i = 0; i < count; ++i) e = std::max<int>(e, Distance(c, colors[i]));
    return e;
  };

  // The two colours farthest apart. One colour can only serve the block when they
  // are at most twice the tolerance apart (the distance is a metric), so most
  // detailed blocks skip that search.
  int fa = 0, fb = 0, far = 0;
  for (int i = 0; i < count; ++i) {
    for (int j = i + 1; j < count; ++j) {
      if (Distance(colors[i], colors[j]) > far) {
        far = Distance(colors[i], colors[j]);
        fa = i;
        fb = j;
      }
    }
  }

  if (far <= 2 * t) {
    // One colour: the running solid colour when it is good enough, else the block's best.
    if (run_color >= 0 && worst(static_cast<uint8_t>(run_color)) <= t) return Solid(static_cast<uint8_t>(run_color));
    int best = 0, best_error = worst(colors[0]);
    for (int i = 1; i < count; ++i) {
      const int e = worst(colors[i]);
      if (e < best_error) {
        best_error = e;
        best = i;
      }
    }
    if (best_error <= t) return Solid(colors[best]);
  }

  // Two colours: the two farthest apart, every pixel taking the nearer.
  const uint8_t a = colors[fa], b = colors[fb];
  Block two{};
  bool fits = true;
  for (int k = 0; k < kBlockPixels && fits; ++k) {
    const int da = Distance(a, source[k]), db = Distance(b, source[k]);
    two[k] = da <= db ? a : b;
    fits = std::min(da, db) <= t;
  }
  if (fits) return TwoColor(two, a, b);
  // Few colours: every other pair is cheap to try.
  if (count <= kPairSearchColors) {
    for (int i = 0; i < count; ++i) {
      for (int j = i + 1; j < count; ++j) {
        if ((i == fa && j == fb) || (i == fb && j == fa)) continue;
        const uint8_t x = colors[i], y = colors[j];
        bool ok = true;
        for (int c = 0; c < count && ok; ++c) ok = std::min(Distance(x, colors[c]), Distance(y, colors[c])) <= t;
        if (!ok) continue;
        for (int k = 0; k < kBlockPixels; ++k) two[k] = Distance(x, source[k]) <= Distance(y, source[k]) ? x : y;
        return TwoColor(two, x, y);
      }
    }
  }

  if (vxr4_) {
    // 2x2 squares: each square takes the one of its pixels that fits the others best.
    Block square{};
    fits = true;
    for (const auto &sq : kSquares) {
      int pick = -1, pick_error = 256;
      for (uint8_t c : sq) {
        int e = 0;
        for (uint8_t o : sq) e = std::max<int>(e, Distance(source[c], source[o]));
        if (e < pick_error) {
          pick_error = e;
          pick = source[c];
        }
      }
      fits = fits && pick_error <= t;
      for (uint8_t o : sq) square[o] = static_cast<uint8_t>(pick);
    }
    if (fits) return Full(square, FullMode::kDouble);
    // Row pairs: each column of a pair takes the upper or the lower pixel.
    Block rows{};
    fits = true;
    for (int top = 0; top < kBlockPixels && fits; top += 8) {
      for (int x = 0; x < kBlockSide; ++x) {
        const uint8_t u = source[top + x], l = source[top + 4 + x];
        const uint8_t pick = Distance(u, l) <= t ? u : l;
        fits = fits && Distance(u, l) <= t;
        rows[top + x] = rows[top + 4 + x] = pick;
      }
    }
    if (fits) return Full(rows, FullMode::kHalf);
  }
  return Full(source, FullMode::kNormal);
}

}  // namespace vexenc
