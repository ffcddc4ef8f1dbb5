/* vexor: the palette-video ("Vexor", .vxr) decoder.
 *
 * A movie is opened with VexOpen, given an output target with VexToBuffer, and then
 * played frame by frame:
 *
 *     Vex *vex = VexOpen("movie.vxr", 0, -1);          (null: not a movie)
 *     VexToBuffer(vex, 0, 0, pitch, height, pixels, 0);  (8-bit palette indices)
 *     for (;;) {
 *         while (VexWait(vex)) sleep a millisecond;      (until the frame is due)
 *         VexDecodeFrame(vex);                           (vex->Palette when PaletteChanged)
 *         while (VexNextRect(vex, 0)) copy vex->RectX, RectY, RectWidth, RectHeight;
 *         if (vex->CurrentFrame + 1 == vex->Header.FrameCount) break;
 *         VexAdvance(vex);
 *     }
 *     VexClose(vex);
 *
 * The sound of a track: VexGetTrackData after the frame is loaded (or the utility
 * library's SFile reader). examples/play_vexor.c is a whole SDL program. The records
 * below are read directly by callers; their fields keep the file's order and widths.
 *
 * Lifetime and threads: the handle owns its buffers and its file (or reads the
 * caller's memory image, descriptor or output buffer, which must outlive it) until
 * VexClose. A handle belongs to one thread; different handles may be used on
 * different threads. VexSetFrameRate, VexSetReadSpeed and VexUseMMX set process-wide
 * values for later opens: call them from the thread that opens.
 *
 * Malformed movies never make the decoder read or write outside its buffers: VexOpen
 * refuses them (the reason goes to the debug output), and a frame whose data is
 * damaged stops decoding where the damage is found.
 */
#ifndef VEXOR_H
#define VEXOR_H

#include "orvdefs.h"

ORV_BEGIN_C

/* The 104-byte file header. */
typedef struct VexHeader {
    char Magic[4];             /* "VXR2" or "VXR4" */
    uint32_t Width;
    uint32_t Height;           /* coded rows; doubled in the handle for doubled/interlaced output */
    uint32_t FrameCount;       /* not counting the ring frame */
    int32_t FrameRate;         /* > 0: ms per frame; < 0: negated frame time in 10-us units */
    uint32_t Flags;            /* 1 ring frame, 2 interlaced, 4 line-doubled */
    uint32_t TrackMaxSize[7];
    uint32_t TreeDataSize;
    uint32_t MaskTreeSize;
    uint32_t ColorTreeSize;
    uint32_t FullTreeSize;
    uint32_t TypeTreeSize;
    uint32_t TrackInfo[7];
    uint32_t Reserved;
} VexHeader;

struct VexPrivate;

/* The decoder handle. */
typedef struct Vex {
    VexHeader Header;
    uint32_t PaletteChanged;     /* 1 when the loaded frame changed the palette */
    uint8_t Palette[256 * 3];    /* red, green, blue */
    uint32_t CurrentFrame;       /* 0-based; FrameCount while the ring frame is loaded */
    uint32_t CurrentFrameSize;
    uint32_t SoundPaletteSize;   /* bytes of the record before its video data */
    int32_t RectX;               /* the rectangle VexNextRect returned last */
    int32_t RectY;
    int32_t RectWidth;
    int32_t RectHeight;
    uint32_t OpenFlags;
    uint32_t LeftOffset;         /* where VexToBuffer put the movie */
    uint32_t TopOffset;
    uint32_t LargestFrame;
    uint32_t HighestRate;        /* highest sum of frame sizes over one second */
    uint32_t HighestRateFrame;   /* 1-based frame where that second starts */
    uint32_t ReadError;
    struct VexPrivate *Private;  /* the decoder's own state */
} Vex;

/* Filled by VexGetSummary; times in milliseconds. */
typedef struct VexSummary {
    uint32_t TotalTime;
    uint32_t FrameTime;          /* 10-us units, 0 = as fast as possible */
    uint32_t OpenTime;
    uint32_t FramesPlayed;
    uint32_t FramesSkipped;
    uint32_t SoundSkips;
    uint32_t BlitTime;
    uint32_t ReadTime;
    uint32_t VideoTime;
    uint32_t AudioTime;
    uint32_t BackgroundReadTime;
    uint32_t DeviceSpeed;        /* bytes per second */
    uint32_t SlowestFrameTime;
    uint32_t SecondSlowestFrameTime;
    uint32_t SlowestFrame;
    uint32_t SecondSlowestFrame;
    uint32_t AverageFrameSize;
    uint32_t MemoryUsed;
    uint32_t ExtraBuffer;
    uint32_t HighestExtraBufferUsed;
} VexSummary;

/* Open flags. */
#define VEX_OPEN_MEMORY 0x10u           /* name is the address of a whole file image */
#define VEX_OPEN_SET_RATE 0x80u         /* use the rate given to VexSetFrameRate */
#define VEX_OPEN_FILL_BUFFER 0x100u
#define VEX_OPEN_PRELOAD 0x200u
#define VEX_OPEN_NEVER_SKIP 0x400u
#define VEX_OPEN_READ_SPEED 0x800u      /* limit reading to VexSetReadSpeed's rate */
#define VEX_OPEN_FILE_HANDLE 0x1000u    /* name is (const char *)(intptr_t)fd */
#define VEX_OPEN_TRACK(k) (0x2000u << (k))
#define VEX_OPEN_INTERLACED 0x100000u
#define VEX_OPEN_DOUBLED 0x200000u
#define VEX_OPEN_NORMAL_LINES 0x300000u
/* The caller supplies the handle's memory (VEX_HANDLE_SIZE bytes): name is that
 * memory, and its first pointer-sized word holds what name would otherwise be (the
 * file name, the image address, or the file descriptor with VEX_OPEN_FILE_HANDLE). */
#define VEX_OPEN_CALLER_HANDLE 0x2000000u
#define VEX_HANDLE_SIZE (sizeof(Vex))

/* VexToBuffer format flags. */
#define VEX_TARGET_BOTTOM_UP 0x1u
#define VEX_TARGET_555 0x80000000u
#define VEX_TARGET_565 0xC0000000u

ORV_API Vex *VexOpen(const char *name, uint32_t flags, int32_t extra_buffer) ORV_NOEXCEPT;
ORV_API void VexClose(Vex *vex) ORV_NOEXCEPT;
/* 1 when the frame is late. */
ORV_API uint32_t VexDecodeFrame(Vex *vex) ORV_NOEXCEPT;
ORV_API void VexAdvance(Vex *vex) ORV_NOEXCEPT;
/* 1 while it is too early to show the loaded frame. */
ORV_API uint32_t VexWait(Vex *vex) ORV_NOEXCEPT;
ORV_API void VexGetSummary(Vex *vex, VexSummary *summary) ORV_NOEXCEPT;
ORV_API void VexSetFrameRate(int32_t frames_per_second) ORV_NOEXCEPT;
ORV_API void VexSetReadSpeed(uint32_t bytes_per_second) ORV_NOEXCEPT;
/* frame is 1-based; 0 is taken as 1. */
ORV_API void VexGoto(Vex *vex, uint32_t frame) ORV_NOEXCEPT;
/* Decodes the loaded frame's chunk of the lowest track in `tracks` (open-flag bits)
 * into buffer; returns the byte count, 0 without a chunk or an opened track. The
 * buffer must hold two seconds of the track (twice its bytes per second by the
 * header's TrackInfo); no more is written, whatever the chunk claims. */
ORV_API uint32_t VexGetTrackData(Vex *vex, void *buffer, uint32_t tracks) ORV_NOEXCEPT;
/* The same for a buffer of `capacity` bytes: writes whole sample frames, at most
 * capacity bytes. `track` is open-flag track bits as above, or a track number 0..6. */
ORV_API uint32_t VexGetTrackDataBounded(Vex *vex, uint32_t track, void *destination,
                                        uint32_t capacity) ORV_NOEXCEPT;
/* 0 pauses the sound of every track, 1 resumes it; returns 0 when resuming failed.
 * Resumed at the frame where it paused, the sound goes on where it stopped; at another
 * frame (or with 2, a forced resume) it starts on a lead of silence before the next
 * frame's sound. */
ORV_API uint32_t VexSetSound(Vex *vex, uint32_t on) ORV_NOEXCEPT;

/* Attaches (buffer not null) or detaches the output target. Returns 1 when a target
 * is attached, 0 when detached or refused (a target too small for the movie at that
 * place, or a bad pitch). */
ORV_API uint32_t VexToBuffer(Vex *vex, int32_t left, int32_t top, int32_t pitch,
                             uint32_t target_height, void *buffer,
                             uint32_t format_flags) ORV_NOEXCEPT;
/* Mode 1: one bounding rectangle; 2: none; other: merged rectangles. */
ORV_API uint32_t VexNextRect(Vex *vex, uint32_t mode) ORV_NOEXCEPT;
ORV_API void VexRemapColors(Vex *vex, const void *palette, uint32_t entry_count,
                            uint32_t layout_flags, uint32_t excluded_index) ORV_NOEXCEPT;
/* 0 forbids the SIMD path, 1 allows it, 2 or more only asks; 1 when it is used. */
ORV_API uint32_t VexUseMMX(uint32_t flag) ORV_NOEXCEPT;

ORV_END_C

#endif
