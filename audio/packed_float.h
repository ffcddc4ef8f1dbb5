// The 29-bit float of a frame's zero-frequency and half-rate coefficients.
#pragma once

#include <cstdint>

namespace taudio {

// Exponent e (bits 0-4), 23-bit mantissa m (bits 5-27), sign (bit 28): m * 2^(e-23).
uint32_t PackFloat(float value);
// Exponents above 23 (never written) follow the same rule; the result stays finite.
float UnpackFloat(uint32_t packed);

}  // namespace taudio
