// The streams the fuzz target decodes, chosen by an input's first byte.
#pragma once

#include <array>
#include <cstdint>

struct FuzzStream {
  uint32_t rate, channels;
};

inline constexpr std::array<FuzzStream, 6> kFuzzStreams = {
    {{8000, 1}, {22050, 1}, {44100, 2}, {11025, 2}, {48000, 1}, {50, 1}}};
