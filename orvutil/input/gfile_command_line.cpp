// GFileCommandLine: the graphics input reader's switches taken out of a command line.
#include <cstdlib>

#include "orvutil.h"

namespace {

// A scaled side from a fraction: negative values scale the source (-0.5 half size,
// -2 double, given as -1000 minus the factor in thousandths), -1 keeps the aspect.
int32_t ScaledSideFromFraction(int32_t n, int32_t d) {
  // A zero on either side gives 0, which also keeps a zero d away from the divisions below.
  if (n == 0 || d == 0) return 0;
  // Compared in 64 bits because negating the lowest int32_t would overflow. The test must come
  // before the next one, which would turn -1 into -2000.
  if (static_cast<int64_t>(n) == -static_cast<int64_t>(d)) return -1;
  // -1/2 gives -500 - 1000 = -1500, and -2/1 gives -3000. The 64-bit product keeps n * 1000 from
  // overflowing.
  if (n < 0 || d < 0) return static_cast<int32_t>(int64_t{n} * 1000 / d - 1000);
  return n / d;
}

// Negative rates are periods: -1..-1500 milliseconds per frame, below that hundredths
// of a millisecond per frame.
void NormaliseRate(int32_t &n, int32_t &d) {
  if (d == 0) return;
  // Division truncates toward zero, so a value between -1 and 0, such as -1/2, gives 0 here and is
  // left unchanged.
  const int64_t q = int64_t{n} / d;
  if (q >= 0) return;
  // Taken in 64 bits, where even the lowest int32_t has a positive counterpart.
  const uint64_t an = static_cast<uint64_t>(std::llabs(n)), ad = static_cast<uint64_t>(std::llabs(d));
  if (an == 0) return;
  // The period itself becomes the denominator; the quotient only decides its unit.
  uint32_t num = static_cast<uint32_t>(ad * (q < -1500 ? 100000u : 1000u));
  // -40/1 becomes 1000/40, that is 25 frames per second; -4000/1 lies below -1500 and becomes
  // 100000/4000, the same rate.
  uint32_t den = static_cast<uint32_t>(an);
  GCDNums(&num, &den);
  n = static_cast<int32_t>(num);
  d = static_cast<int32_t>(den);
}

}  // namespace

extern "C" ORV_API void GFileCommandLine(char *command_line, uint32_t *flags, int32_t *input_rate_numerator,
                                         int32_t *input_rate_denominator, int32_t *output_rate_numerator,
                                         int32_t *output_rate_denominator, int32_t *colon_value, int32_t *brace_value,
                                         uint32_t *brightness, float *gamma, int32_t *close_brace_value, int32_t *width,
                                         int32_t *height, int32_t *x, int32_t *y, int32_t *canvas_width,
                                         int32_t *canvas_height, uint32_t *first_frame, uint32_t *last_frame,
                                         uint32_t *frames_per_palette, uint32_t *first_index,
                                         uint32_t *palette_entries, int32_t *dollar_value, uint8_t *d_value,
                                         uint8_t *t_value, char *palette_file) noexcept {
  // A null line leaves the outputs untouched. A null output pointer skips just its own switch,
  // though each rate needs both of its pointers.
  if (!command_line) return;
  char *c = command_line;
  if (first_frame) *first_frame = static_cast<uint32_t>(GetSwitchNum(c, 'S', 0));
  if (last_frame) *last_frame = static_cast<uint32_t>(GetSwitchNum(c, 'E', 0));
  if (x) *x = GetSwitchNum(c, 'X', 0);
  if (y) *y = GetSwitchNum(c, 'Y', 0);
  if (canvas_width) *canvas_width = GetSwitchNum(c, 'W', 0);
  if (canvas_height) *canvas_height = GetSwitchNum(c, 'H', 0);
  int32_t n = 0, d = 0;
  if (width) {
    GetSwitchFractional(c, '(', &n, &d, 0, 0);
    *width = ScaledSideFromFraction(n, d);
  }
  if (height) {
    GetSwitchFractional(c, ')', &n, &d, 0, 0);
    *height = ScaledSideFromFraction(n, d);
  }
  if (colon_value) *colon_value = GetSwitchNum(c, ':', 0);
  if (brace_value) *brace_value = GetSwitchNum(c, '{', 0);
  if (close_brace_value) *close_brace_value = GetSwitchNum(c, '}', 0);
  if (brightness) *brightness = static_cast<uint32_t>(GetSwitchNum(c, '[', 100));
  if (gamma) {
    // The fraction is inverted, so 2/1 gives a gamma of 0.5; a zero numerator falls back to 1.0
    // instead of dividing by zero.
    GetSwitchFractional(c, ']', &n, &d, 1, 1);
    *gamma = n != 0 ? static_cast<float>(d) / static_cast<float>(n) : 1.0f;
  }
  if (flags) {
    // One decimal number packs several choices. 1203 sets GFILE_QUICKTIME_FIRST and leaves 203,
    // which sets GFILE_BOX_KERNEL and leaves 3 for the low three bits.
    uint32_t z = static_cast<uint32_t>(GetSwitchNum(c, 'Z', 0));
    uint32_t f = 0;
    if (z >= 1000) {
      f |= GFILE_QUICKTIME_FIRST;
      z %= 1000;
    }
    if (z >= 200) {
      f |= GFILE_BOX_KERNEL;
      z %= 200;
    } else if (z >= 100) {
      f |= GFILE_TENT_KERNEL;
      z -= 100;
    }
    f |= z % 8;
    // The low three bits choose a field and the bit worth 8 adds blending, so 9 sets both
    // GFILE_FIELD_1 and GFILE_BLEND_FIELDS.
    const uint32_t m = static_cast<uint32_t>(GetSwitchNum(c, ';', 0));
    if (m % 8 == 1) f |= GFILE_FIELD_1;
    if (m % 8 == 2) f |= GFILE_FIELD_2;
    if (m & 8) f |= GFILE_BLEND_FIELDS;
    *flags = f;
  }
  // first_index below depends on a count even when the caller does not ask for palette_entries, so
  // 256 stands in then.
  uint32_t entries = 256;
  if (palette_entries) {
    entries = static_cast<uint32_t>(GetSwitchNum(c, 'Q', 256));
    if (entries == 0 || entries > 256) entries = 256;
    *palette_entries = entries;
  }
  if (first_index) {
    // Without the switch the range is centred: 236 entries start at (256 - 236) / 2 = 10.
    uint32_t index = static_cast<uint32_t>(GetSwitchNum(c, 'I', static_cast<int32_t>((256 - entries) / 2)));
    // The second test catches sums that wrap: -1 becomes 4294967295, and adding 256 entries gives
    // 255, which would pass the first.
    if (index + entries > 256 || index > 256) index = 256 - entries;
    *first_index = index;
  }
  if (frames_per_palette) {
    uint32_t frames = static_cast<uint32_t>(GetSwitchNum(c, 'U', -1));
    // The default of -1 turns into a huge unsigned value, so a missing switch, zero and oversized
    // counts all end as 65536.
    if (frames == 0 || frames > 65536) frames = 65536;
    *frames_per_palette = frames;
  }
  if (input_rate_numerator && input_rate_denominator) {
    GetSwitchFractional(c, 'F', input_rate_numerator, input_rate_denominator, 0, 0);
    NormaliseRate(*input_rate_numerator, *input_rate_denominator);
  }
  if (output_rate_numerator && output_rate_denominator) {
    GetSwitchFractional(c, 'A', output_rate_numerator, output_rate_denominator, 0, 0);
    NormaliseRate(*output_rate_numerator, *output_rate_denominator);
  }
  if (dollar_value) *dollar_value = GetSwitchNum(c, '$', 0);
  if (t_value) *t_value = static_cast<uint8_t>(GetSwitchNum(c, 'T', 0));
  if (d_value) *d_value = static_cast<uint8_t>(GetSwitchNum(c, 'D', 0));
  if (palette_file) GetSwitchStr(c, '&', palette_file, "");
}
