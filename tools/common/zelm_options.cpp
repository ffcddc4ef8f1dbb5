/*
 * Describes the encoder's long options to getopt_long and turns the codes that come back into
 * ZelmSettings fields. The table is joined with a program's own options, so TakeZelmOption may be
 * handed foreign codes and answers kNotMine for them. A number is stored after its range check,
 * and a failed check leaves the message in `error`.
 */
#include "common/zelm_options.h"

#include "common/numbers.h"

namespace frontend {
namespace {

enum ZelmOption : int {
  // Numbered clear of character values and of orvconv's own codes, which start at 256, since one
  // getopt_long loop receives them all.
  kKbps = 1100,
  kMaxKbps,
  kBytesPerFrame,
  kKeyInterval,
  kBatch,
  kThreads,
  kScale,
  kGrey,
  kAudioLevel,
};

constexpr option kZelmOptions[] = {
    {"kbps", required_argument, nullptr, kKbps},
    {"max-kbps", required_argument, nullptr, kMaxKbps},
    {"bytes-per-frame", required_argument, nullptr, kBytesPerFrame},
    {"key-interval", required_argument, nullptr, kKeyInterval},
    {"batch", required_argument, nullptr, kBatch},
    {"threads", required_argument, nullptr, kThreads},
    {"scale", required_argument, nullptr, kScale},
    {"grey", no_argument, nullptr, kGrey},
    {"audio-level", required_argument, nullptr, kAudioLevel},
};

}  // namespace

std::span<const option> ZelmOptions() { return kZelmOptions; }

Taken TakeZelmOption(int code, const char *argument, ZelmSettings &s, std::string &error) {
  uint64_t v = 0;
  // ParseCount enforces the upper limit and the lambda the lower one: "0" for --threads parses
  // within 32 but fails v >= 1. `what` carries the range into the message.
  const auto count = [&](const char *what, uint64_t low, uint64_t limit) {
    if (ParseCount(argument ? argument : "", limit, v) && v >= low) return true;
    error = std::string("bad ") + what + " \"" + (argument ? argument : "") + "\"";
    return false;
  };
  bool ok = true;
  switch (code) {
    // The comma expression runs after a successful count, so a bad value leaves the setting as it
    // was.
    case kKbps: ok = count("--kbps", 0, 1'000'000'000) && (s.kbps = v, true); break;
    case kMaxKbps: ok = count("--max-kbps", 0, 1'000'000'000) && (s.max_kbps = v, true); break;
    case kBytesPerFrame: ok = count("--bytes-per-frame", 0, 0xFFFFFFFFu) && (s.bytes_per_frame = v, true); break;
    case kKeyInterval:
      ok = count("--key-interval", 0, 0xFFFFFFFFu) && (s.key_interval = static_cast<uint32_t>(v), true);
      break;
    case kBatch: ok = count("--batch (2 to 64)", 2, 64) && (s.batch = static_cast<uint32_t>(v), true); break;
    case kThreads: ok = count("--threads (1 to 32)", 1, 32) && (s.threads = static_cast<uint32_t>(v), true); break;
    case kScale: ok = count("--scale (0 to 7)", 0, 7) && (s.scale = static_cast<uint32_t>(v), true); break;
    case kGrey: s.grey = true; break;
    case kAudioLevel: ok = count("--audio-level", 0, 255) && (s.audio_level = static_cast<uint32_t>(v), true); break;
    default: return Taken::kNotMine;
  }
  return ok ? Taken::kTaken : Taken::kError;
}

}  // namespace frontend
