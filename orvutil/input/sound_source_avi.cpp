// The sound streams of AVI files, read by byte position through the AVI layer.
#include <algorithm>

#include "orvutil/formats/avi/avi_format.h"
#include "orvutil/formats/avi/avi_streams.h"
#include "orvutil/input/sound_source.h"
#include "orvutil/input/sound_texts.h"

namespace orv::input {
namespace {

constexpr uint64_t kMicrosecondsPerSecond = 1000000;
constexpr uint32_t kMicrosecondsPerTick = 10;  // frame times are in 10-microsecond units

class AviSource final : public SoundSource {
 public:
  explicit AviSource(std::unique_ptr<avi::AviSound> sound) : sound_(std::move(sound)) {}

  uint32_t Read(uint8_t *destination, uint32_t max) override {
    const size_t got = sound_->Read(position_, destination, max);
    position_ += got;
    return static_cast<uint32_t>(got);
  }
  void Rewind() override { position_ = start_; }
  bool MoveStart(uint32_t skip) override {
    position_ = start_ = skip;
    return true;
  }

 private:
  std::unique_ptr<avi::AviSound> sound_;
  uint64_t start_ = 0;
  uint64_t position_ = 0;
};

// True when the nth sound stream exists but its format record is too short to say
// what the sound is: the file is an AVI file that cannot be read.
bool HasShortFormat(const std::string &name, uint32_t nth) {
  std::string error;
  auto reader = avi::AviReader::Open(name.c_str(), error);
  if (!reader) return false;
  const int stream = reader->FindStream(avi::kStreamAudio, nth);
  return stream >= 0 && reader->info(static_cast<uint32_t>(stream)).format.size() < avi::kPcmFormatBytes;
}

// A file with video takes any PCM stream; one without takes it when the file's own
// rate is the sound's (or the file gives none).
bool Accepted(const avi::AviSound &sound) {
  const avi::MainHeader &main = sound.main_header();
  if (main.width || main.height || main.micro_seconds_per_frame == 0) return true;
  return kMicrosecondsPerSecond / main.micro_seconds_per_frame == sound.rate();
}

}  // namespace

std::optional<OpenedSound> OpenAviSound(const std::string &name, uint32_t nth, ORVMessageFn callback, bool *refused) {
  *refused = false;
  std::string error;
  auto sound = avi::AviSound::Open(name.c_str(), nth, error);
  if (!sound) {
    if (error == avi::kErrorReading && HasShortFormat(name, nth)) {
      if (callback) callback(std::string(kErrorReadingAvi).c_str(), kMessageError);
      *refused = true;
    }
    return std::nullopt;
  }
  // Only what the reader can take apart: 8- or 16-bit PCM, mono or stereo.
  if ((sound->bits() != 8 && sound->bits() != 16) || (sound->channels() != 1 && sound->channels() != 2) ||
      !Accepted(*sound)) {
    return std::nullopt;
  }
  const SoundFormat format{sound->rate(), sound->bits(), sound->channels()};
  uint64_t total = std::min<uint64_t>(sound->total_bytes(), UINT32_MAX);
  total -= total % format.bytes_per_frame();
  const uint32_t frame_time = sound->main_header().micro_seconds_per_frame / kMicrosecondsPerTick;
  OpenedSound opened{std::make_unique<AviSource>(std::move(sound)), SoundKind::kAvi, std::string(kAviKindName),
                     format, static_cast<uint32_t>(total), frame_time};
  return opened;
}

}  // namespace orv::input
