// Headerless PCM and WAV files: the data is read straight from the file.
#include <cstring>

#include "orvutil/input/sound_source.h"
#include "platform/endian.h"

namespace orv::input {
namespace {

// Opens a sound file whose samples need no decoding and hands back a reader placed on the first
// sample byte, with the format and byte count beside it. A raw format of zero sends the file
// through the WAV chunk walk; any other value is unpacked into flags and a rate, and no header is
// read. Both paths cut the byte count to whole sample frames and pass the one file handle to the
// source, which reads on from the handle's current position. Read does not apply the byte count,
// so it would run on into chunks that follow the data.
constexpr int32_t kFileBuffer = 16384;
constexpr uint16_t kWavePcm = 1;
// The extensible header names its coding by a GUID whose first two bytes are the tag.
constexpr uint16_t kWaveExtensible = 0xFFFE;
constexpr uint32_t kExtensibleFormatBytes = 40;
constexpr uint32_t kExtensibleSubformatAt = 24;
// In the raw format word bit 0 means stereo, bit 1 means 16-bit, and the rate starts at bit 3.
// 16-bit stereo at 44100 Hz is 44100 * 8 + 3 = 352803.
constexpr uint32_t kRawStereo = 1u << 0;
constexpr uint32_t kRaw16Bit = 1u << 1;
constexpr uint32_t kRawRateShift = 3;

struct FileCloser {
  void operator()(ORVFile *file) const { ORVFileClose(file); }
};
using FilePtr = std::unique_ptr<ORVFile, FileCloser>;

class PcmSource final : public SoundSource {
 public:
  PcmSource(FilePtr file, uint32_t start) : file_(std::move(file)), start_(start) { Rewind(); }

  uint32_t Read(uint8_t *destination, uint32_t max) override {
    return ORVFileGet(file_.get(), destination, max);
  }
  void Rewind() override { ORVFileSetPos(file_.get(), start_ + moved_); }
  // The skip is in bytes from the first sample byte and replaces an earlier one rather than adding
  // to it. Later rewinds return to this moved start.
  bool MoveStart(uint32_t skip) override {
    moved_ = skip;
    Rewind();
    return true;
  }

 private:
  FilePtr file_;
  uint32_t start_;
  uint32_t moved_ = 0;
};

// Leaves the file just past the 8-byte chunk header. A short read gives false, which is how the
// chunk loop ends at the end of the file.
bool ReadTag(ORVFile *file, char tag[4], uint32_t *length) {
  if (ORVFileGet(file, tag, 4) != 4) return false;
  uint8_t bytes[4];
  if (ORVFileGet(file, bytes, 4) != 4) return false;
  *length = orv::platform::LoadLe32(bytes);
  return true;
}

using orv::platform::LoadLe16;
using orv::platform::LoadLe32;

// The chunks of a WAV file up to its data; nothing when it is not PCM WAV.
std::optional<OpenedSound> ReadWave(FilePtr file) {
  ORVFile *f = file.get();
  const uint32_t size = ORVFileSize(f);
  char tag[4];
  uint32_t length = 0;
  char wave[4];
  if (!ReadTag(f, tag, &length) || std::memcmp(tag, "RIFF", 4) != 0) return std::nullopt;
  if (ORVFileGet(f, wave, 4) != 4 || std::memcmp(wave, "WAVE", 4) != 0) return std::nullopt;
  SoundFormat format;
  bool have_format = false;
  while (ReadTag(f, tag, &length)) {
    // The first byte of the chunk's body; every jump is counted from here, however much of the
    // body has been read.
    const uint32_t here = ORVFileGetPos(f);
    if (std::memcmp(tag, "fmt ", 4) == 0) {
      uint8_t fmt[kExtensibleFormatBytes] = {};
      const uint32_t wanted = length < sizeof fmt ? length : sizeof fmt;
      // The bit depth sits in bytes 14 and 15, so a shorter chunk cannot describe the sound.
      if (length < 16 || ORVFileGet(f, fmt, wanted) != wanted) return std::nullopt;
      const uint16_t coding = LoadLe16(fmt);
      const bool extensible_pcm = coding == kWaveExtensible && length >= kExtensibleFormatBytes &&
                                  LoadLe16(fmt + kExtensibleSubformatAt) == kWavePcm;
      if (coding != kWavePcm && !extensible_pcm) return std::nullopt;
      format.channels = LoadLe16(fmt + 2);
      format.rate = LoadLe32(fmt + 4);
      format.bits = LoadLe16(fmt + 14);
      // Only what the reader can take apart: 8- or 16-bit, mono or stereo, a rate.
      if (format.rate == 0 || (format.channels != 1 && format.channels != 2) ||
          (format.bits != 8 && format.bits != 16)) {
        return std::nullopt;
      }
      have_format = true;
      // Added in 64 bits, so a huge length cannot wrap round and pass the test.
      if (uint64_t{here} + length > size) return std::nullopt;
      ORVFileSetPos(f, here + length);
    } else if (std::memcmp(tag, "data", 4) == 0) {
      if (!have_format) return std::nullopt;
      // A data chunk that claims more than the file holds ends with the file.
      const uint32_t available = here < size ? size - here : 0;
      uint32_t data = length < available ? length : available;
      // The format is known by now, because data ahead of it was refused above. With 4-byte
      // frames, 1003 bytes become 1000.
      data -= data % format.bytes_per_frame();
      OpenedSound opened{std::make_unique<PcmSource>(std::move(file), here), SoundKind::kPcm, "Wave", format, data, 0};
      return opened;
    } else {
      // A chunk of odd length is followed by a pad byte: a body at 100 with length 7 puts the next
      // header at 108.
      const uint64_t next = uint64_t{here} + length + (length & 1);
      if (next > size) return std::nullopt;
      ORVFileSetPos(f, static_cast<uint32_t>(next));
    }
  }
  return std::nullopt;
}

}  // namespace

std::optional<OpenedSound> OpenPcmSound(const std::string &name, uint32_t raw_format, uint32_t raw_offset) {
  FilePtr file(ORVFileOpen(kFileBuffer, name.c_str(), ORVFILE_READ));
  if (!file) return std::nullopt;
  if (raw_format == 0) return ReadWave(std::move(file));
  SoundFormat format;
  format.channels = raw_format & kRawStereo ? 2 : 1;
  format.bits = raw_format & kRaw16Bit ? 16 : 8;
  format.rate = raw_format >> kRawRateShift;
  if (format.rate == 0) return std::nullopt;
  const uint32_t size = ORVFileSize(file.get());
  if (size == 0) return std::nullopt;
  // The size is not zero here, so size - 1 cannot wrap. An offset of 50 in a 10-byte file becomes
  // 9, which leaves one byte, and that is cut to none when a frame is larger.
  const uint32_t start = raw_offset < size - 1 ? raw_offset : size - 1;
  uint32_t total = size - start;
  total -= total % format.bytes_per_frame();
  OpenedSound opened{std::make_unique<PcmSource>(std::move(file), start), SoundKind::kPcm, "", format, total, 0};
  return opened;
}

}  // namespace orv::input
