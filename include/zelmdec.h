/* zelmdec: the compressed-video ("Zelm", .zlm) reader.
 *
 * A movie is opened with CVOpen (by name, or by an open file descriptor passed as
 * (const char *)(intptr_t)fd with flag 0x800000, positioned at the movie's start).
 * The first frame's record is read at open. Per frame: CVDecodeFrame, CVCopyToBuffer
 * (32-bit pixels: blue in bits 0-7, green 8-15, red 16-23), CVNextFrame; sound comes
 * from CVTrackOpen / CVTrackDecode on the same frame before CVNextFrame. CVClose frees
 * everything.
 *
 *     CVReader *r = CVOpen("movie.zlm", CV_OPEN_FOREGROUND);   (null: CVLastError says why)
 *     for (uint32_t k = 0; k < r->frame_count; ++k) {
 *         wait until frame k is due: k * rate_den / rate_num seconds;
 *         CVDecodeFrame(r);
 *         CVCopyToBuffer(r, pixels, pitch, r->height, 0, 0, 3);   (r->width x r->height)
 *         CVNextFrame(r);                                 (after the last: frame 1 again)
 *     }
 *     CVClose(r);
 *
 * A frame is coded against the one before: decode every frame, skip only the copy of
 * a late one. Sound played ahead of the picture comes best from a second reader with
 * CVSetVideo(r, 0); its CVTrackDecode destination holds the track's largest decoded
 * frame (the file's track table), or CVTrackDecodeBounded takes a buffer of the
 * caller's size and says when a frame's sound would not fit. examples/play_zelm.c is
 * a whole SDL program.
 *
 * Lifetime and threads: a reader owns its buffers and, when opened by name, its file
 * until CVClose (a descriptor passed in stays the caller's, open until then); a track
 * decoder must be closed before its reader. A reader and its tracks belong to one
 * thread; different readers may be used on different threads. CVSetSoundTrack and
 * CVLastError keep process-wide state and are meant to be called from the thread
 * that opens.
 */
#ifndef ZELMDEC_H
#define ZELMDEC_H

#include "orvdefs.h"

ORV_BEGIN_C

/* Open flags. */
#define CV_OPEN_FOREGROUND 0x8000000u  /* every read on the caller's thread */
#define CV_OPEN_USE_SOUND_TRACK 0x4000u /* take the track chosen with CVSetSoundTrack */
#define CV_OPEN_ALPHA 0x100000u        /* decode the alpha plane when the file has one */
#define CV_OPEN_HANDLE 0x800000u       /* the name is an open file descriptor */
#define CV_OPEN_GREY 0x20000u          /* treat the movie as grey */
#define CV_OPEN_SCALE_MASK 0x70000000u /* scaling mode override; 7 = none, 0 = the file's */

/* The reader. Its leading fields are public and read directly by callers. */
typedef struct CVReader {
    uint32_t width;        /* display width (after the scaling mode) */
    uint32_t height;       /* display height */
    uint32_t frame_count;
    uint32_t frame;        /* current frame, 1-based */
    uint32_t rate_num;
    uint32_t rate_den;
    uint32_t rate;         /* max(1, (rate_num + rate_den / 2) / rate_den) */
    uint32_t video_flags;
    uint32_t track_count;
} CVReader;

typedef struct CVTrack CVTrack;

ORV_API void CVSetSoundTrack(int32_t track) ORV_NOEXCEPT;
ORV_API CVReader *CVOpen(const char *name_or_fd, uint32_t flags) ORV_NOEXCEPT;
ORV_API const char *CVLastError(void) ORV_NOEXCEPT;
ORV_API void CVDecodeFrame(CVReader *r) ORV_NOEXCEPT;
ORV_API void CVCopyToBuffer(CVReader *r, void *dst, int32_t pitch, uint32_t dst_height, uint32_t x,
                            uint32_t y, uint32_t flags) ORV_NOEXCEPT;
ORV_API void CVNextFrame(CVReader *r) ORV_NOEXCEPT;
ORV_API void CVGoto(CVReader *r, uint32_t frame) ORV_NOEXCEPT;
ORV_API void CVSetVideo(CVReader *r, uint32_t on) ORV_NOEXCEPT;
/* The size in bytes of frame record `frame` (1-based: video, sound and record header),
 * or 0 outside 1..frame_count; for data-rate figures. */
ORV_API uint32_t CVFrameSize(CVReader *r, uint32_t frame) ORV_NOEXCEPT;
ORV_API uint32_t CVTrackFormat(CVReader *r, uint32_t track) ORV_NOEXCEPT;
ORV_API uint32_t CVTrackId(CVReader *r, uint32_t track) ORV_NOEXCEPT;
ORV_API CVTrack *CVTrackOpen(CVReader *r, uint32_t track) ORV_NOEXCEPT;
ORV_API uint32_t CVTrackDecode(CVTrack *t, void *dst) ORV_NOEXCEPT;
/* CVTrackDecode into a buffer of dst_size bytes: the current frame's sound when it
 * fits (its byte count; 0 for a frame without sound). *needed (when not null) is set
 * to the bytes the frame's sound takes; when that is more than dst_size nothing is
 * decoded or written and 0 is returned, so the same frame may be decoded into a
 * larger buffer, or passed over. */
ORV_API uint32_t CVTrackDecodeBounded(CVTrack *t, void *dst, uint32_t dst_size, uint32_t *needed) ORV_NOEXCEPT;
ORV_API void CVTrackClose(CVTrack *t) ORV_NOEXCEPT;
ORV_API void CVClose(CVReader *r) ORV_NOEXCEPT;

/* ---- YUV to 32-bit conversion ---------------------------------------------------
 *
 * The source planes lie back to back: Y (pitch P bytes, H rows), then the first
 * chrominance plane, then the second, each of pitch P/2 and H/2 rows; the alpha plane
 * has the Y plane's geometry. Output pixels: blue in bits 0-7, green 8-15, red 16-23,
 * alpha (YUV_blit_32abpp) or 0 (YUV_blit_32bpp) in 24-31. The destination rectangle
 * starts at dst + 4 * x + pitch * y; the source rectangle at (src_x, src_y), width x
 * height luma pixels. The tables are built into the library, so YUV_init is optional. */

#define YUV_SCALE_MODE_SHIFT 28
#define YUV_SCALE_MODE_MASK 0x70000000u /* 1, 2: rows doubled / interlaced; 3: pixels doubled;
                                           4, 5: both; 6: even rows only; 0, 7: none */
#define YUV_SWAP_RED_BLUE 0x10000u      /* revisions "ZLMf" and "ZLMg" */
#define YUV_GREY 0x20000u
#define YUV_REDO_MODE_SETUP 0x40000u

ORV_API void YUV_init(uint32_t type) ORV_NOEXCEPT;
ORV_API void YUV_blit_32bpp(void *dst, uint32_t x, uint32_t y, int32_t pitch, const uint8_t *y_plane,
                            uint32_t src_x, uint32_t src_y, uint32_t width, uint32_t height,
                            uint32_t src_pitch, uint32_t src_height, uint32_t flags) ORV_NOEXCEPT;
ORV_API void YUV_blit_32abpp(void *dst, uint32_t x, uint32_t y, int32_t pitch, const uint8_t *y_plane,
                             uint32_t src_x, uint32_t src_y, uint32_t width, uint32_t height,
                             uint32_t src_pitch, uint32_t src_height, const uint8_t *alpha,
                             uint32_t flags) ORV_NOEXCEPT;

ORV_END_C

#endif
