#include "player/options.h"

#include <array>
#include <limits>
#include <optional>
#include <utility>

#include "platform/profile.h"
#include "player/player_texts.h"

namespace orv::player {
namespace {

// Each switch's reader takes its switch out of the text (the first occurrence that
// fits its form) into the settings; false refuses the value.
using SwitchReader = bool (*)(CommandText &, Settings &);

bool InRange(int32_t value, int32_t low, int32_t high) { return value >= low && value <= high; }

// A numeric switch into value (left empty when the switch is absent); false refuses
// a number that does not fit in 32 bits.
bool TakeValue(CommandText &text, char letter, std::optional<int32_t> &value) {
  value.reset();
  const auto number = text.TakeNumber(letter);
  if (!number) return true;
  if (*number < std::numeric_limits<int32_t>::min() || *number > std::numeric_limits<int32_t>::max()) return false;
  value = static_cast<int32_t>(*number);
  return true;
}

// A numeric switch stored as given.
bool ReadNumber(CommandText &text, char letter, int32_t &setting) {
  std::optional<int32_t> value;
  if (!TakeValue(text, letter, value)) return false;
  if (value) setting = *value;
  return true;
}

void SetBits(uint32_t &word, uint32_t bits, bool on) { word = on ? (word | bits) : (word & ~bits); }

template <bool Settings::*Field>
bool ReadFlag(CommandText &text, Settings &settings, char letter) {
  if (text.TakeFlag(letter)) settings.*Field = true;
  return true;
}

// x or y: a screen position, or -1 to centre.
bool ReadX(CommandText &text, Settings &s) { return ReadNumber(text, 'X', s.x); }
bool ReadY(CommandText &text, Settings &s) { return ReadNumber(text, 'Y', s.y); }
// Width or height: pixels, -1 for the screen, -n for n times the movie.
bool ReadW(CommandText &text, Settings &s) { return ReadNumber(text, 'W', s.stretch_width); }
bool ReadH(CommandText &text, Settings &s) { return ReadNumber(text, 'H', s.stretch_height); }

bool ReadB(CommandText &text, Settings &s) {
  if (text.TakeFlag('B')) s.window_flags |= window_flag::kDoubleBuffer;
  return true;
}

bool ReadC(CommandText &text, Settings &s) {
  if (text.TakeFlag('C')) s.window_flags |= window_flag::kKeepBuffer;
  return true;
}

bool ReadO(CommandText &text, Settings &s) { return ReadFlag<&Settings::sound_only>(text, s, 'O'); }

// The speed is an unsigned word: a negative number is taken as its bits.
bool ReadM(CommandText &text, Settings &s) {
  std::optional<int32_t> speed;
  if (!TakeValue(text, 'M', speed)) return false;
  if (!speed) return true;
  s.read_speed = static_cast<uint32_t>(*speed);
  SetBits(s.open_flags, open_flag::kReadSpeed, *speed != 0);
  return true;
}

// -1 lets the decoder choose; any other value goes to the decoder as given.
bool ReadE(CommandText &text, Settings &s) { return ReadNumber(text, 'E', s.extra_buffer); }

// /L alone: endless; /L0 keeps the setting. Counts below -1 count down as the loop
// word does (see CountDownLoop in settings.h).
bool ReadL(CommandText &text, Settings &s) {
  std::optional<int32_t> count;
  if (!TakeValue(text, 'L', count)) return false;
  if (count) {
    if (*count != 0) s.loop_count = *count;
  } else if (text.TakeFlag('L')) {
    s.loop_count = kEndless;
  }
  return true;
}

bool ReadP(CommandText &text, Settings &s) {
  if (text.TakeFlag('P')) s.open_flags |= open_flag::kPreload;
  return true;
}

bool ReadN(CommandText &text, Settings &s) {
  if (text.TakeFlag('N')) s.open_flags |= open_flag::kNeverSkip;
  return true;
}

bool ReadAt(CommandText &text, Settings &s) { return ReadFlag<&Settings::no_mmx>(text, s, '@'); }

bool ReadG(CommandText &text, Settings &s) {
  if (text.TakeFlag('G')) s.open_flags |= open_flag::kFillBuffer;
  return true;
}

// Bit k plays sound track k; bits past the seventh track mean nothing.
bool ReadT(CommandText &text, Settings &s) {
  std::optional<int32_t> tracks;
  if (!TakeValue(text, 'T', tracks)) return false;
  if (tracks) {
    const uint32_t mask = static_cast<uint32_t>(*tracks) & open_flag::kTrackMask;
    s.open_flags = (s.open_flags & ~open_flag::kAllTracks) | (mask << open_flag::kFirstTrackBit);
  }
  return true;
}

// 1 interlace, 2 double, 3 force none; any other value below 255 only removes a
// forced mode.
bool ReadA(CommandText &text, Settings &s) {
  constexpr int32_t kIgnoredFrom = 255;
  std::optional<int32_t> mode;
  if (!TakeValue(text, 'A', mode)) return false;
  if (!mode || *mode >= kIgnoredFrom) return true;
  s.open_flags &= ~open_flag::kNormalLines;
  if (InRange(*mode, 1, 3)) s.open_flags |= static_cast<uint32_t>(*mode) * open_flag::kInterlaced;
  return true;
}

// f > 0 frames per second; -1500 <= f < 0 milliseconds per frame, kept as a frame time
// in 10-us units (negative); f < -1500 such a frame time itself; /F alone (or /F0) as
// fast as possible.
bool ReadF(CommandText &text, Settings &s) {
  constexpr int32_t kLongestMillisecondForm = -1500;
  constexpr int32_t kTimeUnitsPerMillisecond = 100;
  std::optional<int32_t> rate;
  if (!TakeValue(text, 'F', rate)) return false;
  if (rate) {
    if (*rate > 0 || *rate < kLongestMillisecondForm) {
      s.frame_rate = *rate;
    } else {
      s.frame_rate = *rate * kTimeUnitsPerMillisecond;
    }
  } else if (text.TakeFlag('F')) {
    s.frame_rate = kAsFastAsPossible;
  } else {
    return true;
  }
  s.open_flags |= open_flag::kSetRate;
  return true;
}

bool ReadU(CommandText &text, Settings &s) {
  std::optional<int32_t> controls;
  if (!TakeValue(text, 'U', controls)) return false;
  if (controls) {
    s.disabled_controls = static_cast<uint32_t>(*controls) & control::kAll;
  }
  return true;
}

bool ReadS(CommandText &text, Settings &s) { return ReadFlag<&Settings::show_summary>(text, s, 'S'); }
bool ReadK(CommandText &text, Settings &s) { return ReadFlag<&Settings::differences_only>(text, s, 'K'); }
bool ReadQ(CommandText &text, Settings &s) { return ReadFlag<&Settings::frame_counter>(text, s, 'Q'); }
bool ReadZ(CommandText &text, Settings &s) { return ReadFlag<&Settings::direct_sound>(text, s, 'Z'); }
bool ReadJ(CommandText &text, Settings &s) { return ReadFlag<&Settings::play_without_focus>(text, s, 'J'); }

// Thousands: hide the cursor; hundreds: always on top; the rest: the frame style.
// Negative values keep the remainders' signs, so they give no frame style.
bool ReadI(CommandText &text, Settings &s) {
  constexpr std::array<uint32_t, 5> kStyleBits = {
      0,
      window_flag::kThinBorder | window_flag::kNoDialogFrame,                            // 1 thin border
      window_flag::kThinBorder | window_flag::kNoDialogFrame | window_flag::kNoCaption,  // 2 thin, no caption
      window_flag::kNoCaption,                                                           // 3 no caption
      window_flag::kNoDialogFrame | window_flag::kNoCaption,                             // 4 nothing
  };
  std::optional<int32_t> style;
  if (!TakeValue(text, 'I', style)) return false;
  if (!style) return true;
  if (*style >= 1000) s.hide_cursor = true;
  const int32_t value = *style % 1000;
  s.window_flags &= ~window_flag::kStyleMask;
  const int32_t frame = value % 100;
  if (InRange(frame, 1, 4)) s.window_flags |= kStyleBits[static_cast<size_t>(frame)];
  if (value / 100 != 0) s.window_flags |= window_flag::kAlwaysOnTop;
  return true;
}

// The mode is a byte: its low eight bits are kept. Only 1 and 2 mean something.
bool ReadR(CommandText &text, Settings &s) {
  std::optional<int32_t> mode;
  if (!TakeValue(text, 'R', mode)) return false;
  if (mode) s.remap_mode = static_cast<uint8_t>(*mode);
  return true;
}

bool ReadV(CommandText &text, Settings &s) {
  std::optional<int32_t> type;
  if (!TakeValue(text, 'V', type)) return false;
  if (!type) return true;
  switch (*type & video_switch::kAdditionMask) {
    case video_switch::kNoDirectDraw: s.window_flags |= window_flag::kNoDirectDraw; break;
    case video_switch::kSmoothing: s.window_flags |= window_flag::kSmoothing; break;
    case video_switch::kInterlaced: s.window_flags |= window_flag::kInterlacedDoubling; break;
    default: break;
  }
  const int32_t rest = *type & ~video_switch::kAdditionMask;
  if (InRange(rest, 1, 4)) {
    s.window_flags = (s.window_flags & ~window_flag::kDisplayTypeMask) |
                     (window_flag::kDisplayTypeBase + static_cast<uint32_t>(rest));
  }
  return true;
}

// 1..4 name a resolution; other values change nothing.
bool ReadD(CommandText &text, Settings &s) { return ReadNumber(text, 'D', s.display_resolution); }

constexpr std::array<SwitchReader, 28> kParseOrder = {
    ReadX, ReadY, ReadB, ReadC, ReadO, ReadM, ReadE, ReadL, ReadP, ReadN,
    ReadAt, ReadG, ReadT, ReadA, ReadF, ReadU, ReadS, ReadK, ReadQ, ReadZ,
    ReadI, ReadR, ReadV, ReadJ, ReadH, ReadW, ReadD,
    // Sound only: the display type says so, whatever /V asked for.
    [](CommandText &, Settings &s) {
      if (s.sound_only) {
        s.window_flags = (s.window_flags & ~window_flag::kDisplayTypeMask) | window_flag::kSoundOnlyDisplay;
      }
      return true;
    },
};

// /!: the profile's switches join the command line.
void AddQuickPlayEntry(CommandText &text, const ParseEnvironment &environment) {
  if (!text.TakeFlag('!') || !environment.quick_play_entry) return;
  std::string entry = environment.quick_play_entry();
  if (entry.size() > kMaxProfileEntryLength) entry.resize(kMaxProfileEntryLength);
  text.Append(CommandText(entry, environment.exists));
  // Its own cancelling switches act on what came before it.
  text.CancelMinusSwitches();
}

}  // namespace

ParseEnvironment SystemParseEnvironment() {
  return {[] { return platform::ProfileString(kProfileSection, kProfileQuickPlayKey, ""); }, PathIsExistingFile,
          PathIsDirectory};
}

bool ParseSwitches(CommandText &text, const ParseEnvironment &environment, Settings &settings) {
  text.CancelMinusSwitches();
  text.Trim();
  AddQuickPlayEntry(text, environment);
  for (SwitchReader read : kParseOrder) {
    if (!read(text, settings)) return false;
  }
  return true;
}

ParsedCommandLine ParseCommandLine(CommandText text, const ParseEnvironment &environment) {
  ParsedCommandLine parsed;
  if (text.size() > kMaxCommandLength) return parsed;
  if (!ParseSwitches(text, environment, parsed.settings) || text.HasSwitchLeft()) return parsed;
  parsed.movies = SplitFileList(text, environment.exists);
  parsed.ok = !parsed.movies.empty();
  return parsed;
}

}  // namespace orv::player
