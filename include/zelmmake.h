/* zelmmake: the compressed-video encoder library.
 *
 * Memory of the library comes from orvmalloc, which first asks the allocation hooks
 * installed with ORVSetMemory. */
#ifndef ZELMMAKE_H
#define ZELMMAKE_H

#include "orvdefs.h"

ORV_BEGIN_C

/* An allocation hook returns a block of the given size, null to let the run-time heap
 * serve the request, or ORV_ALLOC_FAILED to make the request fail. */
typedef void *(*ORVAllocFunc)(uint32_t size);
typedef void (*ORVFreeFunc)(void *block);
#define ORV_ALLOC_FAILED ((void *)~(uintptr_t)0)

/* Installs (or, with nulls, removes) the allocation hooks. A block remembers the free
 * function that was current when it was allocated and goes back to it. */
ORV_API void ORVSetMemory(ORVAllocFunc allocate, ORVFreeFunc release) ORV_NOEXCEPT;
ORV_API void *orvmalloc(int32_t size) ORV_NOEXCEPT;
ORV_API void orvfree(void *block) ORV_NOEXCEPT;
ORV_API uint32_t ORVTimerRead(void) ORV_NOEXCEPT;

/* The visible prefix of an encoder handle; the rest of the record is private. The
 * progress callback receives the handle and may read these fields. */
typedef struct ZelmMakeHandle {
    int32_t error;            /* 1 when a frame failed or the file could not be written */
    uint32_t frames_declared; /* the frame count given to ZelmMake (index capacity) */
    uint32_t frames_done;     /* frames compressed and written so far */
    uint32_t file_size;       /* output size after the last frame written */
    int32_t progress_frame;   /* frame number of a frame message, -1 for a stage message */
    char output_name[256];
    char temp_name[256];      /* output name + ".tmp" */
} ZelmMakeHandle;

/* Fills buffer with up to bytes_wanted bytes of 16-bit little-endian PCM (interleaved when
 * stereo) and returns how many it delivered. owner is the encoder handle (the mixer
 * passes its progress record). */
typedef uint32_t (*ZelmSampleFn)(void *owner, void *user, void *buffer, uint32_t bytes_wanted);

/* kind 1: progress ("Compressing" per frame, stage texts with progress_frame -1); a
 * non-zero result cancels. kind 2: an error message; the result is ignored. */
typedef int32_t (*ZelmProgressFn)(int32_t kind, ZelmMakeHandle *handle, const char *message);

/* One audio track of a movie. */
typedef struct ZelmTrackDesc {
    uint32_t track_id;
    uint32_t sample_rate; /* Hz */
    uint32_t bits;        /* 8 or 16: the source's sample width */
    uint32_t channels;    /* 1 or 2 */
    uint32_t level;       /* the transform-audio encoder's compression level */
    void *user;           /* passed back to the sample callback */
    ZelmSampleFn samples;
} ZelmTrackDesc;

/* Creates an encoder writing OUTPUT (through OUTPUT.tmp, renamed at the end). pitch is
 * the source row distance in bytes; key_interval 0 leaves key frames to the caller;
 * format_code: code mod 100 the scaling mode (0..7), the hundreds digit grey, the
 * thousands and above alpha. batch is the frame window (2..64). Null on failure. */
ORV_API ZelmMakeHandle *ZelmMake(const char *output, int32_t pitch, uint32_t width,
                                 uint32_t height, uint32_t frames, uint32_t key_interval,
                                 uint32_t format_code, uint32_t rate_num, uint32_t rate_den,
                                 uint32_t track_count, const ZelmTrackDesc *tracks,
                                 uint32_t batch, ZelmProgressFn progress) ORV_NOEXCEPT;
/* Adds one frame of 32-bit pixels (blue in bits 0-7, alpha in 24-31) with its size
 * target, size limit and key request. */
ORV_API void ZelmMakePutVideo(ZelmMakeHandle *h, uint32_t target, uint32_t maximum,
                              uint32_t key, const void *pixels) ORV_NOEXCEPT;
/* Makes the file written so far playable; 0 when the writer stayed busy for 250 ms. Safe
 * to call from another thread while frames are written. */
ORV_API int32_t ZelmMakeFlush(ZelmMakeHandle *h) ORV_NOEXCEPT;
/* Finishes (or with discard, deletes) the file and frees the handle; returns the file's
 * size, 0 for a null handle. */
ORV_API uint32_t ZelmMakeClose(ZelmMakeHandle *h, uint32_t discard) ORV_NOEXCEPT;
/* Sets the most worker threads (1..32; other values only read it); returns the previous
 * maximum. */
ORV_API uint32_t ZelmMakeSetMaxCPUs(uint32_t maximum) ORV_NOEXCEPT;

/* What the mixer reports to its progress callback. */
typedef struct ZelmMixProgress {
    uint32_t frame, output_pos, input_size, width, height;
    void *track; /* the first new or replaced track's state */
    uint32_t frames, rate_num, rate_den;
} ZelmMixProgress;
typedef int32_t (*ZelmMixProgressFn)(int32_t kind, ZelmMixProgress *record, const char *message);

/* Adds, replaces or removes audio tracks of an existing compressed-video file. */
ORV_API uint32_t ZelmMix(const char *input, const char *output, uint32_t input_offset,
                         uint32_t rate_num, uint32_t rate_den, int32_t audio_delay,
                         uint32_t descriptor_count, ZelmTrackDesc *descriptors,
                         ZelmMixProgressFn progress) ORV_NOEXCEPT;

ORV_END_C

#endif
