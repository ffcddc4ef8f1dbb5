// For bench/compare/audio: encodes a 16-bit PCM WAV file with the transform-audio
// encoder at a level, decodes it back into a WAV file, and prints one line:
//   <coded bytes> <encode seconds> <decode seconds> <audio seconds>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "taudio.h"

namespace {

// Samples are interleaved by channel, as in the file's data chunk.
struct Wav {
  uint32_t rate = 0, channels = 0;
  std::vector<int16_t> samples;
};

// Reads a little-endian number of up to four bytes, starting from the highest: 44 AC 00 00 in hex
// gives 0xAC44, or 44100.
uint32_t Le(const uint8_t *p, int bytes) {
  uint32_t v = 0;
  for (int i = bytes - 1; i >= 0; --i) v = v << 8 | p[i];
  return v;
}

// Walks the chunks until it has seen a usable format and then a data chunk. Other chunks are
// skipped, and so is a data chunk that comes before the format.
bool ReadWav(const char *path, Wav &w) {
  std::ifstream f(path, std::ios::binary);
  const std::vector<uint8_t> d{std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
  if (d.size() < 12 || std::memcmp(d.data(), "RIFF", 4) || std::memcmp(d.data() + 8, "WAVE", 4)) return false;
  bool format = false;
  for (size_t pos = 12; pos + 8 <= d.size();) {
    const uint32_t size = Le(&d[pos + 4], 4);
    // Limits a chunk to the bytes the file really has, so a recording cut short still yields the
    // samples present.
    const size_t body = pos + 8, avail = std::min<size_t>(size, d.size() - body);
    if (!std::memcmp(&d[pos], "fmt ", 4) && avail >= 16) {
      w.channels = Le(&d[body + 2], 2);
      w.rate = Le(&d[body + 4], 4);
      format = Le(&d[body + 14], 2) == 16 && (w.channels == 1 || w.channels == 2);
      if (!format) return false;
    } else if (!std::memcmp(&d[pos], "data", 4) && format) {
      w.samples.resize(avail / 2);
      std::memcpy(w.samples.data(), &d[body], w.samples.size() * 2);
      return true;
    }
    // Chunks are padded to an even length: a size of 5 advances by 6.
    pos = body + size + (size & 1);
  }
  return false;
}

void Put(std::vector<uint8_t> &out, uint32_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

bool WriteWav(const char *path, const Wav &w) {
  std::vector<uint8_t> out;
  const auto data_bytes = static_cast<uint32_t>(w.samples.size() * 2);
  out.insert(out.end(), {'R', 'I', 'F', 'F'});
  // The RIFF size leaves out its own 8-byte header: 4 for WAVE, 24 for the format chunk and 8 for
  // the data header make 36.
  Put(out, 36 + data_bytes, 4);
  out.insert(out.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
  Put(out, 16, 4);
  Put(out, 1, 2);
  Put(out, w.channels, 2);
  Put(out, w.rate, 4);
  // Bytes per second, then bytes per sample frame: 176400 and 4 for 44.1 kHz stereo.
  Put(out, w.rate * w.channels * 2, 4);
  Put(out, w.channels * 2, 2);
  Put(out, 16, 2);
  out.insert(out.end(), {'d', 'a', 't', 'a'});
  Put(out, data_bytes, 4);
  const auto *bytes = reinterpret_cast<const uint8_t *>(w.samples.data());
  out.insert(out.end(), bytes, bytes + data_bytes);
  std::ofstream f(path, std::ios::binary);
  f.write(reinterpret_cast<const char *>(out.data()), static_cast<std::streamsize>(out.size()));
  return static_cast<bool>(f);
}

double Seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

}  // namespace

// Exits with 2 for wrong usage and 1 when a file cannot be read or written. The encode and decode
// times leave out the file access.
int main(int argc, char **argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: %s INPUT.wav LEVEL OUTPUT.wav\n", argv[0]);
    return 2;
  }
  Wav in;
  if (!ReadWav(argv[1], in)) {
    std::fprintf(stderr, "%s: not a 16-bit mono or stereo PCM WAV file\n", argv[1]);
    return 1;
  }
  const auto level = static_cast<uint32_t>(std::stoul(argv[2]));

  auto start = std::chrono::steady_clock::now();
  TAEncoder *e = TAEncOpen(in.rate, in.channels);
  std::vector<uint8_t> coded;
  uint64_t decoded_bytes = 0, given = 0;
  const uint64_t total = in.samples.size() * 2;
  for (uint32_t full = 0;;) {
    void *where = nullptr;
    uint32_t capacity = 0;
    TAEncGetInput(e, &where, &capacity);
    // What a full frame stands for once the overlap is taken off: a capacity of 8192 bytes gives
    // 7680.
    if (full == 0) full = capacity - capacity / 16;
    const auto take = static_cast<uint32_t>(std::min<uint64_t>(capacity, total - given));
    std::memcpy(where, reinterpret_cast<const uint8_t *>(in.samples.data()) + given, take);
    given += take;
    uint32_t length = 0, represented = 0;
    const auto *frame = static_cast<const uint8_t *>(TAEncFrame(e, level, take, &length, &represented));
    coded.insert(coded.end(), frame, frame + length);
    decoded_bytes += represented;
    // The end is judged by what the frame represents, not by the input running out, so the loop
    // may pass zero bytes to let the encoder finish what it still holds.
    if (represented < full) break;
  }
  TAEncClose(e);
  const double encode_seconds = Seconds(start);

  start = std::chrono::steady_clock::now();
  Wav out{in.rate, in.channels, {}};
  // The extra 4096 samples leave room for output beyond the represented length, to avoid a
  // reallocation while the clock runs.
  out.samples.reserve(decoded_bytes / 2 + 4096);
  TADecoder *d = TADecOpen(in.rate, in.channels);
  const uint8_t *p = coded.data(), *end = coded.data() + coded.size();
  while (p < end) {
    uint32_t bytes = 0, overrun = 0;
    const void *next = nullptr;
    const int16_t *samples = TADecFrameBounded(d, p, static_cast<uint32_t>(end - p), &bytes, &next, &overrun);
    // Checked before the samples are used, so nothing from an overrunning frame reaches the
    // output.
    if (overrun) break;
    out.samples.insert(out.samples.end(), samples, samples + bytes / 2);
    p = static_cast<const uint8_t *>(next);
  }
  TADecClose(d);
  // Whole frames can decode to more than was represented; this cuts the tail. If decoding stopped
  // early, it fills up with silence instead, so the output length stays the same.
  out.samples.resize(decoded_bytes / 2);
  const double decode_seconds = Seconds(start);
  if (!WriteWav(argv[3], out)) return 1;
  // Dividing by the channels first turns interleaved samples into time, so the last figure is the
  // input's playing length.
  std::printf("%zu %.6f %.6f %.6f\n", coded.size(), encode_seconds, decode_seconds,
              static_cast<double>(in.samples.size()) / in.channels / in.rate);
  return 0;
}
