#include "player/options.h"

#include <array>
#include <utility>

#include "platform/profile.h"
#include "player/player_texts.h"

namespace orv::player {
namespace {

// Each switch's reader takes its switch out of the text (the first occurrence that
// fits its form) into the settings; false refuses the value.
using SwitchReader = bool (*)(CommandText &, Settings &);

bool InRange(int32_t value, int32_t low, int32_t high) { return value >= low && value <= high; }

void SetBits(uint32_t &word, uint32_t bits, bool on) { word = on ? (word | bits) : (word & ~bits); }

template <bool Settings::*Field>
bool ReadFlag(CommandText &text, Settings &settings, char letter) {
  if (text.TakeFlag(letter)) settings.*Field = true;
  return true;
}

// x or y: a screen position, or -1 to centre.
bool ReadPosition(CommandText &text, char letter, int32_t &position) {
  const auto value = text.TakeNumber(letter);
  if (!value) return true;
  if (!InRange(*value, -kMaxWindowCoordinate, kMaxWindowCoordinate)) return false;
  position = *value;
  return true;
}

// Width or height: pixels, -1 for the screen, -n for n times the movie.
bool ReadStretch(CommandText &text, char letter, int32_t &stretch) {
  const auto value = text.TakeNumber(letter);
  if (!value) return true;
  if (!InRange(*value, -kMaxStretchFactor, kMaxStretchPixels)) return false;
  stretch = *value;
  return true;
}

bool ReadX(CommandText &text, Settings &s) { return ReadPosition(text, 'X', s.x); }
bool ReadY(CommandText &text, Settings &s) { return ReadPosition(text, 'Y', s.y); }
bool ReadW(CommandText &text, Settings &s) { return ReadStretch(text, 'W', s.stretch_width); }
bool ReadH(CommandText &text, Settings &s) { return ReadStretch(text, 'H', s.stretch_height); }

bool ReadB(CommandText &text, Settings &s) {
  if (text.TakeFlag('B')) s.window_flags |= window_flag::kDoubleBuffer;
  return true;
}

bool ReadC(CommandText &text, Settings &s) {
  if (text.TakeFlag('C')) s.window_flags |= window_flag::kKeepBuffer;
  return true;
}

bool ReadO(CommandText &text, Settings &s) { return ReadFlag<&Settings::sound_only>(text, s, 'O'); }

bool ReadM(CommandText &text, Settings &s) {
  const auto speed = text.TakeNumber('M');
  if (!speed) return true;
  if (*speed < 0) return false;
  s.read_speed = static_cast<uint32_t>(*speed);
  SetBits(s.open_flags, open_flag::kReadSpeed, *speed != 0);
  return true;
}

bool ReadE(CommandText &text, Settings &s) {
  const auto bytes = text.TakeNumber('E');
  if (!bytes) return true;
  if (!InRange(*bytes, kAutomatic, kMaxExtraBuffer)) return false;
  s.extra_buffer = *bytes;
  return true;
}

// /L alone: endless; /L0 keeps the setting.
bool ReadL(CommandText &text, Settings &s) {
  if (const auto count = text.TakeNumber('L')) {
    if (*count < kEndless) return false;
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
  if (const auto tracks = text.TakeNumber('T')) {
    const uint32_t mask = static_cast<uint32_t>(*tracks) & open_flag::kTrackMask;
    s.open_flags = (s.open_flags & ~open_flag::kAllTracks) | (mask << open_flag::kFirstTrackBit);
  }
  return true;
}

// 1 interlace, 2 double, 3 force none; any other value below 255 only removes a
// forced mode.
bool ReadA(CommandText &text, Settings &s) {
  constexpr int32_t kIgnoredFrom = 255;
  const auto mode = text.TakeNumber('A');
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
  if (const auto rate = text.TakeNumber('F')) {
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
  if (const auto controls = text.TakeNumber('U')) {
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
bool ReadI(CommandText &text, Settings &s) {
  constexpr std::array<uint32_t, 5> kStyleBits = {
      0,
      window_flag::kThinBorder | window_flag::kNoDialogFrame,                            // 1 thin border
      window_flag::kThinBorder | window_flag::kNoDialogFrame | window_flag::kNoCaption,  // 2 thin, no caption
      window_flag::kNoCaption,                                                           // 3 no caption
      window_flag::kNoDialogFrame | window_flag::kNoCaption,                             // 4 nothing
  };
  auto style = text.TakeNumber('I');
  if (!style) return true;
  if (*style < 0) return false;
  if (*style >= 1000) s.hide_cursor = true;
  const int32_t value = *style % 1000;
  s.window_flags &= ~window_flag::kStyleMask;
  const int32_t frame = value % 100;
  if (InRange(frame, 1, 4)) s.window_flags |= kStyleBits[static_cast<size_t>(frame)];
  if (value / 100 != 0) s.window_flags |= window_flag::kAlwaysOnTop;
  return true;
}

bool ReadR(CommandText &text, Settings &s) {
  const auto mode = text.TakeNumber('R');
  if (!mode) return true;
  if (!InRange(*mode, 0, kMaxRemapMode)) return false;
  s.remap_mode = static_cast<uint8_t>(*mode);
  return true;
}

bool ReadV(CommandText &text, Settings &s) {
  const auto type = text.TakeNumber('V');
  if (!type) return true;
  if (*type < 0) return false;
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

bool ReadD(CommandText &text, Settings &s) {
  const auto resolution = text.TakeNumber('D');
  if (!resolution) return true;
  if (!InRange(*resolution, 0, kMaxDisplayResolution)) return false;
  s.display_resolution = *resolution;
  return true;
}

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
  return {[] { return platform::ProfileString(kProfileSection, kProfileQuickPlayKey, ""); }, PathIsExistingFile};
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
