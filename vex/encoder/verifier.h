// Checking a written movie: every record decoded by the palette-video decoder must
// show what the encoder meant it to show. Pictures are compared by a 64-bit digest,
// so the encoder keeps eight bytes per frame, not the frames.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "vex/encoder/palette_coder.h"

namespace vexenc {

// Digest of a picture as the decoder holds it and the colours it shows.
uint64_t PictureDigest(std::span<const uint8_t> pixels, const Palette &shown);

// Decodes `path` record by record (the ring frame too) in the file's coded rows and
// compares each with `expected`; false with a one-line `error` at the first record
// that differs or when the decoder refuses the file.
bool VerifyMovie(const std::string &path, uint32_t width, uint32_t height, std::span<const uint64_t> expected,
                 std::string &error);

}  // namespace vexenc
