// Walking the RIFF chunks of a WAV file.
#include "platform/endian.h"
#include "vexconv/wav_reader.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>

namespace vexconv {
namespace {

constexpr uint32_t kFormatPcm = 1;
constexpr uint32_t kFormatExtensible = 0xFFFE;
constexpr size_t kRiffHeader = 12;
constexpr size_t kChunkHeader = 8;
constexpr size_t kFmtMinimum = 16;
constexpr size_t kFmtExtensible = 40;
constexpr size_t kSubFormatAt = 24;  // in the extensible fmt chunk: the GUID, PCM = 1
// Bigger files are refused rather than read into memory.
constexpr uint64_t kMaxFileBytes = 1ull << 31;

using orv::platform::LoadLe16;
using orv::platform::LoadLe32;

}  // namespace

// Loads the whole file, walks its chunks to find the format and the sound, then checks the format
// fields before copying anything out. sound is assigned only after the last check, so a failed
// call leaves it as it was. The length in the RIFF header is ignored; the real file size sets the
// bounds.
bool ReadWav(const std::string &name, WavSound &sound, std::string &error) {
  const auto fail = [&](const std::string &why) {
    error = name + ": " + why;
    return false;
  };
  std::ifstream in(name, std::ios::binary);
  if (!in) return fail(std::string("cannot open (") + std::strerror(errno) + ")");
  in.seekg(0, std::ios::end);
  const auto size = static_cast<uint64_t>(in.tellg());
  if (!in || size > kMaxFileBytes) return fail("cannot read it, or it is larger than 2 GB");
  in.seekg(0);
  std::vector<uint8_t> file(size);
  if (size && !in.read(reinterpret_cast<char *>(file.data()), static_cast<std::streamsize>(size)))
    return fail("cannot read it");
  if (size < kRiffHeader || std::memcmp(file.data(), "RIFF", 4) != 0 || std::memcmp(file.data() + 8, "WAVE", 4) != 0)
    return fail("not a WAV file (no RIFF WAVE header)");

  const uint8_t *fmt = nullptr;
  size_t fmt_size = 0;
  const uint8_t *data = nullptr;
  size_t data_size = 0;
  // The walk stops at the first data chunk, so a format chunk placed after it is not found. Of
  // several format chunks the first counts.
  for (size_t at = kRiffHeader; at + kChunkHeader <= size && !data;) {
    const uint8_t *c = file.data() + at;
    const uint64_t length = LoadLe32(c + 4);
    const size_t body = at + kChunkHeader;
    // A chunk may claim more than is left: with a body at 44 in a file of 1000 bytes, a claim of
    // 5000 is cut to 956.
    const size_t available = static_cast<size_t>(std::min<uint64_t>(length, size - body));
    if (std::memcmp(c, "fmt ", 4) == 0 && !fmt) {
      fmt = c + kChunkHeader;
      fmt_size = available;
    } else if (std::memcmp(c, "data", 4) == 0) {
      data = c + kChunkHeader;
      data_size = available;
    }
    // RIFF pads odd chunks to an even length: a body at 20 with length 5 puts the next chunk at
    // 26, not 25. The 64-bit sum cannot wrap, and the cap at size ends the loop.
    at = static_cast<size_t>(std::min<uint64_t>(size, body + length + (length & 1)));
  }
  if (!fmt || fmt_size < kFmtMinimum) return fail("not a WAV file (no format chunk before the sound)");
  if (!data) return fail("holds no sound (no data chunk)");

  uint32_t tag = LoadLe16(fmt);
  // An extensible chunk too short to hold the GUID keeps the tag 0xFFFE and is refused below as
  // not PCM.
  if (tag == kFormatExtensible && fmt_size >= kFmtExtensible) tag = LoadLe16(fmt + kSubFormatAt);
  const uint32_t channels = LoadLe16(fmt + 2), rate = LoadLe32(fmt + 4), block = LoadLe16(fmt + 12), bits = LoadLe16(fmt + 14);
  if (tag != kFormatPcm) return fail("is not PCM (format " + std::to_string(tag) + "); only PCM WAV files are read");
  if (bits != 8 && bits != 16) return fail(std::to_string(bits) + "-bit samples are not supported (8 or 16)");
  if (channels != 1 && channels != 2)
    return fail(std::to_string(channels) + " channels are not supported (mono or stereo)");
  if (rate == 0 || rate > orv::media::kTrackRateMask)
    return fail("a rate of " + std::to_string(rate) + " Hz is not supported");
  if (block != channels * bits / 8) return fail("its block size " + std::to_string(block) + " does not fit its samples");

  sound.format = {rate, channels, bits};
  // An incomplete last sample frame is dropped: 10 bytes with a block of 4 give 8. The checks
  // above leave block at 1 or more, so the remainder is defined.
  sound.pcm.assign(data, data + (data_size - data_size % block));
  return true;
}

}  // namespace vexconv
