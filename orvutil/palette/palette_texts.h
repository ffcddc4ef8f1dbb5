// Texts and fixed colours of palette building.
#pragma once

#include <array>
#include <cstdint>

namespace orv::palette {

inline constexpr const char kAnalysingFrameText[] = "%s frame %li of %li...";
inline constexpr const char kReducingText[] = "Reducing the number of colors (%i%%)...";
inline constexpr const char kMinimisingText[] = "Minimizing palette changes...";

// Message kinds of the reader's message callback.
inline constexpr uint32_t kMessageProgress = 0;
inline constexpr uint32_t kMessageFirstProgress = 1;

// The 20 colours the windowing system keeps in entries 0-9 and 246-255.
struct StaticColour {
  uint8_t index, red, green, blue;
};
inline constexpr std::array<StaticColour, 20> kSystemStaticColours = {{
    {0, 0, 0, 0},         {1, 128, 0, 0},       {2, 0, 128, 0},       {3, 128, 128, 0},     {4, 0, 0, 128},
    {5, 128, 0, 128},     {6, 0, 128, 128},     {7, 192, 192, 192},   {8, 192, 220, 192},   {9, 166, 202, 240},
    {246, 255, 251, 240}, {247, 160, 160, 164}, {248, 128, 128, 128}, {249, 255, 0, 0},     {250, 0, 255, 0},
    {251, 255, 255, 0},   {252, 0, 0, 255},     {253, 255, 0, 255},   {254, 0, 255, 255},   {255, 255, 255, 255},
}};
inline constexpr uint32_t kLowStaticEnd = 10;      // entries below are static
inline constexpr uint32_t kHighStaticStart = 246;  // entries from here on are static

inline void WriteStaticColours(uint8_t *palette) {
  for (const StaticColour &c : kSystemStaticColours) {
    palette[3 * c.index] = c.red;
    palette[3 * c.index + 1] = c.green;
    palette[3 * c.index + 2] = c.blue;
  }
}

// Palettes serve this many frames when the analysis reached the end of the input.
inline constexpr uint32_t kServesToTheEnd = 65536;
// Frames per palette from which a palette of the input is taken as it is.
inline constexpr uint32_t kOnePaletteForAll = 32000;

}  // namespace orv::palette
