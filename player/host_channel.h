// The channel to a host program that started the player: a socket descriptor the
// player inherits, named on the command line by /#.
//
// Each message is a record of four little-endian 32-bit words (message, first
// parameter, second parameter, data length) followed by that many data bytes. The
// player sends requests; the host answers each request it is asked about with one
// record whose message is kReply and whose first parameter is the answer.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace orv::player {

namespace host_message {
inline constexpr uint32_t kReply = 0;            // host -> player: the answer to a request
inline constexpr uint32_t kGetTitle = 0x000D;    // answered with the title as data
inline constexpr uint32_t kAskReport = 10019;    // answered 8995 when no report is wanted
inline constexpr uint32_t kNoReportWanted = 8995;
inline constexpr uint32_t kCopyData = 0x004A;    // second parameter: the data identifier
inline constexpr uint32_t kReportIdentifier = 4660;
}  // namespace host_message

inline constexpr size_t kHostRecordHeaderSize = 16;
// A host's answer carries at most this much data; more is a broken host.
inline constexpr size_t kMaxHostReplyData = 256;
inline constexpr int kDefaultHostReplyTimeoutMs = 2000;

struct HostRecord {
  uint32_t message = 0;
  uint32_t first = 0;
  uint32_t second = 0;
  std::vector<uint8_t> data;
};

// The bytes of a record as they go over the channel.
std::vector<uint8_t> EncodeHostRecord(const HostRecord &record);

// The report's text and its data: the text, then zero bytes up to the text length
// plus 16.
std::string HostReportText();
std::vector<uint8_t> HostReportData();

class HostChannel {
 public:
  // Takes over the descriptor when it is a socket (and closes it when done); no
  // channel otherwise. A host that does not answer within reply_timeout_ms is dropped.
  static std::optional<HostChannel> Open(int descriptor, int reply_timeout_ms = kDefaultHostReplyTimeoutMs);

  HostChannel(HostChannel &&other) noexcept;
  HostChannel &operator=(HostChannel &&other) noexcept;
  HostChannel(const HostChannel &) = delete;
  HostChannel &operator=(const HostChannel &) = delete;
  ~HostChannel();

  // At start: a host whose title starts with "Vexor for Windows" is asked (message
  // 10019) whether it wants the report; answering 8995 means no. A host that is gone,
  // silent or broken is dropped.
  void Greet();
  // At the end: the report, when the host is still there and wants it.
  void SendReport();

  bool connected() const { return descriptor_ >= 0; }

 private:
  HostChannel(int descriptor, int reply_timeout_ms) : descriptor_(descriptor), timeout_ms_(reply_timeout_ms) {}
  bool Send(const HostRecord &record);
  std::optional<HostRecord> Request(const HostRecord &record);
  std::optional<HostRecord> ReadReply();
  void Drop();

  int descriptor_ = -1;
  int timeout_ms_ = kDefaultHostReplyTimeoutMs;
};

}  // namespace orv::player
