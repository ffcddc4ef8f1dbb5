/*
 * Opens the sound inputs in order and turns them into tracks for the encoder. For each name, the
 * switch text is parsed, the sound reader opens the file with the result, and
 * SoundTrack::FromInput builds the track. The movie's frame rate and frame count go into each
 * track, so both must be settled before the call.
 */
#include "vexconv/sound_input.h"

#include "orvutil.h"
#include "orvutil/output/compressed_sound.h"

namespace vexconv {
namespace {

// The reader tells why an input was refused through its message callback.
thread_local std::string t_refusal;

uint8_t KeepRefusal(const char *text, int32_t kind) {
  constexpr int32_t kErrorMessage = 2;
  if (kind == kErrorMessage && text) t_refusal = text;
  return 0;
}

struct SoundSwitches {
  uint32_t level = 0, pass = 0, rate = 0, bits = 0, channels = 0, track = 0, raw_format = 0, raw_offset = 0;
  int32_t start = 0, end = 0;
  bool level_given = false;
};

SoundSwitches ParseSwitches(const std::string &text) {
  SoundSwitches s;
  std::vector<char> line(text.begin(), text.end());
  line.push_back('\0');
  // Asked for separately because level 0 is also the default, so the number alone cannot tell
  // whether the switch was given.
  s.level_given = GetSwitch(line.data(), 'L') != 0;
  CSFileCommandline(line.data(), &s.level, &s.pass, &s.rate, &s.bits, &s.channels, &s.start, &s.end, &s.track,
                    &s.raw_format, &s.raw_offset);
  return s;
}

}  // namespace

bool OpenSoundTracks(const Settings &settings, uint32_t frame_count,
                     std::vector<std::unique_ptr<vexenc::SoundTrack>> &tracks, std::string &error) {
  for (size_t k = 0; k < settings.audio.size(); ++k) {
    const std::string &name = settings.audio[k];
    // audio_switches needs an entry for each audio input, as both lists share the index.
    const SoundSwitches s = ParseSwitches(settings.audio_switches[k]);
    t_refusal.clear();
    SFile *input = SFileOpen(name.c_str(), s.rate, s.bits, s.channels, s.start, s.end, s.track, s.raw_format,
                             s.raw_offset, &KeepRefusal);
    if (!input) {
      error = name + ": " + (t_refusal.empty() ? "cannot be read as sound" : t_refusal);
      return false;
    }
    // A level among the switches chooses as the kit's sound writer does.
    orv::media::SoundCoding coding = settings.audio_coding;
    uint32_t quality = settings.audio_quality;
    if (s.level_given) {
      coding = orv::media::CodingForLevel(s.level, *input);
      // The last two decimal digits of the level are the quality: 1075 gives 75.
      quality = s.level % 100;
    }
    std::string why;
    auto track = vexenc::SoundTrack::FromInput(input, coding, quality, settings.options.frame_rate, frame_count, why);
    if (!track) {
      error = name + ": " + why;
      return false;
    }
    tracks.push_back(std::move(track));
  }
  return true;
}

}  // namespace vexconv
