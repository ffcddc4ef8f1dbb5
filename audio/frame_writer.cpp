/*
 * Turns a frame's scaled coefficients into coded bytes in the encoder's frame area. Quantised
 * values come first, then the bit width of each group, and from those the header and groups are
 * written, with equal neighbouring widths merged into runs. Each stage reads what the one before
 * left in the encoder, so their order is fixed. The field order and widths must match ReadFrame,
 * since the frame carries no length or marker of its own.
 */
#include "audio/frame_writer.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdlib>

#include "audio/bit_writer.h"
#include "audio/encoder_state.h"
#include "audio/rounding.h"

namespace taudio {

namespace {

void Quantise(TAEncoder &e, std::span<const uint32_t, kMaxBands> step_indices) {
  const auto &edges = e.params.edges;
  const float *a = e.coefficients.data();
  int16_t *q = e.quantised.data();
  const auto limit = static_cast<float>(kMaxCoefficientMagnitude);
  for (uint32_t j = 0; j < e.params.band_count; ++j) {
    // The step is looked up from its index, not taken from the search, so that the division uses
    // the value the decoder will multiply by.
    const float inverse = 1.0f / e.steps_by_index[step_indices[j]];
    for (uint32_t i = 2 * edges[j]; i < 2 * edges[j + 1]; ++i) {
      // The limit of 32767 keeps magnitudes within 15 bits, the largest width a 4-bit field can
      // hold.
      const float v = std::clamp(RoundHalfAway(a[i] * inverse), -limit, limit);
      q[i] = static_cast<int16_t>(v);
    }
  }
}

// Width of each group of 8 values from index 2: the bits of its largest magnitude.
uint32_t GroupWidths(TAEncoder &e) {
  const uint32_t n = e.params.frame_length;
  const int16_t *q = e.quantised.data();
  uint32_t groups = 0;
  for (uint32_t i = 2; i < n; i += kGroupCoefficients, ++groups) {
    uint32_t largest = 0;
    for (uint32_t k = i; k < std::min(i + kGroupCoefficients, n); ++k)
      largest = std::max(largest, static_cast<uint32_t>(std::abs(q[k])));
    // A largest magnitude of 5 gives width 3, and an all-zero group gives width 0.
    e.widths[groups] = static_cast<uint8_t>(std::bit_width(largest));
  }
  return groups;
}

// Longest accepted run for the group at `first`: the index into kRunLengthGroups, or
// -1 when the group stands alone. Lengths are tried in order until one is not
// accepted, one covers every remaining group, or the table ends.
int32_t ChooseRun(const uint8_t *widths, uint32_t first, uint32_t groups) {
  const uint32_t remaining = groups - first;
  if (remaining == 1) return -1;
  uint32_t same = 1;
  while (same < remaining && same < kMaxRunGroups && widths[first + same] == widths[first]) ++same;
  int32_t accepted = -1;
  for (uint32_t r = 0; r < kRunLengthGroups.size(); ++r) {
    const uint32_t length = kRunLengthGroups[r];
    // A run may reach past the last group, because the reader stops at N. With 7 equal groups
    // left, length 8 is accepted. With 7 equal groups and more behind them, 6 is the longest.
    if (std::min(length, remaining) > same) break;
    accepted = static_cast<int32_t>(r);
    if (length >= remaining) break;
  }
  return accepted;
}

void WriteSpan(BitWriter &w, const int16_t *q, uint32_t begin, uint32_t end, uint32_t width) {
  if (width == 0) return;
  for (uint32_t i = begin; i < end; ++i) {
    const int32_t v = q[i];
    if (v == 0) {
      // A zero carries no sign bit, and the reader asks for one only after a non-zero magnitude.
      w.Write(0, width);
    } else {
      // The sign sits above the magnitude, so it is read second. For -5 at width 3 this writes 5 |
      // 8 = 13 in 4 bits.
      w.Write(static_cast<uint32_t>(std::abs(v)) | (v < 0 ? 1u << width : 0u), width + kSignBits);
    }
  }
}

}  // namespace

uint32_t WriteFrame(TAEncoder &e, uint32_t c0, uint32_t c1, std::span<const uint32_t, kMaxBands> step_indices) {
  Quantise(e, step_indices);
  const uint32_t groups = GroupWidths(e);
  const uint32_t n = e.params.frame_length;
  BitWriter w(e.frame);
  w.Write(c0, kPackedFloatBits);
  w.Write(c1, kPackedFloatBits);
  for (uint32_t j = 0; j < e.params.band_count; ++j) w.Write(step_indices[j], kStepIndexBits);
  uint32_t g = 0;
  while (g < groups) {
    const uint32_t width = e.widths[g];
    const int32_t run = ChooseRun(e.widths.data(), g, groups);
    const uint32_t span_groups = run < 0 ? 1 : kRunLengthGroups[static_cast<uint32_t>(run)];
    if (run < 0) {
      w.Write(0, kRunFlagBits);
    } else {
      w.Write(1 | (static_cast<uint32_t>(run) << kRunFlagBits), kRunFlagBits + kRunIndexBits);
    }
    w.Write(width, kWidthBits);
    const uint32_t begin = 2 + g * kGroupCoefficients;
    const uint32_t end = std::min(begin + span_groups * kGroupCoefficients, n);
    WriteSpan(w, e.quantised.data(), begin, end, width);
    g = std::min(g + span_groups, groups);
  }
  return w.Finish();
}

}  // namespace taudio
