// Pseudo-random planes and movies of every block type, for robustness tests, fuzz
// seeds and benchmarks.
#pragma once

#include <cstdint>
#include <random>
#include <vector>

#include "movie_writer.h"

namespace zelm::testing {

// A plane of mixed block types (key planes use no reference to the previous frame),
// under random symbol maps.
std::vector<uint8_t> MixedPlane(std::mt19937 &rng, uint32_t width, uint32_t height, bool key, bool sign_magnitude);

// A movie of mixed frames (every fourth a key frame); with_audio adds one transform-
// coded track of a tone.
std::vector<uint8_t> MixedMovie(uint32_t seed, MovieSpec spec, uint32_t frames, bool with_audio);

// A movie of mixed frames with one transform-coded track (mono, 16-bit, `rate`) of a
// tone as long as the frames; each coded audio frame goes into the packet of the
// frame during which it starts, as the encoder places them.
std::vector<uint8_t> MovieWithSound(uint32_t seed, MovieSpec spec, uint32_t frames, uint32_t rate);

}  // namespace zelm::testing
