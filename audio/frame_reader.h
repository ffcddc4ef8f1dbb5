// Reads one frame's fields (bin 0, band steps, coefficient groups) into the decoder's
// work areas.
#pragma once

#include <cstdint>

#include "audio/bit_reader.h"

struct TADecoder;

namespace taudio {

// Returns the number of 32-bit words the frame took.
uint32_t ReadFrame(TADecoder &d, const uint8_t *words);

}  // namespace taudio
