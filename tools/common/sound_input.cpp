#include "common/sound_input.h"

#include <cctype>
#include <vector>

#include "common/messages.h"

namespace frontend {
namespace {

constexpr uint32_t kPcmBits = 16;              // what the sample callbacks deliver
constexpr uint32_t kHighestTrackRate = 0xFFFF;  // a track's format word holds 16 bits of rate
constexpr uint32_t kFallbackRate = 48000;

}  // namespace

bool ParseSoundSwitches(const std::string &switches, SoundRequest &r) {
  std::vector<char> line(switches.begin(), switches.end());
  line.push_back('\0');
  // The reader takes the switches it knows out of the line.
  SFileCommandLine(line.data(), &r.rate, &r.bits, &r.channels, &r.start, &r.end, &r.track, &r.raw_format,
                   &r.raw_offset);
  for (const char *p = line.data(); *p; ++p)
    if (!std::isspace(static_cast<unsigned char>(*p))) return false;
  return true;
}

SoundRequest ParseSoundSwitches(const std::string &switches) {
  SoundRequest r;
  ParseSoundSwitches(switches, r);
  return r;
}

void FollowFrameRange(SoundRequest &r, uint32_t first, uint32_t count) {
  if (r.start != 0 || r.end != 0 || (first == 0 && count == 0)) return;
  const uint32_t from = first ? first : 1;
  r.start = -static_cast<int32_t>(from);
  if (count) r.end = -static_cast<int32_t>(from + count - 1);
}

SFile *OpenSound(const std::string &name, const SoundRequest &r, ORVMessageFn messages) {
  return SFileOpen(name.c_str(), r.rate, r.bits, r.channels, r.start, r.end, r.track, r.raw_format, r.raw_offset,
                   messages);
}

std::unique_ptr<SoundSource> SoundSource::Open(const std::string &name, const SoundRequest &request,
                                               std::string &error) {
  SoundRequest pcm = request;
  pcm.bits = kPcmBits;
  LastError().clear();
  SFile *file = OpenSound(name, pcm, KeepMessages);
  if (file && file->rate > kHighestTrackRate) {
    SFileClose(file);
    pcm.rate = kFallbackRate;
    file = OpenSound(name, pcm, KeepMessages);
  }
  if (!file) {
    error = name + ": " + (LastError().empty() ? std::string("not a sound file the kit reads") : LastError());
    return nullptr;
  }
  return std::make_unique<SoundSource>(file);
}

ZelmTrackDesc SoundSource::Descriptor(uint32_t id, uint32_t level) {
  return {id, file_->rate, kPcmBits, file_->channels, level, this, &SoundSource::Samples};
}

// The reader hands out whole frames and may give fewer bytes than asked before its
// end; the encoder takes a short delivery for the end of the sound, so ask until full.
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

}  // namespace frontend
