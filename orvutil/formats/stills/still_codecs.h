// The per-format decoders behind DecodeStill, and the helpers they share.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "orvutil/formats/stills/still_image.h"
#include "platform/endian.h"

namespace orv::stills {

bool DecodeBmp(std::span<const uint8_t> data, StillImage &out, std::string &error);
bool DecodeTga(std::span<const uint8_t> data, StillImage &out, std::string &error);
bool DecodePcx(std::span<const uint8_t> data, StillImage &out, std::string &error);
bool DecodePng(std::span<const uint8_t> data, StillImage &out, std::string &error);
bool DecodeJpeg(std::span<const uint8_t> data, StillImage &out, std::string &error);
bool DecodeTiff(std::span<const uint8_t> data, StillImage &out, std::string &error);
bool DecodeGif(std::span<const uint8_t> data, StillImage &out, std::string &error);

// Texts of failures shared by the decoders.
inline constexpr const char *kTruncated = "The picture file is truncated or damaged.";
inline constexpr const char *kTooLarge = "The picture is too large.";
inline constexpr const char *kBadSize = "The picture has no size.";

using orv::platform::LoadLe16;
using orv::platform::LoadLe32;

// Sets size, layout and pitch and allocates the pixels (zeroed), once the size has been
// checked against `max_side`; false (with the error) otherwise.
bool AllocatePixels(StillImage &out, uint32_t width, uint32_t height, PixelLayout layout,
                    uint32_t max_side, std::string &error);
// A 256-step grey ramp as the palette (grey pictures), `entries` long.
void SetGreyPalette(StillImage &out, uint32_t entries);

}  // namespace orv::stills
