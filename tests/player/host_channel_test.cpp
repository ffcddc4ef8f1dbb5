/*
 * Checks what a HostChannel says to the program at the other end of its socket, and when it gives
 * up on it. A fake host queues its replies in a socket pair first, then the channel greets and
 * reports, and the bytes it sent are parsed back into records. Replies are matched to questions by
 * order alone: the first answers the title request, the second the question that follows a
 * recognised title. The last test takes the same exchange through StartPlayer and FinishPlayer,
 * with the descriptor named in a switch.
 */
#include "player/host_channel.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <string>
#include <utility>
#include <vector>

#include "player/entry.h"
#include "player/fake_files.h"
#include "player/player_texts.h"

namespace orv::player {
namespace {

// The host's end of a socket pair. Its answers are written before the player asks,
// so the whole exchange runs on one thread.
class FakeHost {
 public:
  FakeHost() {
    int ends[2];
    EXPECT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, ends), 0);
    host_ = ends[0];
    player_ = ends[1];
  }
  // An end set to -1 has been closed or handed over; closing its old number again could hit a
  // descriptor opened since.
  ~FakeHost() {
    if (host_ >= 0) ::close(host_);
    if (player_ >= 0) ::close(player_);
  }

  // The player's end, handed over to the channel.
  int TakePlayerEnd() { return std::exchange(player_, -1); }

  // The result travels in the record's first field and the data follows the header, so a title
  // reply has result 0 and the title as data.
  void Answer(uint32_t result, const std::string &data = {}) {
    WriteRaw(EncodeHostRecord({host_message::kReply, result, 0, std::vector<uint8_t>(data.begin(), data.end())}));
  }
  // Nobody reads while this runs, so the bytes must fit in the socket's buffer or the write would
  // block.
  void WriteRaw(const std::vector<uint8_t> &bytes) {
    ASSERT_EQ(::write(host_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }
  void Close() {
    ::close(host_);
    host_ = -1;
  }

  // Everything the player sent, as records; the player's end must be closed.
  std::vector<HostRecord> Received() {
    std::vector<uint8_t> bytes;
    std::array<uint8_t, 512> chunk{};
    // Read gives 0 only after the player's end is closed; with a live channel this loop would wait
    // for good.
    ssize_t got;
    while ((got = ::read(host_, chunk.data(), chunk.size())) > 0) bytes.insert(bytes.end(), chunk.begin(), chunk.begin() + got);
    std::vector<HostRecord> records;
    size_t at = 0;
    // Header words are little-endian and counted from the current record, so all four must be read
    // before the position moves on. Bytes 4A 00 00 00 give 0x4A.
    const auto word = [&](size_t i) {
      uint32_t v = 0;
      for (size_t b = 0; b < 4; ++b) v |= static_cast<uint32_t>(bytes[at + i * 4 + b]) << (8 * b);
      return v;
    };
    while (at + kHostRecordHeaderSize <= bytes.size()) {
      HostRecord r{word(0), word(1), word(2), {}};
      const uint32_t length = word(3);
      at += kHostRecordHeaderSize;
      EXPECT_LE(at + length, bytes.size());
      r.data.assign(bytes.begin() + at, bytes.begin() + at + length);
      at += length;
      records.push_back(std::move(r));
    }
    // Leftover bytes too few for a header end the loop and are caught here.
    EXPECT_EQ(at, bytes.size());
    return records;
  }

 private:
  int host_ = -1;
  int player_ = -1;
};

constexpr uint32_t kTitle = host_message::kGetTitle;
constexpr uint32_t kAsk = 10019;
constexpr uint32_t kCopyData = 0x4A;

std::vector<uint32_t> Messages(const std::vector<HostRecord> &records) {
  std::vector<uint32_t> messages;
  for (const auto &r : records) messages.push_back(r.message);
  return messages;
}

// The title is recognised by its beginning, so the longer text and the final zero do no harm. The
// answer 8995 is a refusal, which leaves the channel unconnected and SendReport without effect.
TEST(HostChannel, VexorHostThatDeclinesGetsNoReport) {
  FakeHost host;
  host.Answer(0, std::string("Vexor for Windows - Movie Maker") + '\0');
  host.Answer(8995);
  auto channel = HostChannel::Open(host.TakePlayerEnd());
  ASSERT_TRUE(channel);
  channel->Greet();
  EXPECT_FALSE(channel->connected());
  channel->SendReport();
  // Destroying the channel closes the player's end, which Received needs in order to finish.
  channel.reset();
  const auto records = host.Received();
  EXPECT_EQ(Messages(records), (std::vector<uint32_t>{kTitle, kAsk}));
  EXPECT_EQ(records[1].first, 0u);
  EXPECT_EQ(records[1].second, 0u);
}

TEST(HostChannel, VexorHostThatAcceptsGetsTheReport) {
  FakeHost host;
  host.Answer(0, "Vexor for Windows");
  host.Answer(1);
  auto channel = HostChannel::Open(host.TakePlayerEnd());
  ASSERT_TRUE(channel);
  channel->Greet();
  EXPECT_TRUE(channel->connected());
  channel->SendReport();
  channel.reset();
  const auto records = host.Received();
  ASSERT_EQ(Messages(records), (std::vector<uint32_t>{kTitle, kAsk, kCopyData}));
  const HostRecord &report = records[2];
  EXPECT_EQ(report.second, 4660u);
  const std::string text = std::string("VexPlay - V4.0i  ") + std::string(kProgramNotice);
  // The report is the text followed by 16 zero bytes. The size is asserted first so that the
  // ranges below stay inside the data.
  ASSERT_EQ(report.data.size(), text.size() + 16);
  EXPECT_EQ(std::string(report.data.begin(), report.data.begin() + text.size()), text);
  EXPECT_TRUE(std::all_of(report.data.begin() + text.size(), report.data.end(), [](uint8_t b) { return b == 0; }));
}

// These 14 characters fall short of the 17 in "Vexor for Windows". Only one reply is queued
// because no second question is due.
TEST(HostChannel, OtherHostIsNotAskedButGetsTheReport) {
  FakeHost host;
  host.Answer(0, "Vexor for Wind");  // too short to be the title
  auto channel = HostChannel::Open(host.TakePlayerEnd());
  channel->Greet();
  channel->SendReport();
  channel.reset();
  EXPECT_EQ(Messages(host.Received()), (std::vector<uint32_t>{kTitle, kCopyData}));
}

// A host that is gone, silent or speaks nonsense is dropped: no hang, no crash, no
// report, and never more read than a reply may hold.
TEST(HostChannel, BrokenHostsAreDropped) {
  struct Broken {
    const char *what;
    std::vector<uint8_t> bytes;
    bool close;
  };
  const std::vector<Broken> cases = {
      {"closed", {}, true},
      {"silent", {}, false},
      {"half a header", {0, 0, 0}, true},
      {"huge reply", EncodeHostRecord({host_message::kReply, 0, 0, {}}), false},
      {"not a reply", EncodeHostRecord({kAsk, 0, 0, {}}), false},
      {"short data", {}, true},
  };
  for (auto c : cases) {
    SCOPED_TRACE(c.what);
    FakeHost host;
    // The length word becomes 0x007F7F7F, about 8 million bytes, with no data behind it.
    if (std::string(c.what) == "huge reply") c.bytes[12] = c.bytes[13] = c.bytes[14] = 0x7F;  // length word
    if (std::string(c.what) == "short data") {
      // The header promises 10 bytes of data, but only 6 arrive before the host closes.
      c.bytes = EncodeHostRecord({host_message::kReply, 0, 0, std::vector<uint8_t>(10, 'V')});
      c.bytes.resize(c.bytes.size() - 4);
    }
    host.WriteRaw(c.bytes);
    if (c.close) host.Close();
    // Opening succeeds even when the host has already hung up; the failure shows in Greet.
    auto channel = HostChannel::Open(host.TakePlayerEnd(), 0);
    ASSERT_TRUE(channel);
    channel->Greet();
    EXPECT_FALSE(channel->connected());
    channel->SendReport();  // nothing to send to, nothing raised
  }
}

TEST(HostChannel, HostGoneBeforeTheReportIsNoSignal) {
  FakeHost host;
  host.Answer(0, "Other");
  auto channel = HostChannel::Open(host.TakePlayerEnd());
  channel->Greet();
  ASSERT_TRUE(channel->connected());
  host.Close();
  channel->SendReport();  // a broken pipe here must not end the program
  EXPECT_FALSE(channel->connected());
}

TEST(HostChannel, OnlySocketsAreHosts) {
  EXPECT_FALSE(HostChannel::Open(-1));
  int pipe_ends[2];
  ASSERT_EQ(::pipe(pipe_ends), 0);
  // A refused descriptor still belongs to the caller, so the test closes both pipe ends itself.
  EXPECT_FALSE(HostChannel::Open(pipe_ends[0]));
  ::close(pipe_ends[0]);
  ::close(pipe_ends[1]);
  EXPECT_FALSE(HostChannel::Open(1 << 20));  // not open at all
}

TEST(HostChannel, StartAndFinishTalkToTheHostNamedOnTheCommandLine) {
  FakeHost host;
  host.Answer(0, "Vexor for Windows");
  // Unlike 8995, an answer of 0 lets the report go out.
  host.Answer(0);
  const std::string host_switch = "/#" + std::to_string(host.TakePlayerEnd());
  const std::array<const char *, 2> arguments = {"movie", host_switch.c_str()};
  EntryResult entry = StartPlayer(arguments, "", "", test::FakeEnvironment(), 0);
  ASSERT_TRUE(entry.parsed.ok);
  ASSERT_EQ(entry.parsed.movies.size(), 1u);
  EXPECT_EQ(entry.parsed.movies[0].path, "movie.Vxr");
  ASSERT_TRUE(entry.host);
  // Finishing sends the report and drops the channel, so Received can read to the end without a
  // reset here.
  FinishPlayer(entry);
  EXPECT_FALSE(entry.host);
  EXPECT_EQ(Messages(host.Received()), (std::vector<uint32_t>{kTitle, kAsk, kCopyData}));
}

}  // namespace
}  // namespace orv::player
