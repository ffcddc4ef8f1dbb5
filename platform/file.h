// Operating-system files: the narrow set of calls the kit's file layers stand on.
#pragma once

#include <cstddef>
#include <cstdint>

namespace orv::platform {

using FileHandle = intptr_t;
inline constexpr FileHandle kInvalidFile = -1;

enum class FsResult { kDone, kNotFound, kOtherFailure };

// Opens an existing file for reading (and writing when asked), hinting sequential use.
FileHandle OpenExisting(const char *name, bool writable);
// Creates or truncates a file for reading and writing.
FileHandle CreateTruncate(const char *name);
void Close(FileHandle file);

// Transfers as much as the OS gives; the count moved (0 on failure).
size_t Read(FileHandle file, void *destination, size_t count);
size_t Write(FileHandle file, const void *source, size_t count);
// Moves the file pointer; false when the OS refuses.
bool Seek(FileHandle file, uint64_t offset);
// The file pointer's offset, or -1 when the OS cannot tell.
int64_t Tell(FileHandle file);
// The file's size, or -1 when the OS cannot tell.
int64_t Size(FileHandle file);
// Asks the OS to put the file's data on disk.
bool Commit(FileHandle file);

// Last-write time as a Windows-style file time (100 ns units since 1601-01-01).
bool GetWriteTime(FileHandle file, uint64_t *file_time);
// Sets access and modification times (creation time has no POSIX counterpart).
bool SetTimes(FileHandle file, uint64_t file_time);

FsResult Erase(const char *name);
// Moves existing_name to new_name; an existing new_name is not replaced.
FsResult Rename(const char *new_name, const char *existing_name);
bool Exists(const char *name);

}  // namespace orv::platform
