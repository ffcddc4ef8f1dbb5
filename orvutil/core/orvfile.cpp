// ORVFile: a buffered file with byte and least-significant-bit-first bit access on one
// stream. One buffer serves reading and writing; the mode field says which the buffer
// holds. See orvutil.h for the record.
#include <algorithm>
#include <cstring>

#include "orvutil.h"
#include "platform/file.h"

namespace {

namespace pf = orv::platform;

// In read mode the buffer holds file bytes os_position - fill up to os_position, and cursor is the
// next unread one. In write mode it holds cursor pending bytes that belong at os_position, and
// fill is the room, equal to capacity.
constexpr uint32_t kModeRead = 0;
constexpr uint32_t kModeWrite = 1;

bool IsOpen(const ORVFile *f) { return f && f->os_handle != pf::kInvalidFile; }

// The unsigned negation keeps INT32_MIN defined: it gives 2147483648.
uint32_t Magnitude(int32_t size) {
  return size < 0 ? 0u - static_cast<uint32_t>(size) : static_cast<uint32_t>(size);
}

// Allocates the buffer at first use; without memory the file goes on unbuffered.
void EnsureBuffer(ORVFile *f) {
  // Zeroing capacity, fill and cursor on failure makes the loops in ORVFileGetNB and ORVFilePutNB
  // skip the buffer and go straight to the OS.
  if (f->buffer || f->capacity == 0) return;
  f->buffer = static_cast<uint8_t *>(orvmalloc(static_cast<int32_t>(f->capacity)));
  if (!f->buffer) f->capacity = f->fill = f->cursor = 0;
}

uint32_t OsRead(ORVFile *f, void *dst, uint32_t n) {
  return static_cast<uint32_t>(pf::Read(f->os_handle, dst, n));
}

uint32_t OsWrite(ORVFile *f, const void *src, uint32_t n) {
  uint32_t done = static_cast<uint32_t>(pf::Write(f->os_handle, src, n));
  // The flag is sticky: nothing here clears it again, so one short write marks the file until it
  // is closed.
  if (done < n) f->write_error = 1;
  return done;
}

// While bits are being read, the partly used byte has already left the buffer but still counts as
// the current one, hence the minus 1. When writing, the partial byte has not entered the buffer
// yet, so nothing is subtracted.
uint32_t CurrentPosition(const ORVFile *f) {
  if (f->mode == kModeWrite) return f->os_position + f->cursor;
  return f->os_position - f->fill + f->cursor - (f->bit_position != 0 ? 1u : 0u);
}

// Writes out what the buffer holds (write mode only).
void WriteOutBuffer(ORVFile *f) {
  if (f->mode != kModeWrite || f->cursor == 0) return;
  f->os_position += OsWrite(f, f->buffer, f->cursor);
  f->cursor = 0;
}

// Makes a record that is not open yet: the invalid handle keeps IsOpen false until Finish stores a
// real one. A name must leave room for its NUL.
ORVFile *NewRecord(const char *name, int32_t buffer_size) {
  if (!name || std::strlen(name) >= ORVFILE_NAME_SIZE) return nullptr;
  auto *f = static_cast<ORVFile *>(orvmalloc(sizeof(ORVFile)));
  if (!f) return nullptr;
  std::memset(f, 0, sizeof *f);
  f->os_handle = pf::kInvalidFile;
  std::strcpy(f->name, name);
  f->capacity = Magnitude(buffer_size);
  // -1 means not measured yet; MeasureSize asks the OS at the first need.
  f->cached_size = -1;
  return f;
}

// Takes over the record: if the OS gave no handle, the record is freed here and the caller gets
// null. No buffer exists at this point, so there is nothing else to release.
ORVFile *Finish(ORVFile *f, pf::FileHandle handle) {
  if (handle == pf::kInvalidFile) {
    orvfree(f);
    return nullptr;
  }
  f->os_handle = handle;
  return f;
}

ORVFile *CreateFile(int32_t buffer_size, const char *name) {
  // The record comes first, so a name that is too long or a lack of memory fails before the
  // existing file is truncated.
  ORVFile *f = NewRecord(name, buffer_size);
  if (!f) return nullptr;
  f->mode = kModeWrite;
  f->fill = f->capacity;
  return Finish(f, pf::CreateTruncate(name));
}

// Reads a little-endian value of `bytes` bytes from the bit stream.
uint32_t GetValue(ORVFile *f, uint32_t bytes) {
  if (!IsOpen(f)) return 0;
  // The fast path needs byte alignment and all bytes in the buffer, as they are combined without
  // shifting. Everything else goes through ORVFileGet, which handles refills, mode changes and bit
  // offsets.
  if (f->buffer && f->mode == kModeRead && f->bit_position == 0 && f->fill - f->cursor >= bytes &&
      f->cursor <= f->fill) {
    uint32_t v = 0;
    for (uint32_t i = 0; i < bytes; ++i) v |= static_cast<uint32_t>(f->buffer[f->cursor + i]) << (8 * i);
    f->cursor += bytes;
    return v;
  }
  // Bytes past the end of the file stay zero, so a short read gives a smaller value and no error;
  // callers can ask ORVFileAtEnd first.
  uint8_t raw[4] = {0, 0, 0, 0};
  ORVFileGet(f, raw, bytes);
  return raw[0] | (raw[1] << 8) | (raw[2] << 16) | (static_cast<uint32_t>(raw[3]) << 24);
}

uint32_t PutValue(ORVFile *f, uint32_t value, uint32_t bytes) {
  if (!IsOpen(f)) return 0;
  // The first write to a file always misses this path because the buffer is still null;
  // ORVFilePutNB then allocates it and, if needed, leaves read mode.
  if (f->buffer && f->mode == kModeWrite && f->bit_position == 0 && f->cursor <= f->fill &&
      f->fill - f->cursor >= bytes) {
    for (uint32_t i = 0; i < bytes; ++i) f->buffer[f->cursor + i] = static_cast<uint8_t>(value >> (8 * i));
    f->cursor += bytes;
    return value;
  }
  uint8_t raw[4] = {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8),
                    static_cast<uint8_t>(value >> 16), static_cast<uint8_t>(value >> 24)};
  ORVFilePut(f, raw, bytes);
  return value;
}

void MeasureSize(ORVFile *f) {
  if (f->cached_size != -1) return;
  int64_t size = pf::Size(f->os_handle);
  f->cached_size = static_cast<int32_t>(static_cast<uint32_t>(size < 0 ? 0 : size));
}

}  // namespace

extern "C" {

ORV_API ORVFile *ORVFileOpen(int32_t buffer_size, const char *name, uint32_t mode) noexcept {
  if (!name || (mode != ORVFILE_READ && mode != ORVFILE_READWRITE)) return nullptr;
  ORVFile *f = NewRecord(name, buffer_size);
  if (!f) return nullptr;
  f->mode = kModeRead;
  // cursor equal to fill means an empty buffer, and the position works out as 0. fill starts at
  // capacity rather than 0 so that small first reads go through the buffer.
  f->fill = f->cursor = f->capacity;
  return Finish(f, pf::OpenExisting(name, mode == ORVFILE_READWRITE));
}

ORV_API ORVFile *ORVFileCreate(int32_t buffer_size, const char *name) noexcept {
  return CreateFile(buffer_size, name);
}

// POSIX does not enforce sharing modes: both creating calls behave alike here.
ORV_API ORVFile *ORVFileCreateWithRead(int32_t buffer_size, const char *name) noexcept {
  return CreateFile(buffer_size, name);
}

ORV_API void ORVFileClose(ORVFile *f) noexcept {
  if (!f) return;
  if (IsOpen(f)) {
    // Pending bits and bytes must reach the OS while the handle is still valid.
    ORVFileFlush(f, 0);
    pf::Close(f->os_handle);
    f->os_handle = pf::kInvalidFile;
  }
  orvfree(f->buffer);
  orvfree(f);
}

// Reads whole stored bytes and ignores the bit offset; ORVFileGet does the shifting on top of it.
ORV_API uint32_t ORVFileGetNB(ORVFile *f, void *destination, uint32_t n) noexcept {
  if (n == 0 || !IsOpen(f)) return 0;
  if (f->mode == kModeWrite) {
    // Nothing in the buffer is reused: an empty read buffer ending at the OS position.
    uint32_t position = CurrentPosition(f);
    // Flushing may pad and write a partial byte, which moves the position on by one. The position
    // saved before it brings the file back, so reading starts at that padded byte.
    ORVFileFlush(f, 0);
    f->mode = kModeRead;
    f->cursor = f->fill;
    ORVFileSetPos(f, position);
  }
  EnsureBuffer(f);
  auto *out = static_cast<uint8_t *>(destination);
  uint32_t total = 0;
  for (;;) {
    uint32_t available = f->cursor < f->fill ? f->fill - f->cursor : 0;
    uint32_t take = std::min(available, n);
    if (take) {
      std::memcpy(out, f->buffer + f->cursor, take);
      f->cursor += take;
      out += take;
      n -= take;
      total += take;
    }
    if (n == 0) return total;
    // A rest at least as large as fill is read directly into the destination. With capacity 1024,
    // 100 bytes buffered and 3000 wanted, 100 are copied and 2900 read directly; with 300 wanted,
    // the buffer is refilled for the other 200. At the end of the file a read of nothing sets fill
    // to 0, which ends the loop here.
    if (n >= f->fill) break;
    uint32_t got = OsRead(f, f->buffer, f->capacity);
    f->fill = got;
    f->os_position += got;
    f->cursor = 0;
  }
  uint32_t got = OsRead(f, out, n);
  f->os_position += got;
  total += got;
  return total;
}

ORV_API uint32_t ORVFileGet(ORVFile *f, void *destination, uint32_t count) noexcept {
  uint32_t got = ORVFileGetNB(f, destination, count);
  // The bit offset is tested after the read because a change from write mode clears it.
  if (!IsOpen(f) || f->bit_position == 0 || got == 0) return got;
  uint32_t k = static_cast<uint32_t>(f->bit_position);
  auto *bytes = static_cast<uint8_t *>(destination);
  // Each result byte joins the unused high bits of the previous byte with the low bits of the
  // next. With k = 3, partial byte 0xA8 and next byte 0xF3, carry is 0x15, the result is 0x75 and
  // 0x1E is carried on. The offset stays 3, now within 0xF3.
  uint32_t carry = f->partial_byte >> k;
  uint8_t last = 0;
  for (uint32_t i = 0; i < got; ++i) {
    uint8_t b = bytes[i];
    bytes[i] = static_cast<uint8_t>((b << (8 - k)) | carry);
    carry = b >> k;
    last = b;
  }
  f->partial_byte = last;
  return got;
}

ORV_API uint32_t ORVFileGet8(ORVFile *f) noexcept { return GetValue(f, 1); }
ORV_API uint32_t ORVFileGet16(ORVFile *f) noexcept { return GetValue(f, 2); }
ORV_API uint32_t ORVFileGet32(ORVFile *f) noexcept { return GetValue(f, 4); }

ORV_API uint32_t ORVFileGetBits(ORVFile *f, uint32_t n) noexcept {
  if (n == 0 || !IsOpen(f)) return 0;
  // Counts above 32 wrap into 1..32: 33 reads one bit.
  n = ((n - 1) % 32) + 1;
  switch (n) {
    case 32: return ORVFileGet32(f);
    case 24: return GetValue(f, 3);
    case 16: return ORVFileGet16(f);
    case 8: return ORVFileGet8(f);
    default: break;
  }
  uint32_t result = 0;
  uint32_t low_bits = 0;
  if (n > 24) {
    result = GetValue(f, 3);
    low_bits = 24;
  } else if (n > 16) {
    result = ORVFileGet16(f);
    low_bits = 16;
  } else if (n > 8) {
    result = ORVFileGet8(f);
    low_bits = 8;
  }
  // Whole bytes are taken by now, so 1..7 bits remain. At offset 6 with 5 wanted, 2 come from the
  // partial byte and 3 from a new one, and the offset becomes 3. If the partial byte holds enough,
  // no byte is fetched.
  uint32_t r = n - low_bits;
  uint32_t k = static_cast<uint32_t>(f->bit_position);
  uint32_t a = k ? (f->partial_byte >> k) : 0;
  uint32_t available = (8 - k) % 8;
  if (available < r) {
    uint8_t byte = 0;
    ORVFileGetNB(f, &byte, 1);
    f->partial_byte = byte;
    a |= static_cast<uint32_t>(byte) << available;
  }
  f->bit_position = static_cast<int32_t>((k + r) % 8);
  return result | ((a & ((1u << r) - 1)) << low_bits);
}

ORV_API uint32_t ORVFilePutNB(ORVFile *f, const void *source, uint32_t n) noexcept {
  if (n == 0 || !IsOpen(f)) return 0;
  EnsureBuffer(f);
  if (f->mode == kModeRead && f->buffer) {
    // The position is taken before the fields change meaning. The OS may be ahead by the unread
    // bytes, so ORVFileSetPos seeks back, and a partly read byte is the first to be overwritten.
    uint32_t position = CurrentPosition(f);
    f->cursor = 0;
    f->bit_position = 0;
    f->mode = kModeWrite;
    f->fill = f->capacity;
    ORVFileSetPos(f, position);
  }
  const auto *in = static_cast<const uint8_t *>(source);
  uint32_t total = 0;
  for (;;) {
    // A request larger than the whole buffer is not copied when the buffer is empty. With 1000 of
    // 1024 bytes used and 2000 to write, 24 fill the buffer, it is written out, and the other 1976
    // go directly to the OS.
    if (f->cursor < f->fill && !(f->cursor == 0 && n > f->fill)) {
      uint32_t take = std::min(f->fill - f->cursor, n);
      std::memcpy(f->buffer + f->cursor, in, take);
      f->cursor += take;
      in += take;
      n -= take;
      total += take;
    }
    // A buffer that is exactly full may stay unwritten here; the next call writes it out first.
    if (n == 0) return total;
    WriteOutBuffer(f);
    f->cursor = 0;
    if (n >= f->fill) break;
  }
  uint32_t done = OsWrite(f, in, n);
  f->os_position += done;
  return total + done;
}

ORV_API uint32_t ORVFilePut(ORVFile *f, const void *source, uint32_t count) noexcept {
  if (!IsOpen(f)) return 0;
  if (f->bit_position == 0) return ORVFilePutNB(f, source, count);
  const auto *in = static_cast<const uint8_t *>(source);
  uint32_t accepted = 0;
  for (uint32_t i = 0; i < count; ++i) {
    // The low 8 bits are complete and go out; the rest waits. At offset 3 with 0x05 pending, 0xFF
    // gives 0x7FD: 0xFD is written and 0x07 kept, with the offset unchanged.
    uint32_t v = (static_cast<uint32_t>(in[i]) << f->bit_position) | f->partial_byte;
    uint8_t out = static_cast<uint8_t>(v);
    accepted += ORVFilePutNB(f, &out, 1);
    f->partial_byte = (v >> 8) & 0xFF;
  }
  return accepted;
}

ORV_API uint32_t ORVFilePut8(ORVFile *f, uint32_t value) noexcept { return PutValue(f, value, 1); }
ORV_API uint32_t ORVFilePut16(ORVFile *f, uint32_t value) noexcept { return PutValue(f, value, 2); }
ORV_API uint32_t ORVFilePut32(ORVFile *f, uint32_t value) noexcept { return PutValue(f, value, 4); }

ORV_API uint32_t ORVFilePutBits(ORVFile *f, uint32_t value, uint32_t n) noexcept {
  if (n == 0 || !IsOpen(f)) return 0;
  n = ((n - 1) % 32) + 1;
  switch (n) {
    case 32: return ORVFilePut32(f, value);
    case 24: PutValue(f, value, 3); return value;
    case 16: return ORVFilePut16(f, value);
    case 8: return ORVFilePut8(f, value);
    default: break;
  }
  uint32_t rest = value;
  if (n > 24) {
    PutValue(f, rest, 3);
    rest >>= 24;
    n -= 24;
  } else if (n > 16) {
    PutValue(f, rest, 2);
    rest >>= 16;
    n -= 16;
  } else if (n > 8) {
    PutValue(f, rest, 1);
    rest >>= 8;
    n -= 8;
  }
  uint32_t k = static_cast<uint32_t>(f->bit_position);
  // Here n is 1..7. At offset 0 partial_byte may be left over from earlier use, so it is ignored.
  // At offset 6, five more bits reach 11: one byte is written, 3 bits wait and the offset becomes
  // 3.
  uint32_t v = ((rest & ((1u << n) - 1)) << k) | (k ? f->partial_byte : 0);
  k += n;
  if (k >= 8) {
    uint8_t out = static_cast<uint8_t>(v);
    ORVFilePutNB(f, &out, 1);
    f->partial_byte = (v >> 8) & 0xFF;
  } else {
    f->partial_byte = v;
  }
  f->bit_position = static_cast<int32_t>(k % 8);
  return value;
}

// When writing, zero bits complete the byte: at offset 3, five are added. When reading, the rest
// of the byte is dropped and the position moves past it.
ORV_API void ORVFileByteAlign(ORVFile *f) noexcept {
  if (!f) return;
  if (IsOpen(f) && f->mode == kModeWrite && f->bit_position != 0)
    ORVFilePutBits(f, 0, 8 - static_cast<uint32_t>(f->bit_position));
  f->bit_position = 0;
}

ORV_API void ORVFileAlign(ORVFile *f, uint32_t multiple) noexcept {
  if (!IsOpen(f) || multiple == 0) return;
  ORVFileByteAlign(f);
  uint32_t p = ORVFileGetPos(f);
  if (p % multiple == 0) return;
  // Position 10 with a multiple of 8 gives 16. In a file of 12 bytes, bytes 10 and 11 are kept and
  // four zeros are appended; in a longer file only the position moves.
  uint32_t target = p + multiple - p % multiple;
  uint32_t size = ORVFileSize(f);
  if (target <= size) {
    ORVFileSetPos(f, target);
    return;
  }
  ORVFileSetPos(f, size);
  for (uint32_t at = size; at < target; ++at) ORVFilePut8(f, 0);
}

ORV_API void ORVFileFlush(ORVFile *f, uint32_t commit) noexcept {
  // Alignment comes first so that pending bits are in the buffer before it is written out.
  ORVFileByteAlign(f);
  if (!IsOpen(f) || f->mode != kModeWrite || f->cursor == 0) return;
  WriteOutBuffer(f);
  if (commit) pf::Commit(f->os_handle);
}

ORV_API uint32_t ORVFileGetPos(ORVFile *f) noexcept { return IsOpen(f) ? CurrentPosition(f) : 0; }

// Returns the position before the move, not the new one. A target equal to the current position
// changes nothing, not even the bit offset.
ORV_API uint32_t ORVFileSetPos(ORVFile *f, uint32_t target) noexcept {
  if (!IsOpen(f)) return 0;
  uint32_t p = CurrentPosition(f);
  if (target == p) return p;
  // Saves the furthest point reached before leaving it. With a cached size of 100 and 20 bytes
  // appended, going back to 0 would otherwise make ORVFileSize report 100 again.
  if (f->cached_size != -1 && p > static_cast<uint32_t>(f->cached_size)) f->cached_size = static_cast<int32_t>(p);
  if (f->mode == kModeWrite) {
    ORVFileFlush(f, 0);
  } else if (target >= f->os_position - f->fill && target < f->os_position && f->cursor < f->fill) {
    // No seek is needed: with os_position 2048 and fill 1024, target 1500 gives cursor 476. The
    // buffer must have unread bytes, because a direct read moves os_position without changing a
    // drained buffer, so the two no longer match.
    f->cursor = target - (f->os_position - f->fill);
    f->bit_position = 0;
    return p;
  } else {
    f->cursor = f->fill;
  }
  pf::Seek(f->os_handle, target);
  f->os_position = target;
  f->bit_position = 0;
  return p;
}

ORV_API uint32_t ORVFileSize(ORVFile *f) noexcept {
  if (!IsOpen(f)) return 0;
  MeasureSize(f);
  // The cached size may lag behind bytes just written, so a current position beyond it counts as
  // the size.
  return std::max(CurrentPosition(f), static_cast<uint32_t>(f->cached_size));
}

ORV_API uint8_t ORVFileAtEnd(ORVFile *f) noexcept {
  // A null or closed file counts as at its end, which stops reading loops.
  if (!IsOpen(f)) return 1;
  MeasureSize(f);
  return CurrentPosition(f) >= static_cast<uint32_t>(f->cached_size) ? 1 : 0;
}

ORV_API uint32_t ORVFileIsInBuffer(ORVFile *f, uint32_t position) noexcept {
  if (!IsOpen(f) || f->mode != kModeRead || f->cursor >= f->fill) return 0;
  return position >= f->os_position - f->fill && position < f->os_position ? 1 : 0;
}

ORV_API uint32_t ORVFileBitPos(ORVFile *f) noexcept {
  return IsOpen(f) ? static_cast<uint32_t>(f->bit_position) : 0;
}

// The returned pointer lies inside the record and ends with ORVFileClose. A destination needs room
// for the name and its NUL, at most ORVFILE_NAME_SIZE bytes.
ORV_API char *ORVFileGetName(ORVFile *f, char *destination) noexcept {
  if (!IsOpen(f)) return nullptr;
  if (destination) std::strcpy(destination, f->name);
  return f->name;
}

ORV_API char *ORVFileGetLine(ORVFile *f, char *destination, uint32_t size) noexcept {
  // Like every operation on a handle, a null or closed one leaves everything alone.
  if (!IsOpen(f) || !destination) return nullptr;
  if (size == 0) return destination;
  uint32_t stored = 0;
  // One byte is kept for the NUL, so a longer line continues at the next call. Both an empty line
  // and the end of the file give an empty text; ORVFileAtEnd tells them apart.
  while (stored + 1 < size && !ORVFileAtEnd(f)) {
    char c = static_cast<char>(ORVFileGet8(f));
    destination[stored++] = c;
    if (c == '\n') break;
  }
  while (stored > 0 && (destination[stored - 1] == '\n' || destination[stored - 1] == '\r')) --stored;
  destination[stored] = '\0';
  return destination;
}

ORV_API uint32_t ORVFileGetTime(ORVFile *f) noexcept {
  if (!IsOpen(f)) return 0;
  uint64_t t = 0;
  if (!pf::GetWriteTime(f->os_handle, &t)) return 0;
  // Only the upper half of the 64-bit time is returned; ORVFileSetTime puts it back there with a
  // zero lower half.
  return static_cast<uint32_t>(t >> 32);
}

ORV_API void ORVFileSetTime(ORVFile *f, uint32_t time) noexcept {
  if (!IsOpen(f)) return;
  // Buffered bytes go out first, since writing them later would change the file time again.
  ORVFileFlush(f, 0);
  pf::SetTimes(f->os_handle, static_cast<uint64_t>(time) << 32);
}

ORV_API uint32_t ORVFileErase(const char *name) noexcept {
  if (!name) return 2;
  return static_cast<uint32_t>(pf::Erase(name));
}

// The new name comes first, and a null name returns 2 without calling the platform.
ORV_API uint32_t ORVFileRename(const char *new_name, const char *existing_name) noexcept {
  if (!new_name || !existing_name) return 2;
  return static_cast<uint32_t>(pf::Rename(new_name, existing_name));
}

}  // extern "C"
