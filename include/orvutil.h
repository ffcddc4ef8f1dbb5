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
 * A switch is '/', its letter (the key, given in upper case) and its value with no
 * blank between. Found switches are cut out of the command line in place. */

ORV_API int32_t GetSwitch(char *command_line, char key) ORV_NOEXCEPT;
ORV_API int32_t GetSwitchNum(char *command_line, char key, int32_t default_value) ORV_NOEXCEPT;
ORV_API int32_t GetSwitchStr(char *command_line, char key, char *destination,
                             const char *default_text) ORV_NOEXCEPT;
ORV_API void GetSwitchFractional(char *command_line, char key, int32_t *numerator,
                                 int32_t *denominator, int32_t default_numerator,
                                 int32_t default_denominator) ORV_NOEXCEPT;
ORV_API void RemoveMinusSwitches(char *command_line) ORV_NOEXCEPT;

/* ---- Lists and texts ------------------------------------------------------------
 * A blank is any code 1..32 or 128..255. */

ORV_API void GetAndRemoveFirst(char *destination, char *list) ORV_NOEXCEPT;
ORV_API void GetAndRemoveFirstQuoted(char *destination, char *list) ORV_NOEXCEPT;
ORV_API void Trim(char *text) ORV_NOEXCEPT;
ORV_API void TrimL(char *text) ORV_NOEXCEPT;
ORV_API void TrimAscii(char *text) ORV_NOEXCEPT;
ORV_API void RemoveQuotes(char *text) ORV_NOEXCEPT;
/* The path buffer must have room for one more character (at most 255 in all). */
ORV_API void AddBackslash(char *path) ORV_NOEXCEPT;
ORV_API char *findchar(const char *text, int character) ORV_NOEXCEPT;

/* ---- Numbers, fractions, rates, durations ---------------------------------------- */

ORV_API uint32_t atou32(const char *text) ORV_NOEXCEPT;
/* Writes value as a signed decimal; returns a pointer to the terminating NUL. */
ORV_API char *u32toa(char *destination, uint32_t value) ORV_NOEXCEPT;
ORV_API char *CommaNum(char *destination, uint32_t value) ORV_NOEXCEPT;
ORV_API char *GetElapsedTime(char *destination, uint32_t milliseconds) ORV_NOEXCEPT;
/* Reads "29.97", "30000;1001", "-15"...; returns the first character not used. */
ORV_API char *atofr(const char *text, int32_t *numerator, int32_t *denominator) ORV_NOEXCEPT;
ORV_API void GCDNums(uint32_t *a, uint32_t *b) ORV_NOEXCEPT;
/* Frame-rate setting to frame period in hundredths of a millisecond. */
ORV_API int32_t MakeFrameRate(int32_t rate) ORV_NOEXCEPT;

/* ---- File names -------------------------------------------------------------------
 * Both '\\' and '/' separate directories. Paths are at most 255 characters; longer
 * results are refused and the name is left as it was.
 *
 * On a POSIX path (no drive letter) GetDrive returns the first character of the
 * expanded path, which is '/'; IsDirectory replaces the path with its absolute form
 * without a trailing separator (the root keeps its '/'). */

ORV_API char *HasExtension(const char *name) ORV_NOEXCEPT;
ORV_API void ExpandFileName(char *name) ORV_NOEXCEPT;
ORV_API char GetDrive(char *name) ORV_NOEXCEPT;
ORV_API int32_t IsDirectory(char *path, int32_t stay) ORV_NOEXCEPT;
ORV_API void GetFilePieces(char *path, uint8_t keep_drive, uint8_t keep_directory,
                           uint8_t keep_name, uint8_t keep_extension) ORV_NOEXCEPT;
ORV_API char *GetTempName(char *destination, const char *directory, const char *prefix,
                          uint32_t number) ORV_NOEXCEPT;
ORV_API uint32_t orvfilesize(const char *name) ORV_NOEXCEPT;

ORV_END_C

#endif
