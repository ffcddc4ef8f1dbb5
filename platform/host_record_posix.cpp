/*
 * Lays out a record in one byte vector, then feeds it to a socket until the whole of it is taken,
 * resuming after signals and partial sends.
 */
#include "platform/host_record.h"

#include <sys/socket.h>

#include <cerrno>

namespace orv::platform {
namespace {

void PutWord(std::vector<uint8_t> &out, uint32_t value) {
  // Shifting puts the low byte first on hosts of either byte order: 0x004A becomes 4A 00 00 00.
  for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<uint8_t>(value >> shift));
}

}  // namespace

std::vector<uint8_t> EncodeHostRecord(uint32_t message, uint32_t first, uint32_t second,
                                      std::span<const uint8_t> data) {
  std::vector<uint8_t> bytes;
  bytes.reserve(kHostRecordHeaderBytes + data.size());
  PutWord(bytes, message);
  PutWord(bytes, first);
  PutWord(bytes, second);
  // The length counts the data alone, without the 16 header bytes.
  PutWord(bytes, static_cast<uint32_t>(data.size()));
  bytes.insert(bytes.end(), data.begin(), data.end());
  return bytes;
}

bool SendHostRecord(int descriptor, uint32_t message, uint32_t first, uint32_t second,
                    std::span<const uint8_t> data) {
  if (descriptor < 0) return false;
  const std::vector<uint8_t> bytes = EncodeHostRecord(message, first, second, data);
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t sent = ::send(descriptor, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
    if (sent < 0 && errno == EINTR) continue;
    // Part of the record may already have been sent when this returns false.
    if (sent <= 0) return false;
    done += static_cast<size_t>(sent);
  }
  return true;
}

}  // namespace orv::platform
