// POSIX implementation of the file layer.
#include "platform/file.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/time.h>
#include <unistd.h>

namespace orv::platform {
namespace {

// Seconds between 1601-01-01 and 1970-01-01, in 100-ns file-time units.
constexpr uint64_t kUnixEpochAsFileTime = 116444736000000000ULL;
// One unit is 100 ns, hence the division and multiplication by 100 where nanoseconds are
// converted.
constexpr uint64_t kFileTimeUnitsPerSecond = 10000000ULL;

int Fd(FileHandle file) { return static_cast<int>(file); }

}  // namespace

FileHandle OpenExisting(const char *name, bool writable) {
  int fd = open(name, (writable ? O_RDWR : O_RDONLY) | O_CLOEXEC);
  if (fd < 0) return kInvalidFile;
  struct stat st{};
  // A read-only open succeeds on a directory, so directories are turned away here and the
  // descriptor is closed first.
  if (fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
    close(fd);
    return kInvalidFile;
  }
  // Only a hint: its result is ignored because reads work the same without it.
  posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
  return fd;
}

FileHandle CreateTruncate(const char *name) {
  // The process's umask narrows the 0666 permissions of a new file.
  int fd = open(name, O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  return fd < 0 ? kInvalidFile : fd;
}

void Close(FileHandle file) {
  // Accepting kInvalidFile lets a caller close the result of a failed open.
  if (file != kInvalidFile) close(Fd(file));
}

size_t Read(FileHandle file, void *destination, size_t count) {
  size_t done = 0;
  auto *out = static_cast<char *>(destination);
  while (done < count) {
    ssize_t n = read(Fd(file), out + done, count - done);
    // A signal arrived before any data moved, so the same read is tried again.
    if (n < 0 && errno == EINTR) continue;
    // Zero is the end of the file and a negative count an error. Both return what was already
    // read, so a short count alone does not tell them apart.
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
  return done;
}

size_t Write(FileHandle file, const void *source, size_t count) {
  size_t done = 0;
  const auto *in = static_cast<const char *>(source);
  while (done < count) {
    // The OS may take only part of the data; each round offers the rest, starting at the first
    // byte not yet written.
    ssize_t n = write(Fd(file), in + done, count - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
  return done;
}

int64_t Tell(FileHandle file) {
  off_t at = lseek(Fd(file), 0, SEEK_CUR);
  return at < 0 ? -1 : static_cast<int64_t>(at);
}

bool Seek(FileHandle file, uint64_t offset) {
  return lseek(Fd(file), static_cast<off_t>(offset), SEEK_SET) >= 0;
}

int64_t Size(FileHandle file) {
  struct stat st{};
  if (fstat(Fd(file), &st) != 0) return -1;
  return st.st_size;
}

bool Commit(FileHandle file) { return fsync(Fd(file)) == 0; }

bool GetWriteTime(FileHandle file, uint64_t *file_time) {
  struct stat st{};
  if (fstat(Fd(file), &st) != 0) return false;
  *file_time = kUnixEpochAsFileTime + static_cast<uint64_t>(st.st_mtim.tv_sec) * kFileTimeUnitsPerSecond +
               static_cast<uint64_t>(st.st_mtim.tv_nsec) / 100;
  return true;
}

bool SetTimes(FileHandle file, uint64_t file_time) {
  // The subtraction below is unsigned and would wrap for times before 1970.
  if (file_time < kUnixEpochAsFileTime) return false;
  uint64_t since_epoch = file_time - kUnixEpochAsFileTime;
  struct timespec times[2];
  times[0].tv_sec = static_cast<time_t>(since_epoch / kFileTimeUnitsPerSecond);
  // The remainder is below 10,000,000 units, so the product stays under one second: 1,234,567
  // units become 123,456,700 ns.
  times[0].tv_nsec = static_cast<long>((since_epoch % kFileTimeUnitsPerSecond) * 100);
  times[1] = times[0];
  return futimens(Fd(file), times) == 0;
}

FsResult Erase(const char *name) {
  if (unlink(name) == 0) return FsResult::kDone;
  return errno == ENOENT ? FsResult::kNotFound : FsResult::kOtherFailure;
}

FsResult Rename(const char *new_name, const char *existing_name) {
#ifdef SYS_renameat2
  constexpr unsigned kRenameNoReplace = 1;
  // With this flag the kernel checks the target and moves the file in one step, so no other
  // process can create new_name in between.
  if (syscall(SYS_renameat2, AT_FDCWD, existing_name, AT_FDCWD, new_name, kRenameNoReplace) == 0)
    return FsResult::kDone;
  // ENOENT can also mean a missing directory in new_name, so kNotFound is returned only when the
  // source itself is absent.
  if (errno == ENOENT && !Exists(existing_name)) return FsResult::kNotFound;
  // ENOSYS and EINVAL lead on to the manual route below; other errors, such as an existing target,
  // are final.
  if (errno != ENOSYS && errno != EINVAL) return FsResult::kOtherFailure;
#endif
  // Without renameat2 (or on a file system that lacks it) refuse an existing target
  // by hand: a move never replaces a file.
  if (!Exists(existing_name)) return FsResult::kNotFound;
  if (Exists(new_name)) return FsResult::kOtherFailure;
  return std::rename(existing_name, new_name) == 0 ? FsResult::kDone : FsResult::kOtherFailure;
}

bool Exists(const char *name) {
  struct stat st{};
  // lstat does not follow links, so a symbolic link whose target is missing still counts as
  // existing.
  return lstat(name, &st) == 0;
}

}  // namespace orv::platform
