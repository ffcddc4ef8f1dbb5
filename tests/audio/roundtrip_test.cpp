// Encoding then decoding generated signals and real recordings; the signal-to-noise
// ratios are recorded as test properties.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "stream_codec.h"
#include "support/media.h"
#include "wav_reader.h"

namespace taudio::test {
namespace {

// Sends generated signals and recordings through EncodeStream and DecodeStream at levels 0 and 4
// and requires a minimum signal-to-noise ratio. RoundTrip does the coding and measuring, and
// Report records and prints the result.
struct Signal {
  const char *name;
  uint32_t rate, channels;
  std::vector<int16_t> samples;
  double min_snr_level0;
};

double RoundTrip(const std::vector<int16_t> &samples, uint32_t rate, uint32_t channels, uint32_t level,
                 size_t *coded_bytes = nullptr) {
  const EncodedStream stream = EncodeStream(samples, rate, channels, level);
  const std::vector<int16_t> decoded = DecodeStream(stream, rate, channels);
  // The lengths must match before the ratio means anything, as it compares the samples one by one.
  EXPECT_EQ(decoded.size(), samples.size());
  if (coded_bytes) *coded_bytes = stream.bytes.size();
  return SignalToNoiseDb(samples, decoded);
}

void Report(const std::string &name, uint32_t level, double snr, size_t coded, size_t raw) {
  ::testing::Test::RecordProperty(name + "_level" + std::to_string(level) + "_snr_db", std::to_string(snr));
  std::printf("%-28s level %u: SNR %6.2f dB, %zu -> %zu bytes (%.1f%%)\n", name.c_str(), level, snr, raw, coded,
              100.0 * coded / raw);
}

TEST(RoundTrip, GeneratedSignals) {
  std::vector<int16_t> chirp(22050 * 2);
  // The phase is 2.5e-6 * i^2, so the step per sample grows to about 0.22 radians at the end, near
  // 774 Hz at this rate.
  for (size_t i = 0; i < chirp.size(); ++i)
    chirp[i] = static_cast<int16_t>(10000 * std::sin(0.5e-4 * static_cast<double>(i) * static_cast<double>(i) / 20));
  const Signal signals[] = {
      {"sine440_44k_stereo", 44100, 2, Sine(44100, 2, 44100, 440, 12000), 18},
      {"sine1k_22k_mono", 22050, 1, Sine(22050, 1, 22050, 1000, 12000), 18},
      {"noise_16k_mono", 16000, 1, Noise(16000, 2, 8000), 8},
      {"chirp_22k_mono", 22050, 1, chirp, 14},
  };
  for (const auto &s : signals) {
    for (uint32_t level : {0u, 4u}) {
      size_t coded = 0;
      const double snr = RoundTrip(s.samples, s.rate, s.channels, level, &coded);
      Report(s.name, level, snr, coded, s.samples.size() * 2);
      // The limit given with each signal applies at level 0; at level 4 they share a flat 6 dB.
      EXPECT_GT(snr, level == 0 ? s.min_snr_level0 : 6.0) << s.name;
    }
  }
}

TEST(RoundTrip, RealRecordings) {
  struct Recording {
    const char *package, *path;
  };
  const Recording recordings[] = {
      {"gnome-audio", "usr/share/sounds/startup3.wav"},
      {"codec2-examples", "usr/share/codec2/wav/david4.wav"},
      {"codec2-examples", "usr/share/codec2/raw/speech_orig_16k.wav"},
  };
  int found = 0;
  for (const auto &r : recordings) {
    const std::string path = orv::test::MediaFile(r.package, r.path);
    // A recording that is not present is passed over, but one that is present must be readable, or
    // the test fails.
    if (path.empty()) continue;
    Wav wav;
    ASSERT_TRUE(ReadWav(path, wav)) << path;
    ++found;
    for (uint32_t level : {0u, 4u}) {
      size_t coded = 0;
      const double snr = RoundTrip(wav.samples, wav.rate, wav.channels, level, &coded);
      // Keep what follows the last slash, for example startup3.wav, as the property name.
      Report(std::string(r.path).substr(std::string(r.path).rfind('/') + 1), level, snr, coded,
             wav.samples.size() * 2);
      EXPECT_GT(snr, level == 0 ? 14.0 : 8.0) << r.path;
    }
  }
  // Skip only when none was found, so that a run without recordings does not count as a pass.
  if (found == 0) GTEST_SKIP() << "gnome-audio and codec2-examples are not fetched (scripts/fetch-media)";
}

}  // namespace
}  // namespace taudio::test
