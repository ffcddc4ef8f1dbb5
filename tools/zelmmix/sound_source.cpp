// Sound files through SFile.
#include "zelmmix/sound_source.h"

#include <cctype>
#include <vector>

namespace zelmmix {
namespace {

constexpr uint32_t kPcmBits = 16;              // what the sample callbacks deliver
constexpr uint32_t kHighestTrackRate = 0xFFFF;  // a track's format word holds 16 bits of rate
constexpr uint32_t kFallbackRate = 48000;

// The sound reader's last complaint (it reports through a callback without context).
std::string &LastComplaint() {
  static std::string text;
  return text;
}

uint8_t Complain(const char *text, int32_t kind) {
  if (kind == 2 && text) LastComplaint() = text;
  return 0;
}

struct SoundSwitches {
  uint32_t rate = 0, bits = 0, channels = 0, track = 0, raw_format = 0, raw_offset = 0;
  int32_t start = 0, end = 0;
};

// False when text holds something the sound reader does not take.
bool ReadSwitches(const std::string &text, SoundSwitches &s) {
  std::vector<char> line(text.begin(), text.end());
  line.push_back('\0');
  SFileCommandLine(line.data(), &s.rate, &s.bits, &s.channels, &s.start, &s.end, &s.track, &s.raw_format,
                   &s.raw_offset);
  for (const char *p = line.data(); *p; ++p)
    if (!std::isspace(static_cast<unsigned char>(*p))) return false;
  return true;
}

SFile *OpenAt(const std::string &name, const SoundSwitches &s, uint32_t rate) {
  return SFileOpen(name.c_str(), rate, kPcmBits, s.channels, s.start, s.end, s.track, s.raw_format, s.raw_offset,
                   &Complain);
}

}  // namespace

std::unique_ptr<SoundSource> SoundSource::Open(const std::string &name, const std::string &switches,
                                               std::string &error) {
  SoundSwitches s;
  if (!ReadSwitches(switches, s)) {
    error = "sound switches \"" + switches + "\" hold something the sound reader does not take";
    return nullptr;
  }
  LastComplaint().clear();
  SFile *file = OpenAt(name, s, s.rate);
  if (file && file->rate > kHighestTrackRate) {
    SFileClose(file);
    file = OpenAt(name, s, kFallbackRate);
  }
  if (!file) {
    error = name + ": " + (LastComplaint().empty() ? std::string("not a sound file the kit reads") : LastComplaint());
    return nullptr;
  }
  return std::make_unique<SoundSource>(file);
}

ZelmTrackDesc SoundSource::Descriptor(uint32_t id, uint32_t level) {
  return {id, file_->rate, kPcmBits, file_->channels, level, this, &SoundSource::Samples};
}

// The reader hands out whole frames and may give fewer bytes than asked before its
// end; the mixer takes a short delivery for the end of the sound, so ask until full.
uint32_t SoundSource::Samples(void *, void *user, void *buffer, uint32_t bytes) {
  auto *source = static_cast<SoundSource *>(user);
  auto *out = static_cast<uint8_t *>(buffer);
  uint32_t done = 0;
  while (done < bytes) {
    const uint32_t got = SFileGet(source->file_, out + done, bytes - done);
    if (got == 0) break;
    done += got;
  }
  return done;
}

}  // namespace zelmmix
