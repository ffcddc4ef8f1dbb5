// The compressed-video encoder's options, as zelmconv and orvconv take them.
#pragma once

#include <getopt.h>

#include <cstdint>
#include <span>
#include <string>

#include "common/option_table.h"

namespace frontend {

struct ZelmSettings {
  uint64_t kbps = 0, max_kbps = 0;  // the whole stream, 1000 bits per kbit
  uint64_t bytes_per_frame = 0;     // overrides --kbps
  uint32_t key_interval = 0;
  uint32_t batch = 8;
  uint32_t threads = 0;             // 0: the library's default
  uint32_t scale = 0;
  bool grey = false;
  uint32_t audio_level = 0;
};

// --kbps, --max-kbps, --bytes-per-frame, --key-interval, --batch, --threads, --scale,
// --grey and --audio-level for getopt_long.
std::span<const option> ZelmOptions();
Taken TakeZelmOption(int code, const char *argument, ZelmSettings &settings, std::string &error);

}  // namespace frontend
