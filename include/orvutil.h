/* orvutil: the media utility library.
 *
 * Buffered bit-level files, command-line, text and file-name helpers, memory, timer
 * and log helpers. The palette-video decoder (vexor.h), the transform-audio codec
 * (taudio.h) and the compressed-video reader with its YUV conversion (zelmdec.h) are
 * part of this library too and come with this header when they exist.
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
#if __has_include("zelmdec.h")
#include "zelmdec.h"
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

/* ---- Status window, questions and the dialog runner -------------------------------
 *
 * Front ends show progress, ask questions and take a cancel request through these
 * functions. There is one status window per process; it belongs to the thread that
 * opened it, and calls from any other thread do nothing and return 0.
 *
 * Two implementations sit behind them, chosen at StatusOpen: the terminal (the
 * default, and always when there is no display) and an SDL window (when the program
 * already has an SDL video window, or when ORV_STATUS=sdl asks for it).
 *  - Terminal: the status line is redrawn in place on standard error when that is a
 *    terminal (one line, cut to its width); otherwise it is printed as a plain line at
 *    most once a second. Questions are asked on the controlling terminal with the
 *    default shown ("[y/N]"), never on a piped standard input; with no terminal the
 *    default is taken and said on one line. Interrupt (Ctrl-C) is the close request:
 *    it asks "Do you want to cancel?" (default No), and a second interrupt while
 *    asking answers Yes.
 *  - SDL: a small window with the status line, the footer and a Cancel button that
 *    becomes Done; questions and messages are SDL message boxes.
 *
 * Window handles: the host window of StatusInit, ORVDialogInit and CopyData is a
 * connected socket descriptor passed as (void *)(intptr_t)descriptor (null: none);
 * each message to it is a record of four little-endian 32-bit words (message, first
 * parameter, second parameter, data length) and the data. Texts longer than their
 * fields (status line 99 characters, footer 95, captions 255) are cut at a character
 * boundary. */

typedef void (*StatusCancelFn)(void);
/* Called on its own thread with the worker argument and the dialog; 0 means success. */
typedef uint32_t (*ORVDialogWorkerFn)(void *argument, void *dialog);
/* Called with a command identifier (2 = Cancel/Done) and the dialog; 0 lets it close. */
typedef int32_t (*ORVDialogCommandFn)(int32_t command, void *dialog);
typedef void (*ORVDialogTimerFn)(void *dialog);

/* Stores the module instance, the host window and the close-without-waiting flag;
 * returns the instance. */
ORV_API void *StatusInit(void *instance, void *host_window, uint32_t close_without_waiting) ORV_NOEXCEPT;
/* 1 when the window was made (the status line starts as "Loading..."), else 0. */
ORV_API int32_t StatusOpen(const char *title, const char *footer, StatusCancelFn cancel) ORV_NOEXCEPT;
ORV_API void StatusSet(const char *text) ORV_NOEXCEPT;
/* Non-zero once the window has been closed (after a confirmed cancel). */
ORV_API int32_t StatusCheck(void) ORV_NOEXCEPT;
/* Asks "Do you want to cancel?" unless already cancelled; 1 when cancelled. */
ORV_API int32_t StatusDoCancel(void) ORV_NOEXCEPT;
/* Shows the question as the status line, asks Yes/No and appends " Yes." or " No.";
 * 1 for Yes. A non-zero default_no makes No the default. */
ORV_API int32_t StatusAsk(const char *question, uint8_t default_no) ORV_NOEXCEPT;
ORV_API void StatusMessage(const char *text, uint8_t error) ORV_NOEXCEPT;
ORV_API void StatusMessageTitle(const char *text, const char *caption, uint8_t error) ORV_NOEXCEPT;
/* The status window while it is shown, else the host window. */
ORV_API void *StatusGetHWND(void) ORV_NOEXCEPT;
/* Closes the window; with the wait flag (and waiting allowed) first waits for Done. */
ORV_API void StatusClose(uint32_t wait) ORV_NOEXCEPT;

/* Runs worker on a second thread while this thread runs the dialog; returns the
 * worker's result, or 0 when the dialog cannot be made ("Couldn't create window."). */
ORV_API uint32_t ORVDialogInit(void *instance, void *parent, void *argument, int32_t show_command,
                               uint32_t close_when_done, ORVDialogWorkerFn worker,
                               ORVDialogCommandFn command) ORV_NOEXCEPT;
/* Kinds 32..63: Yes/No/Cancel, else Yes/No; low 5 bits: 0 the second button is the
 * default, 2 the third, others the first. 1 for Yes, 0 for No, 2 otherwise. */
ORV_API int32_t ORVDialogAsk(const char *question, int32_t kind) ORV_NOEXCEPT;
/* Kinds 32..63: OK/Cancel, else OK; low 5 bits 2: the second is the default. 0 for OK. */
ORV_API int32_t ORVDialogMessage(const char *text, int32_t kind) ORV_NOEXCEPT;
ORV_API void ORVDialogSetTimer(ORVDialogTimerFn timer, uint32_t interval_ms) ORV_NOEXCEPT;

/* True at once when the file cannot be opened for reading; otherwise asks
 * "File <name> exists, overwrite?" (dialog non-zero: through ORVDialogAsk). */
ORV_API int32_t overwrite(const char *name, int32_t dialog) ORV_NOEXCEPT;
/* False, after "Output filename must be different than the input filename.", when
 * both names give the same full path (compared without regard to case). */
ORV_API int32_t CheckForDup(const char *input, const char *output) ORV_NOEXCEPT;
/* Sends the window a copy-data record (message 0x4A, the sender, the number, then the
 * bytes) and returns the host's answer, or 0 when there is none. */
ORV_API intptr_t CopyData(void *window, void *sender, uint32_t number, uint32_t byte_count,
                          const void *data) ORV_NOEXCEPT;

/* ---- Message callbacks ------------------------------------------------------------
 *
 * The readers and writers report through a caller function taking a text and a kind:
 * 0 progress, 1 the first progress message of a phase, 2 an error, 3 (no text) a
 * declined overwrite. A non-zero result to a progress message asks to cancel. */
typedef uint8_t (*ORVMessageFn)(const char *text, int32_t kind);

/* ---- Sound input --------------------------------------------------------------------
 *
 * SFile reads the sound of any input the kit knows (headerless PCM, WAV, palette-video
 * and compressed-video tracks, such movies inside a self-playing player, AVI and
 * QuickTime sound, list files joining several inputs) as interleaved PCM in the
 * format asked for, converting rate, sample size and channels on the way. 8-bit
 * samples are unsigned (silence 0x80), 16-bit samples signed little-endian. */

#define SFILE_KIND_NAME_SIZE 12

typedef struct SFile {
    char name[256];                        /* the name opened, with any extension added */
    char kind_name[SFILE_KIND_NAME_SIZE];  /* "Wave", "AVI", "QuickTime", "List", "Vexor" or "" */
    uint32_t end_reached;
    uint32_t rate;                         /* output format */
    uint32_t bits;
    uint32_t channels;
    uint32_t bytes_per_frame;
    uint32_t source_rate;                  /* the format found in the input */
    uint32_t source_bits;
    uint32_t source_channels;
    uint32_t source_bytes_per_frame;
    uint32_t remaining;                    /* source bytes still to read, after trimming */
    uint32_t total;                        /* source bytes to read in all */
} SFile;

/* rate, bits, channels: 0 (or bits other than 8/16, channels other than 1/2) keep the
 * source's. start/end: milliseconds, or -n for video frame n of a movie (start: its
 * start, end: its end); 0 and 0 mean everything. track: palette-video track 1..7 (0:
 * the first that exists), or the compressed-video, AVI or QuickTime track index. A
 * non-zero raw_format (bit 0 stereo, bit 1 16-bit, bits 3-31 the rate) reads a
 * headerless PCM file from raw_offset. Null when no kind accepts the input. */
ORV_API SFile *SFileOpen(const char *name, uint32_t rate, uint32_t bits, uint32_t channels,
                         int32_t start, int32_t end, uint32_t track, uint32_t raw_format,
                         uint32_t raw_offset, ORVMessageFn callback) ORV_NOEXCEPT;
/* Up to bytes bytes (whole output frames) of converted sound; 0 once it has ended. */
ORV_API uint32_t SFileGet(SFile *file, void *destination, uint32_t bytes) ORV_NOEXCEPT;
ORV_API void SFileReset(SFile *file) ORV_NOEXCEPT;
ORV_API void SFileClose(SFile *file) ORV_NOEXCEPT;
/* Takes /R /B /C /S /E /T and, for headerless input, /Y1../Y5 with /D rate and /K
 * offset out of the command line. Any out pointer may be null. */
ORV_API void SFileCommandLine(char *command_line, uint32_t *rate, uint32_t *bits, uint32_t *channels,
                              int32_t *start, int32_t *end, uint32_t *track, uint32_t *raw_format,
                              uint32_t *raw_offset) ORV_NOEXCEPT;

/* ---- Compressed sound writer ------------------------------------------------------
 *
 * CSFile makes the audio chunks of one palette-video track from any input SFile
 * reads: each CSFilePut appends one chunk (length word first) to the output file, as
 * transform audio (16-bit sound at 16000 Hz or more when level / 100 is not 0), as
 * differential PCM with Huffman-coded deltas, or unchanged for headerless input. */

typedef struct CSFile {
    SFile *input;
    TAEncoder *transform;          /* null when differential PCM is used */
    uint32_t quality;              /* level mod 100 */
    uint32_t pass_through;         /* headerless input: its bytes are written unchanged */
    uint32_t fill_pattern;         /* silence as four bytes */
    uint32_t delay_left, delay;    /* bytes of leading silence */
    uint32_t length_left, length;  /* bytes of the track (the delay counts toward them) */
    uint32_t delta_mask;
    uint32_t exactness_threshold;
    uint32_t loop_input;
    uint32_t repeat;
    ORVFile *output;
    Huff *coders[4];               /* left low, left high, right low, right high */
    uint32_t chunk_decoded_bytes;  /* of the last chunk written */
    uint32_t chunk_bytes;          /* of the last chunk, length word included */
    uint32_t total_decoded_bytes;
    uint32_t total_chunk_bytes;
} CSFile;

/* level: compression level (quality = level mod 100; transform audio when level / 100
 * is not 0); delay and length in milliseconds (length 0: the whole input); the rest
 * as SFileOpen (a non-zero raw_format keeps the input's bits and channels). */
ORV_API CSFile *CSFileOpen(const char *name, uint32_t level, uint32_t loop_input, uint32_t repeat,
                           uint32_t delay_ms, uint32_t length_ms, uint32_t rate, uint32_t bits,
                           uint32_t channels, int32_t start, int32_t end, uint32_t track,
                           uint32_t raw_format, uint32_t raw_offset, ORVMessageFn callback) ORV_NOEXCEPT;
ORV_API void CSFileSetOutput(CSFile *file, ORVFile *output) ORV_NOEXCEPT;
/* One chunk of the next bytes decoded bytes; returns the decoded bytes it holds. */
ORV_API uint32_t CSFilePut(CSFile *file, uint32_t bytes) ORV_NOEXCEPT;
ORV_API void CSFileClose(CSFile *file) ORV_NOEXCEPT;
/* /L level (default 104), /P present, then the sound switches of SFileCommandLine. */
ORV_API void CSFileCommandline(char *command_line, uint32_t *level, uint32_t *p, uint32_t *rate,
                               uint32_t *bits, uint32_t *channels, int32_t *start, int32_t *end,
                               uint32_t *track, uint32_t *raw_format, uint32_t *raw_offset) ORV_NOEXCEPT;

/* ---- Graphics input ---------------------------------------------------------------
 *
 * GFile reads any picture source the kit knows (still pictures, numbered sequences,
 * list files, raw frame files, palette-video and compressed-video movies, also inside
 * self-playing players, FLIC, AVI, QuickTime, and sound files as sound-only inputs)
 * as frames of one size at one rate: 32-bit pixels (blue, green, red, fourth byte) or
 * 8-bit indices with a palette of 256 x red, green, blue. */

#define GFILE_NAME_SIZE 128
#define GFILE_TITLE_SIZE 32
#define GFILE_PALETTE_BYTES 768

/* Type codes; codes below GFILE_TYPE_AVI are still pictures. */
#define GFILE_TYPE_BMP 3
#define GFILE_TYPE_GIF 4
#define GFILE_TYPE_TIF 5
#define GFILE_TYPE_JPEG 6
#define GFILE_TYPE_TGA 7
#define GFILE_TYPE_PNG 8
#define GFILE_TYPE_PCX 9
#define GFILE_TYPE_AVI 32
#define GFILE_TYPE_QUICKTIME 33
#define GFILE_TYPE_FLIC 128
#define GFILE_TYPE_VEXOR 129
#define GFILE_TYPE_RAW 130
#define GFILE_TYPE_ZELM 131
#define GFILE_TYPE_LIST 256
#define GFILE_TYPE_SOUND_ONLY 512

/* Open flags: bits 0-2 the colour mode (0 true colour, k 8-bit with palette mode
 * k - 1); the rest as named. */
#define GFILE_COLOUR_MODE_MASK 0x7u
#define GFILE_QUICKTIME_FIRST 0x100u   /* also keeps the fourth byte of 32-bit pixels */
#define GFILE_HALF_HEIGHT 0x200u
#define GFILE_HALF_WIDTH 0x400u
#define GFILE_FIELD_1 0x800u
#define GFILE_FIELD_2 0x1000u
#define GFILE_BLEND_FIELDS 0x2000u
#define GFILE_TENT_KERNEL 0x4000u
#define GFILE_BOX_KERNEL 0x8000u

typedef struct GFile {
    char name[GFILE_NAME_SIZE];       /* the input name resolved (extension added) */
    char kind_name[GFILE_NAME_SIZE];  /* "BMP still image", "AVI", "List", ... */
    uint32_t true_colour;             /* 1: 32-bit output, 0: 8-bit indices */
    uint32_t keep_fourth_byte;        /* flag 0x100 */
    uint32_t type;                    /* GFILE_TYPE_* */
    int32_t canvas_width;             /* output frame size */
    uint32_t canvas_height;
    uint32_t source_width;            /* the input's picture size */
    uint32_t source_height;
    int32_t has_sound;                /* the sound reader can take sound from the input */
    uint32_t flags;                   /* effective flags, as passed to inner readers */
    int32_t frame_time;               /* -(100000 x output den / output num) */
    int32_t output_rate_numerator, output_rate_denominator;
    int32_t input_rate_numerator, input_rate_denominator;
    int32_t file_rate_numerator, file_rate_denominator;
    uint32_t input_frames;            /* input frames in the range */
    uint32_t input_frames_read;
    uint32_t output_frames;           /* frames GFileGet delivers (at least 1) */
    uint32_t output_frames_delivered;
    uint32_t scaled_width, scaled_height;
    int32_t requested_width, requested_height;
    void *resamplers[2];              /* the picture pipeline's (opaque) */
    uint32_t kernel;                  /* 0 cubic, 1 tent, 2 box */
    void *work_buffers[2];            /* the picture pipeline's (opaque) */
    void *work_frame;
    uint32_t output_bits;             /* 8, 24, or 32 */
    uint32_t current_bits;            /* bits per pixel of the frame just read */
    uint32_t source_bits;
    uint8_t *output_buffer;           /* canvas_height rows of output_pitch bytes */
    uint32_t output_pitch;            /* canvas width rounded up to 4 (x 4 in true colour) */
    uint32_t frame_data_size;         /* input bytes spent on the frame just read */
    uint32_t file_size;               /* of the input (a list: of all its entries) */
    uint32_t total_frames;            /* frames of the whole input */
    uint8_t palette[GFILE_PALETTE_BYTES]; /* of 8-bit output */
    /* Working fields. */
    uint32_t end_reached;             /* the last output frame has been delivered */
    int32_t x_offset, y_offset;       /* canvas window over the scaled picture */
    uint32_t copy_width, copy_height; /* picture part that lands on the canvas */
    uint32_t right_margin, bottom_margin;
    uint32_t left_shift, top_shift;   /* canvas position of the picture's part */
    uint32_t palette_changed;         /* set when a new palette was computed; callers clear */
    uint8_t source_palette[GFILE_PALETTE_BYTES]; /* the input's current palette */
    char palette_file[GFILE_NAME_SIZE];
    char title[GFILE_TITLE_SIZE];     /* starts progress messages */
    uint32_t palette_file_defaults;   /* set by the caller: analyse the palette file with
                                         default settings */
    void *reader;                     /* the inner readers and work areas (opaque) */
} GFile;

/* Opens an input; an extension may be left out. Rates: when both of a pair are non-zero
 * they replace the input's own (input) and the input rate (output). width, height:
 * > 0 pixels, 0 the source's, -1 from the other side keeping the aspect, -2..-1000 the
 * source's times the magnitude, below -1000 the source's x (-1000 - value) / 1000.
 * x, y: the canvas window's offset over the scaled picture (negative: a black border);
 * canvas 0: the scaled size. first, last: 1-based frame range (0: all). The rest are
 * the palette settings of 8-bit output, a palette file (null or empty: none), the
 * title of progress messages (null: "Processing") and the message callback. Null on
 * failure, after "Error opening: %s" or "No files in the list file." with kind 2. */
ORV_API GFile *GFileOpen(const char *name, uint32_t flags, int32_t input_rate_numerator,
                         int32_t input_rate_denominator, int32_t output_rate_numerator,
                         int32_t output_rate_denominator, int32_t width, int32_t height, int32_t x,
                         int32_t y, int32_t canvas_width, int32_t canvas_height, uint32_t first_frame,
                         uint32_t last_frame, uint32_t frames_per_palette, uint32_t first_index,
                         uint32_t palette_entries, uint32_t alternation, uint32_t system_colours,
                         uint32_t conversion_24, const char *palette_file, const char *title,
                         ORVMessageFn callback) ORV_NOEXCEPT;
/* Puts the next output frame into output_buffer (and palette); 1 when done, 0 when the
 * callback cancelled, the palette file cannot be opened or the frame cannot be read
 * (reported with kind 2). soften: two 16-bit amounts; levels up to 128; brightness in
 * percent (100 unchanged); gamma an exponent (1.0 unchanged); threshold 0 = none. */
ORV_API uint8_t GFileGet(GFile *file, uint32_t soften, uint32_t levels, uint32_t brightness, float gamma,
                         uint32_t threshold) ORV_NOEXCEPT;
/* Back to the first frame of the range. */
ORV_API void GFileReset(GFile *file) ORV_NOEXCEPT;
ORV_API void GFileClose(GFile *file) ORV_NOEXCEPT;
/* Takes the reader's switches out of the command line; a null pointer skips its
 * switch. Outputs 1-5 are GFileOpen's arguments 1-5, 11-18 its arguments 6-13, 19-21
 * its arguments 14-16 and 25 its palette file; 8 and 9 are brightness and gamma for
 * GFileGet; 6, 7, 10, 22, 23, 24 (/: /{ /} /$ /D /T) are for the front end. */
ORV_API void GFileCommandLine(char *command_line, uint32_t *flags, int32_t *input_rate_numerator,
                              int32_t *input_rate_denominator, int32_t *output_rate_numerator,
                              int32_t *output_rate_denominator, int32_t *colon_value,
                              int32_t *brace_value, uint32_t *brightness, float *gamma,
                              int32_t *close_brace_value, int32_t *width, int32_t *height, int32_t *x,
                              int32_t *y, int32_t *canvas_width, int32_t *canvas_height,
                              uint32_t *first_frame, uint32_t *last_frame, uint32_t *frames_per_palette,
                              uint32_t *first_index, uint32_t *palette_entries, int32_t *dollar_value,
                              uint8_t *d_value, uint8_t *t_value, char *palette_file) ORV_NOEXCEPT;

/* ---- Palette building ----------------------------------------------------------- */

/* Builds a palette for 8-bit output from the next frames of analysis_reader (its palette
 * window, frames per palette, palette mode and system-colour mode apply) and returns
 * how many frames it serves: the frames analysed, 65536 when the analysis reached the
 * end of the input, 0 when it was cancelled through the reader's message callback
 * (palette unchanged). palette: 768 bytes (red, green, blue), in: the current palette,
 * out: the new one. image: the 8-bit frame now in the caller's output buffer (width x
 * height, pitch bytes per row) or null; its entries change as little as possible. The
 * shifts (negative when the picture starts inside the canvas) and margins place the
 * picture on that canvas. The last five are the picture settings for the analysed
 * frames: soften, levels, brightness, gamma and threshold. */
ORV_API uint32_t GFileBestPalette(struct GFile *analysis_reader, uint8_t *palette, const uint8_t *image,
                                  int32_t width, int32_t height, int32_t pitch, int32_t left_shift,
                                  int32_t top_shift, int32_t right_margin, int32_t bottom_margin,
                                  uint32_t soften, uint32_t levels, uint32_t brightness, float gamma,
                                  uint32_t threshold) ORV_NOEXCEPT;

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

/* ---- FLIC animations (.fli, .flc) -------------------------------------------- */

/* The frame rate is the kit's frame-rate word: positive milliseconds per frame, or -t
 * for t units of 10 microseconds. */
typedef struct ORVFlic {
    uint32_t file_size;          /* the header's size field */
    uint32_t pitch;              /* width rounded up to 4: bytes per row of the caller's buffer */
    uint32_t padded_height;      /* height rounded up to 4: rows of the caller's buffer */
    uint32_t frame_count;        /* frames in the animation (the ring frame not counted) */
    int32_t frame_rate;
    uint32_t width;
    uint32_t height;
    ORVFile *file;
    uint32_t frames_read;        /* 0 before the first frame */
    uint32_t last_chunk_size;    /* of the last frame chunk, after its 16-byte header */
    uint32_t first_frame_offset;
    uint8_t palette[768];        /* 256 x red, green, blue */
} ORVFlic;

/* Opens name (".flc", then ".fli" added when it has no extension); null when missing,
 * short, of another kind, of width or height 0 or over 16384, or without frames. */
ORV_API ORVFlic *ORVFlicOpen(const char *name) ORV_NOEXCEPT;
/* Decodes the next frame into buffer (pitch x padded_height bytes; pass the same buffer
 * every time). After the last frame the animation starts again from the first. Returns
 * 2 when the frame changed the palette, 1 otherwise, 0 without an open file. */
ORV_API uint32_t ORVFlicGetNext(ORVFlic *flic, uint8_t *buffer) ORV_NOEXCEPT;
/* Moves so that frame (at most frame_count) frames have been read; 2 if a frame on the
 * way changed the palette, 1 otherwise, 0 on failure. */
ORV_API uint32_t ORVFlicGoto(ORVFlic *flic, uint32_t frame, uint8_t *buffer) ORV_NOEXCEPT;
ORV_API uint8_t *ORVFlicGetPalette(ORVFlic *flic) ORV_NOEXCEPT;
ORV_API char *ORVFlicGetName(ORVFlic *flic, char *destination) ORV_NOEXCEPT;
ORV_API void ORVFlicClose(ORVFlic *flic) ORV_NOEXCEPT;

typedef struct ORVOFlic {
    ORVFile *output;
    uint32_t width;
    uint32_t height;
    uint32_t frames_written;
    uint32_t write_failed;
    uint8_t previous_palette[768];
    uint8_t *previous_frame;     /* width x height each */
    uint8_t *first_frame;
    uint8_t *work;
    uint32_t second_frame_offset; /* file position just after the first frame */
} ORVOFlic;

/* Creates an FLC file (".flc" added when name has no extension); null for an odd or
 * zero width, a zero height, sizes over 16384 or a file that cannot be created. */
ORV_API ORVOFlic *ORVOFlicCreate(const char *name, uint32_t width, uint32_t height,
                                 int32_t frame_rate) ORV_NOEXCEPT;
/* Appends a frame of width x height bytes and, when not null, its 768-byte palette.
 * False when the file could not be written (write_failed is then set). */
ORV_API uint8_t ORVOFlicPutNext(ORVOFlic *oflic, const uint8_t *pixels, const uint8_t *palette) ORV_NOEXCEPT;
/* Adds the ring frame, completes the header and closes; returns the file size. */
ORV_API uint32_t ORVOFlicClose(ORVOFlic *oflic) ORV_NOEXCEPT;

/* ---- Graphics output ------------------------------------------------------------
 *
 * OGFile writes frames (as the graphics reader delivers them) to the output its
 * name's extension chooses: a FLIC animation (".flc", ".fli" or no extension; 8-bit
 * frames), an AVI file (".avi", with an optional PCM sound track) or numbered still
 * pictures (".bmp", ".jpg", ".png", ".tga", ".tif", ".pcx", ".gif"). */

#define OGFILE_NAME_SIZE 128
#define OGFILE_SUMMARY_SIZE 256
#define OGFILE_SOUND_FORMAT_BYTES 18
#define OGFILE_IMAGE_RECORD_BYTES 44

#define OGFILE_FLIC 0u
#define OGFILE_BMP 1u
#define OGFILE_JPEG 2u
#define OGFILE_TGA 3u
#define OGFILE_TIF 4u
#define OGFILE_PCX 5u
#define OGFILE_GIF 6u
#define OGFILE_PNG 7u
#define OGFILE_AVI 128u

/* OGFileCreate flags. */
#define OGFILE_ASK_WITH_DIALOG 1u  /* ask through ORVDialogAsk; no report of an unsupported output */
#define OGFILE_OVERWRITE 2u        /* replace existing files without asking */

typedef struct OGFile {
    char name[OGFILE_NAME_SIZE];        /* stills: the name pattern; FLIC and AVI: the output name */
    char first_name[OGFILE_NAME_SIZE];  /* stills: name and extension of the first file */
    char summary[OGFILE_SUMMARY_SIZE];  /* the output, or "<first> to <latest>" for stills */
    uint32_t true_colour;               /* frames arrive as 32-bit pixels */
    uint32_t width;
    uint32_t height;
    uint32_t frame_count;
    uint32_t rate_numerator;
    uint32_t rate_denominator;
    uint32_t source_pitch;              /* pixels per row of the frames passed to OGFilePut */
    uint32_t frames_written;
    uint32_t output_type;               /* OGFILE_FLIC ... OGFILE_AVI */
    uint32_t output_bits;               /* 8 or 24 */
    uint32_t bytes_written;
    uint32_t write_error;               /* set by any failed write, never cleared */
    uint32_t avi_open;
    ORVMessageFn callback;
    ORVOFlic *flic;
    void *image;                        /* stills: the picture being built (opaque) */
    int32_t image_pitch;                /* negative: rows are stored bottom-up */
    uint8_t *image_start;               /* the top row */
    void *avi_file;                     /* the AVI writer (opaque) */
    void *video_stream;
    void *uncompressed_video_stream;
    int32_t frame_pitch;                /* the AVI frame bitmap: bytes per row */
    uint8_t *frame_start;               /* its top row */
    uint8_t *frame_palette;             /* 256 x blue, green, red, 0 (8-bit output) */
    void *frame_header;                 /* its 40-byte bitmap header */
    void *sound_stream;
    uint32_t sound_total;               /* bytes of sound the whole movie gets */
    uint32_t sound_remaining;
    uint32_t sound_written;
    uint32_t sound_chunks;              /* OGFilePutSound calls */
    uint32_t sound_preload;             /* bytes of the initial lead of sound over video */
    uint32_t sound_position;            /* sample frames written */
    uint8_t sound_format[OGFILE_SOUND_FORMAT_BYTES]; /* PCM wave format record */
    uint8_t image_record[OGFILE_IMAGE_RECORD_BYTES];
} OGFile;

/* window: parent of a dialog (unused here); colour: low 3 bits non-zero for 8-bit
 * frames with a palette (8-bit output), 0 for 32-bit pixels (24-bit output). Null on
 * failure, after a message through callback (kind 2; a declined overwrite: null text,
 * kind 3). There is no compression dialog to show: AVI frames are written as
 * uncompressed bitmaps. An AVI file takes its name only at OGFileClose. */
ORV_API OGFile *OGFileCreate(void *window, const char *name, uint32_t frame_count, uint32_t rate_numerator,
                             uint32_t rate_denominator, uint32_t width, uint32_t height, uint32_t source_pitch,
                             ORVMessageFn callback, uint32_t flags, uint32_t colour) ORV_NOEXCEPT;
/* pixels: 32-bit (blue, green, red, fourth byte) or 8-bit indices, rows top first,
 * source_pitch pixels apart; palette: 768 bytes (red, green, blue) for 8-bit frames. */
ORV_API void OGFilePut(OGFile *file, const void *pixels, const uint8_t *palette) ORV_NOEXCEPT;
/* AVI: the bytes of sound to pass next (keeping the sound a lead ahead of the video);
 * the first call adds the sound track. Other outputs: 0. */
ORV_API uint32_t OGFilePutSoundAmount(OGFile *file, uint32_t samples_per_second, uint32_t bits,
                                      uint32_t channels) ORV_NOEXCEPT;
ORV_API void OGFilePutSound(OGFile *file, const void *data, uint32_t bytes) ORV_NOEXCEPT;
/* The size of the output in bytes; frees the record. */
ORV_API uint32_t OGFileClose(OGFile *file) ORV_NOEXCEPT;

ORV_END_C

#endif
