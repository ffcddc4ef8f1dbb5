/* orvutil: the media utility library.
 *
 * Buffered bit-level files, command-line, text and file-name helpers, memory, timer
 * and log helpers. The palette-video decoder (vexor.h) and the transform-audio codec
 * (taudio.h) are part of this library too and come with this header when they exist.
 *
 * Texts are 8-bit and NUL-terminated. Functions that take a handle accept null (and a
 * closed file) and then do nothing and return 0, null or, for ORVFileAtEnd, true.
 */
#ifndef ORVUTIL_H
#define ORVUTIL_H

#include "orvdefs.h"

#if defined(__has_include)
#if __has_include("vexor.h")
#include "vexor.h"
#endif
#if __has_include("taudio.h")
#include "taudio.h"
#endif
#endif

ORV_BEGIN_C

/* ---- Memory, timer, log ------------------------------------------------------ */

/* A 32-byte aligned block of size bytes; null for 0 and -1. When memory runs out a
 * message box "Error: ran out of memory!" (caption "Memory Error") is shown. */
ORV_API void *orvmalloc(int32_t size) ORV_NOEXCEPT;
/* Frees a block from orvmalloc; null is ignored. */
ORV_API void orvfree(void *block) ORV_NOEXCEPT;
/* Milliseconds since the first call (the first call returns 0). */
ORV_API uint32_t ORVTimerRead(void) ORV_NOEXCEPT;
/* Appends text (no line end added) to the named file, creating it when missing. */
ORV_API void LogString(const char *file_name, const char *text) ORV_NOEXCEPT;

/* ---- Buffered bit-level files ------------------------------------------------ */

#define ORVFILE_READ 250u
#define ORVFILE_READWRITE 251u
#define ORVFILE_NAME_SIZE 128

/* The bit stream is least-significant bit first; multi-byte values little-endian. */
typedef struct ORVFile {
    intptr_t os_handle;     /* file descriptor; -1 once closed */
    uint32_t write_error;   /* set to 1 by any short write, never cleared */
    char name[ORVFILE_NAME_SIZE];
    uint8_t *buffer;        /* null until first use */
    uint32_t capacity;      /* buffer size; 0 = unbuffered */
    uint32_t fill;          /* read: valid bytes; write: bytes the buffer accepts */
    uint32_t cursor;        /* next byte in the buffer */
    uint32_t os_position;   /* file offset of the OS file pointer */
    int32_t cached_size;    /* -1 until measured */
    int32_t bit_position;   /* 0..7 bits of the partial byte consumed or produced */
    uint32_t partial_byte;  /* the byte being taken apart or put together */
    uint32_t mode;          /* 1 = writing, 0 = reading */
} ORVFile;

/* Names of 128 characters or more are refused (null), never cut. A negative buffer
 * size means its magnitude; 0 makes the file unbuffered. */
ORV_API ORVFile *ORVFileOpen(int32_t buffer_size, const char *name, uint32_t mode) ORV_NOEXCEPT;
ORV_API ORVFile *ORVFileCreate(int32_t buffer_size, const char *name) ORV_NOEXCEPT;
ORV_API ORVFile *ORVFileCreateWithRead(int32_t buffer_size, const char *name) ORV_NOEXCEPT;
ORV_API void ORVFileClose(ORVFile *file) ORV_NOEXCEPT;

/* Reads past the end of the file give 0 for the missing bytes. */
ORV_API uint32_t ORVFileGetNB(ORVFile *file, void *destination, uint32_t count) ORV_NOEXCEPT;
ORV_API uint32_t ORVFileGet(ORVFile *file, void *destination, uint32_t count) ORV_NOEXCEPT;
ORV_API uint32_t ORVFileGet8(ORVFile *file) ORV_NOEXCEPT;
ORV_API uint32_t ORVFileGet16(ORVFile *file) ORV_NOEXCEPT;
ORV_API uint32_t ORVFileGet32(ORVFile *file) ORV_NOEXCEPT;
ORV_API uint32_t ORVFileGetBits(ORVFile *file, uint32_t count) ORV_NOEXCEPT;

ORV_API uint32_t ORVFilePutNB(ORVFile *file, const void *source, uint32_t count) ORV_NOEXCEPT;
ORV_API uint32_t ORVFilePut(ORVFile *file, const void *source, uint32_t count) ORV_NOEXCEPT;
ORV_API uint32_t ORVFilePut8(ORVFile *file, uint32_t value) ORV_NOEXCEPT;
ORV_API uint32_t ORVFilePut16(ORVFile *file, uint32_t value) ORV_NOEXCEPT;
ORV_API uint32_t ORVFilePut32(ORVFile *file, uint32_t value) ORV_NOEXCEPT;
ORV_API uint32_t ORVFilePutBits(ORVFile *file, uint32_t value, uint32_t count) ORV_NOEXCEPT;

ORV_API void ORVFileByteAlign(ORVFile *file) ORV_NOEXCEPT;
ORV_API void ORVFileAlign(ORVFile *file, uint32_t multiple) ORV_NOEXCEPT;
ORV_API void ORVFileFlush(ORVFile *file, uint32_t commit) ORV_NOEXCEPT;

ORV_API uint32_t ORVFileGetPos(ORVFile *file) ORV_NOEXCEPT;
ORV_API uint32_t ORVFileSetPos(ORVFile *file, uint32_t position) ORV_NOEXCEPT;
ORV_API uint32_t ORVFileSize(ORVFile *file) ORV_NOEXCEPT;
ORV_API uint8_t ORVFileAtEnd(ORVFile *file) ORV_NOEXCEPT;
ORV_API uint32_t ORVFileIsInBuffer(ORVFile *file, uint32_t position) ORV_NOEXCEPT;
ORV_API uint32_t ORVFileBitPos(ORVFile *file) ORV_NOEXCEPT;
ORV_API char *ORVFileGetName(ORVFile *file, char *destination) ORV_NOEXCEPT;
ORV_API char *ORVFileGetLine(ORVFile *file, char *destination, uint32_t size) ORV_NOEXCEPT;
ORV_API uint32_t ORVFileGetTime(ORVFile *file) ORV_NOEXCEPT;
ORV_API void ORVFileSetTime(ORVFile *file, uint32_t time) ORV_NOEXCEPT;
/* 0 = deleted, 1 = no such file, 2 = any other failure. */
ORV_API uint32_t ORVFileErase(const char *name) ORV_NOEXCEPT;
/* Moves existing_name to new_name: 0 = done, 1 = not found, 2 = other failure. */
ORV_API uint32_t ORVFileRename(const char *new_name, const char *existing_name) ORV_NOEXCEPT;

/* ---- Switches ------------------------------------------------------------------
 * A switch is '/', its letter (the key, given in upper case; the text's letter is
 * compared after toupper) and its value with no blank between. Every slash starts a
 * possible switch; the first from the left that fits is taken and cut out of the
 * command line in place (the text never grows). A switch not found leaves the text
 * unchanged and gives the default. */

/* Matches when NUL, a blank or one of !"#$%&'()*+,-./ follows the letter; removes the
 * slash and letter only. 1 when found, else 0. */
ORV_API int32_t GetSwitch(char *command_line, char key) ORV_NOEXCEPT;
/* A digit or '-' and a digit after the letter; the number wraps in 32 bits. */
ORV_API int32_t GetSwitchNum(char *command_line, char key, int32_t default_value) ORV_NOEXCEPT;
/* Any non-blank after the letter: a "quoted value" (without its quotes) or the text up
 * to a blank or slash. destination must hold the value (at most the command line's
 * length); when not found it receives default_text (null: empty) and 0 is returned. */
ORV_API int32_t GetSwitchStr(char *command_line, char key, char *destination,
                             const char *default_text) ORV_NOEXCEPT;
/* A digit or '-' and a digit after the letter; the value is read with atofr. */
ORV_API void GetSwitchFractional(char *command_line, char key, int32_t *numerator,
                                 int32_t *denominator, int32_t default_numerator,
                                 int32_t default_denominator) ORV_NOEXCEPT;
/* Each "/-X" removes itself and every earlier /X switch with its value; later ones
 * stay. A text ending in "/-" loses those two characters. An earlier value ends at
 * the minus switch at the latest (an unclosed quote does not swallow it). */
ORV_API void RemoveMinusSwitches(char *command_line) ORV_NOEXCEPT;

/* ---- Lists and texts ------------------------------------------------------------
 * A blank is any code 1..32 or 128..255. Texts are edited in place. */

/* Takes the first item (a run of non-blanks) of the list into destination, which must
 * hold it (at most the list's length); the blanks after it and at most one comma after
 * those are consumed, and the list keeps the rest without leading blanks. An empty
 * list gives an empty destination. destination and list must not overlap. */
ORV_API void GetAndRemoveFirst(char *destination, char *list) ORV_NOEXCEPT;
/* As GetAndRemoveFirst, but an item starting with '"' runs to the next '"' and comes
 * without its quotes; with no closing quote the whole list is the item. Both the item
 * and the remaining list are then trimmed at both ends. */
ORV_API void GetAndRemoveFirstQuoted(char *destination, char *list) ORV_NOEXCEPT;
ORV_API void Trim(char *text) ORV_NOEXCEPT;
ORV_API void TrimL(char *text) ORV_NOEXCEPT;
/* The same as Trim. */
ORV_API void TrimAscii(char *text) ORV_NOEXCEPT;
/* Trims, then removes a '"' at both ends when the text is at least 2 long. */
ORV_API void RemoveQuotes(char *text) ORV_NOEXCEPT;
/* Trims the path; a non-empty path not ending in ':', '\\' or '/' gets a separator:
 * the kind the path uses last, or with none '\\' after a drive letter and '/'
 * otherwise ("C:\\DIR" -> "C:\\DIR\\", "/tmp/x" -> "/tmp/x/", "out" -> "out/"). The
 * buffer must have room for one more character; a path that would pass 255
 * characters is left as it was. */
ORV_API void AddBackslash(char *path) ORV_NOEXCEPT;
/* The first position of character in text, or null (also for character 0). */
ORV_API char *findchar(const char *text, int character) ORV_NOEXCEPT;

/* ---- Numbers, fractions, rates, durations ---------------------------------------- */

/* Skips white space (isspace), takes a sign and decimal digits; wraps in 32 bits. */
ORV_API uint32_t atou32(const char *text) ORV_NOEXCEPT;
/* Writes value as a signed decimal; returns a pointer to the terminating NUL. */
ORV_API char *u32toa(char *destination, uint32_t value) ORV_NOEXCEPT;
/* Writes value with commas between groups of three digits ("1,234,567", at most 14
 * bytes with the NUL); returns destination. */
ORV_API char *CommaNum(char *destination, uint32_t value) ORV_NOEXCEPT;
/* Writes a duration in words ("1 millisecond", "59 seconds", "1 minute 0 seconds",
 * "2 hours 1 minute"); returns destination. */
ORV_API char *GetElapsedTime(char *destination, uint32_t milliseconds) ORV_NOEXCEPT;
/* Reads "29.97" (2997/100), "30000;1001" (30000/1001: the first divided by the second),
 * "-15"...; 32-bit wrapping arithmetic, results reduced, a denominator 0 becomes 1.
 * Returns the first character not used. */
ORV_API char *atofr(const char *text, int32_t *numerator, int32_t *denominator) ORV_NOEXCEPT;
/* Reduces a/b to lowest terms; nothing changes when either is 0. */
ORV_API void GCDNums(uint32_t *a, uint32_t *b) ORV_NOEXCEPT;
/* Frame-rate setting to frame period in hundredths of a millisecond: 0 -> 0; r > 0
 * (frames per second) -> 100000 / r; -1..-1500 (ms per frame) -> -100 r; below -1500
 * (hundredths of a ms) -> -r; a non-zero period below 5 becomes 5. */
ORV_API int32_t MakeFrameRate(int32_t rate) ORV_NOEXCEPT;

/* ---- File names -------------------------------------------------------------------
 * Both '\\' and '/' separate directories. Paths are at most 255 characters: buffers
 * that a function expands in place must hold 256 bytes; longer results are refused
 * and the name is left as it was (nothing is cut).
 *
 * A full name is resolved against the current directory without asking the file
 * system whether it exists: "." and ".." parts and doubled separators are folded and
 * a trailing separator is kept; symbolic links are not followed. A name that cannot
 * be resolved is kept unchanged: the empty name and, on POSIX, a Windows-form name (a
 * drive letter and colon as in "C:\\DIR", or a leading backslash). The pure text
 * operations (HasExtension, AddBackslash, GetTempName, the splitting of GetFilePieces)
 * give the same results on Windows-form names as on Windows. */

/* The last '.' of the name when no ':', '\\' or '/' follows it; else null. */
ORV_API char *HasExtension(const char *name) ORV_NOEXCEPT;
/* Replaces the name with its full path; a name that cannot be expanded is kept. */
ORV_API void ExpandFileName(char *name) ORV_NOEXCEPT;
/* Expands the name and returns its first character in upper case: the drive letter of
 * a Windows-form name, and '/' for a POSIX name. */
ORV_API char GetDrive(char *name) ORV_NOEXCEPT;
/* True when the path names an existing directory that could be made current. The path
 * is replaced by its full form without trailing separators (the root "/", or "C:\\",
 * keeps its one). The current directory changes only with a non-zero stay flag, and
 * then only when the result is true; without it the current directory is not touched.
 * False, with the path unchanged, for a name that cannot be expanded. */
ORV_API int32_t IsDirectory(char *path, int32_t stay) ORV_NOEXCEPT;
/* Trims and expands the path; a directory gets a separator and "*.*" added. The path is
 * split into drive ("C:"; empty on POSIX), directory (through its last separator),
 * base name and extension (from the last dot) and rebuilt from the kept pieces in that
 * order; for a directory name and extension are never kept. So "/tmp/a/b.avi" with
 * only the directory kept gives "/tmp/a/", and the directory "/tmp/a" with all kept
 * gives "/tmp/a/". An empty path stays empty. An extension longer than 7 characters
 * with its dot, or a result past 255, is refused (the path is left as it was). */
ORV_API void GetFilePieces(char *path, uint8_t keep_drive, uint8_t keep_directory,
                           uint8_t keep_name, uint8_t keep_extension) ORV_NOEXCEPT;
/* directory (unchanged, no separator added) followed by a 12-character name: letter
 * 'A' plus each nibble of number, lowest first, the prefix over the first characters,
 * a dot at position 8: ("C:\\TEMP\\", "ZZ", 0x12345678) -> "C:\\TEMP\\ZZGFEDCB.AAA".
 * Returns destination (which may be the directory buffer); a prefix of more than 8
 * characters or a result past 255 is refused: destination empty, result null. */
ORV_API char *GetTempName(char *destination, const char *directory, const char *prefix,
                          uint32_t number) ORV_NOEXCEPT;
/* The size of the named file (through ORVFileOpen without a buffer); 0 when it cannot
 * be opened. */
ORV_API uint32_t orvfilesize(const char *name) ORV_NOEXCEPT;

/* ---- Huffman encoder -----------------------------------------------------------
 * Static Huffman codes written in the tree forms of the palette-video format, read
 * least-significant bit first. A byte encoder codes 0..255 and writes a byte tree; a
 * 16-bit encoder codes 0..65535 and writes a big tree (its values coded with two
 * byte encoders of its own) with three escapes that stand for the three values most
 * recently coded, kept the way the palette-video decoder keeps its value cache.
 *
 * Per chunk or frame: HuffInitStats, HuffAddStat for every value, HuffStartEncode
 * (writes the tree), then HuffEncode for the same values in the same order (with
 * HuffInitLasts wherever the decoder resets its cache). Only values counted since
 * HuffInitStats can be coded; other values write nothing. */

#define HUFF_UNUSED_LENGTH 255u   /* code length of an escape left out of the tree */
#define HUFF_MAX_CODE_LENGTH 30u  /* longer codes make HuffStartEncode fail */

typedef struct HuffSymbol {
    uint32_t code;    /* the count while statistics are gathered; after HuffStartEncode
                         the code, first bit in bit 0 */
    uint32_t length;  /* code length in bits after HuffStartEncode */
} HuffSymbol;

typedef struct Huff {
    HuffSymbol *symbols;      /* 256 entries (byte mode) or 65536 */
    uint32_t has_statistics;  /* a value was counted since HuffInitStats */
    uint32_t last[3];         /* the three values most recently counted or coded */
    uint32_t escapes[3];      /* hits per cache slot while counting; the escape values
                                 once the tree is built */
    ORVFile *output;
    uint32_t bits;            /* bits written by HuffEncode since HuffStartEncode */
    uint32_t symbols_coded;   /* HuffEncode calls since HuffStartEncode */
    uint32_t too_deep;        /* the last build needed a code over 30 bits */
    uint32_t byte_mode;
    struct Huff *low_byte;    /* 16-bit mode: the encoders of the low and high bytes */
    struct Huff *high_byte;
} Huff;

/* byte_mode non-zero: byte encoder; 0: 16-bit encoder. Null when memory runs out. */
ORV_API Huff *HuffOpen(uint32_t byte_mode) ORV_NOEXCEPT;
/* Sets the file the tree and codes go to, also of the byte encoders. */
ORV_API void HuffSetOutput(Huff *huff, ORVFile *output) ORV_NOEXCEPT;
/* Clears the counts, the statistics flag, the last values and the cache hits. */
ORV_API void HuffInitStats(Huff *huff) ORV_NOEXCEPT;
/* Clears the three last values (where the decoder resets its cache). */
ORV_API void HuffInitLasts(Huff *huff) ORV_NOEXCEPT;
ORV_API void HuffAddStat(Huff *huff, uint32_t value) ORV_NOEXCEPT;
/* Builds the codes and writes the tree. Returns the bytes of node storage the reader
 * needs for it: 12 when nothing was counted (a single 0 bit is written), 20 for a
 * single value, else 16 + 8 x (values - 1). -1 when a code would be longer than 30
 * bits or the tree is too big for the reader; nothing is written then. */
ORV_API int32_t HuffStartEncode(Huff *huff) ORV_NOEXCEPT;
ORV_API void HuffEncode(Huff *huff, uint32_t value) ORV_NOEXCEPT;
/* Frees the encoder and its byte encoders; null is ignored. */
ORV_API void HuffClose(Huff *huff) ORV_NOEXCEPT;

/* ---- AVI and QuickTime movies --------------------------------------------------
 * The kit reads and writes AVI files and reads QuickTime movies with its own layers;
 * nothing has to be started first. */

/* Kept for callers that prepare the AVI layer before use; it needs nothing. */
ORV_API void ORVAVIInit(void) ORV_NOEXCEPT;

#define QTFILE_PALETTE_BYTES 1024

/* A QuickTime movie's first video track as frames. */
typedef struct QTFile {
    uint32_t width;
    uint32_t height;
    uint32_t pitch;             /* bytes per row of frame_buffer, a multiple of 4 */
    uint32_t depth;             /* 8 (palette indices) or 32 (blue, green, red, 0) */
    uint32_t frame_count;       /* samples of the video track */
    uint32_t rate_numerator;    /* movie time scale x frame count */
    uint32_t rate_denominator;  /* movie duration */
    uint32_t frame_data_size;   /* bytes of the movie spent on the frame just read */
    uint32_t has_sound;         /* the movie has a sound track */
    uint8_t palette[QTFILE_PALETTE_BYTES]; /* depth 8: 256 x blue, green, red, 0 */
    void *movie;                /* the reader's movie and track (opaque) */
    void *video_track;
    void *graphics_world;       /* unused here: frames are drawn into frame_buffer */
    void *saved_port;
    void *saved_device;
    int32_t duration;           /* movie duration in movie time units */
    int32_t current_time;       /* movie time of the frame last drawn */
    uint32_t frame_number;      /* the next frame QTFileGet delivers */
    uint8_t *frame_buffer;      /* height x pitch bytes, rows top-down */
} QTFile;

/* Null when the file is not a QuickTime movie with a video track this reader decodes
 * (raw 8-bit palettised, 16-, 24- and 32-bit RGB; JPEG and Motion-JPEG A and B). */
ORV_API QTFile *QTFileOpen(const char *name) ORV_NOEXCEPT;
/* Draws the next frame into frame_buffer (and, at depth 8, palette); returns 0. */
ORV_API uint32_t QTFileGet(QTFile *file) ORV_NOEXCEPT;
/* Sets the frame the next QTFileGet delivers. */
ORV_API void QTFileGoto(QTFile *file, uint32_t frame) ORV_NOEXCEPT;
ORV_API void QTFileClose(QTFile *file) ORV_NOEXCEPT;

/* A QuickTime movie's sound track as PCM: 16-bit signed little-endian, or 8-bit
 * unsigned for 8-bit sources, channels interleaved. */
typedef struct QTSFile {
    uint32_t rate;              /* samples per second */
    uint32_t bits;              /* 8 or 16 */
    uint32_t channels;
    uint32_t total_bytes;       /* bytes of PCM the track gives */
    uint32_t video_frame_count; /* frames of the movie's video track, 0 without one */
    int32_t duration;           /* movie duration in movie time units */
    uint32_t bytes_per_frame;   /* bytes per sample frame */
    void *movie;                /* the reader's movie (opaque) */
    int32_t current_time;       /* movie time of the next byte */
    void *sound_track;          /* the reader's track (opaque) */
    void *export_component;     /* unused here */
    uint8_t *buffer;            /* converted PCM of the current block */
    uint8_t *read_pointer;      /* next byte of the current block */
    uint32_t bytes_left;        /* bytes of the current block not yet delivered */
    int32_t time_scale;         /* movie time units per second */
    int32_t time_left;          /* movie time from current_time to the end */
} QTSFile;

/* track: 1-based among the movie's sound tracks; 0 means 1. Null when the movie has
 * no such track or its sound format is not PCM ("twos", "sowt", "raw ", "lpcm",
 * "in24"). */
ORV_API QTSFile *QTSFileOpen(const char *name, uint32_t track) ORV_NOEXCEPT;
/* Copies up to bytes bytes of PCM into destination; the count copied (0 at the end). */
ORV_API uint32_t QTSFileGet(QTSFile *file, void *destination, uint32_t bytes) ORV_NOEXCEPT;
/* Moves to the given time from the movie's start. */
ORV_API void QTSFileGoto(QTSFile *file, uint32_t milliseconds) ORV_NOEXCEPT;
ORV_API void QTSFileClose(QTSFile *file) ORV_NOEXCEPT;
/* Ends the QuickTime readers' service; later opens start it again. */
ORV_API void ORVQTShutdown(void) ORV_NOEXCEPT;

ORV_END_C

#endif
