/*
 * Exchanges framed records with the host over a socket, waiting for each answer under a deadline.
 * Greet goes through Request, which pairs Send with ReadReply and drops the channel when either
 * fails; SendReport expects no answer and always drops it afterwards. A descriptor of -1 is the
 * mark of a dropped channel: Send refuses it, so later calls do nothing.
 */
#include "player/host_channel.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <string_view>
#include <utility>

#include "player/player_texts.h"

namespace orv::player {
namespace {

using Clock = std::chrono::steady_clock;

constexpr size_t kReportPadding = 16;

// Lowest byte first whatever the machine's own order: 10019 (0x2723) goes out as 23 27 00 00.
void PutWord(std::vector<uint8_t> &out, uint32_t value) {
  for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<uint8_t>(value >> shift));
}

// The index counts words, not bytes: index 3 reads bytes 12 to 15, which the span must hold.
uint32_t WordAt(std::span<const uint8_t> bytes, size_t index) {
  uint32_t value = 0;
  for (size_t i = 0; i < 4; ++i) value |= static_cast<uint32_t>(bytes[index * 4 + i]) << (8 * i);
  return value;
}

// Reads exactly bytes.size() bytes before the deadline; false when the host closed
// the channel, broke it or stayed silent.
bool ReadExactly(int descriptor, std::span<uint8_t> bytes, Clock::time_point deadline) {
  size_t done = 0;
  while (done < bytes.size()) {
    // Recomputed on every pass, so a host sending single bytes cannot stretch the wait beyond the
    // deadline.
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    pollfd wait{descriptor, POLLIN, 0};
    // A negative timeout would make poll wait without limit; at 0 it still picks up bytes that
    // have already arrived.
    const int ready = ::poll(&wait, 1, static_cast<int>(std::max<decltype(left)>(left, 0)));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) return false;
    const ssize_t got = ::recv(descriptor, bytes.data() + done, bytes.size() - done, 0);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return false;
    done += static_cast<size_t>(got);
  }
  return true;
}

}  // namespace

std::vector<uint8_t> EncodeHostRecord(const HostRecord &record) {
  std::vector<uint8_t> bytes;
  bytes.reserve(kHostRecordHeaderSize + record.data.size());
  PutWord(bytes, record.message);
  PutWord(bytes, record.first);
  PutWord(bytes, record.second);
  PutWord(bytes, static_cast<uint32_t>(record.data.size()));
  bytes.insert(bytes.end(), record.data.begin(), record.data.end());
  return bytes;
}

std::string HostReportText() {
  return std::string(kHostReportPrefix) + "  " + std::string(kProgramNotice);
}

// The declared length is the text length plus 16; the bytes past the text are zeros
// (its terminating zero among them), never whatever memory follows it.
std::vector<uint8_t> HostReportData() {
  const std::string text = HostReportText();
  std::vector<uint8_t> data(text.begin(), text.end());
  data.resize(text.size() + kReportPadding, 0);
  return data;
}

std::optional<HostChannel> HostChannel::Open(int descriptor, int reply_timeout_ms) {
  struct stat info {};
  // A refused descriptor is left open, since ownership starts only with the HostChannel built
  // below.
  if (descriptor < 0 || ::fstat(descriptor, &info) != 0 || !S_ISSOCK(info.st_mode)) return std::nullopt;
  // Programs the player starts (the web browser) must not inherit the channel.
  ::fcntl(descriptor, F_SETFD, FD_CLOEXEC);
  return HostChannel(descriptor, reply_timeout_ms);
}

// The source is left with -1, so its destructor does not close the descriptor that now belongs
// here.
HostChannel::HostChannel(HostChannel &&other) noexcept
    : descriptor_(std::exchange(other.descriptor_, -1)), timeout_ms_(other.timeout_ms_) {}

HostChannel &HostChannel::operator=(HostChannel &&other) noexcept {
  if (this != &other) {
    Drop();
    descriptor_ = std::exchange(other.descriptor_, -1);
    timeout_ms_ = other.timeout_ms_;
  }
  return *this;
}

HostChannel::~HostChannel() { Drop(); }

void HostChannel::Drop() {
  if (descriptor_ >= 0) ::close(descriptor_);
  descriptor_ = -1;
}

bool HostChannel::Send(const HostRecord &record) {
  if (descriptor_ < 0) return false;
  const std::vector<uint8_t> bytes = EncodeHostRecord(record);
  size_t done = 0;
  while (done < bytes.size()) {
    // Without MSG_NOSIGNAL, writing to a host that has gone would raise SIGPIPE and by default end
    // the player. A send may also take only part of the record, hence the loop.
    const ssize_t sent = ::send(descriptor_, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
    if (sent < 0 && errno == EINTR) continue;
    if (sent <= 0) return false;
    done += static_cast<size_t>(sent);
  }
  return true;
}

std::optional<HostRecord> HostChannel::ReadReply() {
  // One deadline covers header and data together: with 2000 ms, a header arriving after 1500
  // leaves 500 for the data.
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeout_ms_);
  std::array<uint8_t, kHostRecordHeaderSize> header{};
  if (!ReadExactly(descriptor_, header, deadline)) return std::nullopt;
  HostRecord reply{WordAt(header, 0), WordAt(header, 1), WordAt(header, 2), {}};
  const uint32_t length = WordAt(header, 3);
  // Checked before the resize, so a declared length never makes the buffer exceed 256 bytes.
  if (reply.message != host_message::kReply || length > kMaxHostReplyData) return std::nullopt;
  reply.data.resize(length);
  if (!ReadExactly(descriptor_, reply.data, deadline)) return std::nullopt;
  return reply;
}

std::optional<HostRecord> HostChannel::Request(const HostRecord &record) {
  std::optional<HostRecord> reply;
  if (Send(record)) reply = ReadReply();
  // After a missing or malformed reply the position in the stream is unknown, and a late answer
  // could be taken for the next request's.
  if (!reply) Drop();
  return reply;
}

void HostChannel::Greet() {
  const auto title = Request({host_message::kGetTitle, 0, 0, {}});
  if (!title) return;
  // The title need not be zero-terminated; without a zero, all of its data is the text.
  const auto end = std::find(title->data.begin(), title->data.end(), uint8_t{0});
  const std::string_view text(reinterpret_cast<const char *>(title->data.data()),
                              static_cast<size_t>(end - title->data.begin()));
  if (!text.starts_with(kHostTitlePrefix)) return;
  const auto answer = Request({host_message::kAskReport, 0, 0, {}});
  // Any first word other than 8995 keeps the channel open for SendReport.
  if (answer && answer->first == host_message::kNoReportWanted) Drop();
}

void HostChannel::SendReport() {
  Send({host_message::kCopyData, 0, host_message::kReportIdentifier, HostReportData()});
  Drop();
}

}  // namespace orv::player
