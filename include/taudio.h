/* taudio: the transform audio codec of both movie formats.
 *
 * A stream is a sequence of frames with no header of its own; the container keeps the
 * sample rate, the channel count and the number of decoded bytes. Samples are 16-bit,
 * interleaved (left, right) in stereo. Each frame is a whole number of 32-bit
 * little-endian words and carries no length: its end is known only by decoding it.
 *
 * Every instance owns its state and tables; instances may run on different threads,
 * one instance on one thread at a time. Memory comes from orvmalloc.
 */
#ifndef TAUDIO_H
#define TAUDIO_H

#include "orvdefs.h"

ORV_BEGIN_C

/* Work tables of RealFFT, owned by the codec instance that calls it. An instance sets
 * counts[0] to 0 and never touches the tables itself; RealFFT builds them on the first
 * call and extends them when a later call asks for a longer transform.
 * counts[0]: twiddle entries built (nw), counts[1]: cosine entries built (nc). */
#define TAUDIO_FFT_TABLE_FLOATS 2048
typedef struct RealFFTTables {
    int32_t counts[256];
    float table[TAUDIO_FFT_TABLE_FLOATS];
} RealFFTTables;

/* Real discrete Fourier transform of n floats in place, n a power of two from 4 to
 * 4096, without scaling. direction >= 0, forward: data[0] = R[0], data[1] = R[n/2],
 * data[2k] = R[k], data[2k+1] = I[k], where R[k] = sum x[j] cos(2 pi jk/n) and
 * I[k] = sum x[j] sin(2 pi jk/n). direction < 0: the inverse of that packing, so that
 * inverse(forward(x)) = (n/2) x. Any other n leaves data untouched. */
ORV_API void RealFFT(uint32_t n, int32_t direction, float *data, RealFFTTables *tables) ORV_NOEXCEPT;

/* ---- Decoder ------------------------------------------------------------------ */

typedef struct TADecoder TADecoder;

/* channels is 1 or 2 and rate above 0; null otherwise or when memory runs out. */
ORV_API TADecoder *TADecOpen(uint32_t rate, uint32_t channels) ORV_NOEXCEPT;

/* Decodes the frame at input (word-aligned), trusting it to be whole. Returns the
 * instance's output area (valid until the next call) holding frame_length - overlap
 * interleaved samples; *bytes_out gets their size in bytes and *next_out the position
 * just past the frame. Frames of a stream must be decoded in order, each once.
 * Returns null (and touches nothing) when d or input is null. */
ORV_API const int16_t *TADecFrame(TADecoder *d, const void *input, uint32_t *bytes_out,
                                  const void **next_out) ORV_NOEXCEPT;

/* As TADecFrame, but reads nothing at or past input + available. A frame that would
 * run past that end is not decoded: the call yields the same number of samples, all
 * silence, the overlap kept for the next frame becomes silence, *next_out gets
 * input + available and *overrun_out 1 (else 0). Every caller that reads frames from
 * a file or a container uses this entry point.
 *
 * Packed floats (the frame's zero-frequency and half-rate values) whose exponent
 * field is above 23, which no encoder writes, are read by the same rule as the
 * others: mantissa * 2^(exponent - 23), at most 2^31 in magnitude; the decoded
 * samples saturate to the 16-bit range as always. */
ORV_API const int16_t *TADecFrameBounded(TADecoder *d, const void *input, uint32_t available,
                                         uint32_t *bytes_out, const void **next_out,
                                         uint32_t *overrun_out) ORV_NOEXCEPT;

/* Frees the instance; null does nothing. */
ORV_API void TADecClose(TADecoder *d) ORV_NOEXCEPT;

/* ---- Encoder ------------------------------------------------------------------ */

typedef struct TAEncoder TAEncoder;

/* channels is 1 or 2 and rate above 0; null otherwise or when memory runs out. */
ORV_API TAEncoder *TAEncOpen(uint32_t rate, uint32_t channels) ORV_NOEXCEPT;

/* Where the caller writes the next frame's samples and how many bytes fit there. */
ORV_API void TAEncGetInput(TAEncoder *e, void **where_out, uint32_t *capacity_out) ORV_NOEXCEPT;

/* Codes one frame after the caller wrote `bytes` bytes of samples where TAEncGetInput
 * said. level 0 is the finest; larger levels allow more noise. Returns the coded frame
 * (valid until the next call), its length in bytes (a multiple of 4) and the number of
 * decoded bytes it stands for. bytes above the capacity count as the capacity and an
 * odd count loses its last byte; a first frame with no sample codes silence. */
ORV_API const void *TAEncFrame(TAEncoder *e, uint32_t level, uint32_t bytes,
                               uint32_t *length_out, uint32_t *represented_out) ORV_NOEXCEPT;

/* Frees the instance; null does nothing. */
ORV_API void TAEncClose(TAEncoder *e) ORV_NOEXCEPT;

ORV_END_C

#endif
