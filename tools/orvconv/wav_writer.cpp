/*
 * Writes PCM sound to a WAV file whose length need not be known beforehand. Open puts down a
 * header with a data length of zero, Write appends and counts bytes, and Finish seeks back to fill
 * in the two length fields. Once a write has failed, failed_ makes Write and Finish write nothing
 * more and return false.
 */
#include "orvconv/wav_writer.h"

#include <array>

namespace orvconv {
namespace {

constexpr uint32_t kHeaderBytes = 44;
// The RIFF length counts 36 header bytes and a possible pad byte besides the data, and the sum
// must fit in 32 bits.
constexpr uint64_t kMaxDataBytes = 0xFFFFFFFFull - kHeaderBytes;

// Stores the lowest byte first whatever the host's order: 44100 (0xAC44) in 2 bytes becomes 44 AC.
void Put(uint8_t *at, uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) at[i] = static_cast<uint8_t>(value >> (8 * i));
}

std::array<uint8_t, kHeaderBytes> Header(uint32_t rate, uint32_t channels, uint32_t bits, uint32_t data) {
  std::array<uint8_t, kHeaderBytes> h{'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E', 'f', 'm', 't', ' '};
  Put(&h[4], kHeaderBytes - 8 + data, 4);
  Put(&h[16], 16, 4);
  Put(&h[20], 1, 2);  // PCM
  Put(&h[22], channels, 2);
  Put(&h[24], rate, 4);
  Put(&h[28], rate * channels * bits / 8, 4);
  Put(&h[32], channels * bits / 8, 2);
  Put(&h[34], bits, 2);
  h[36] = 'd', h[37] = 'a', h[38] = 't', h[39] = 'a';
  Put(&h[40], data, 4);
  return h;
}

}  // namespace

WavWriter::~WavWriter() {
  if (file_) std::fclose(file_);
}

bool WavWriter::Open(const std::string &path, uint32_t rate, uint32_t channels, uint32_t bits) {
  file_ = std::fopen(path.c_str(), "wb");
  if (!file_) return false;
  const auto header = Header(rate, channels, bits, 0);
  failed_ = std::fwrite(header.data(), 1, header.size(), file_) != header.size();
  return !failed_;
}

bool WavWriter::Write(std::span<const uint8_t> pcm) {
  if (!file_ || failed_) return false;
  if (data_bytes_ + pcm.size() > kMaxDataBytes) return !(failed_ = true);
  failed_ = std::fwrite(pcm.data(), 1, pcm.size(), file_) != pcm.size();
  data_bytes_ += pcm.size();
  return !failed_;
}

bool WavWriter::Finish() {
  if (!file_) return false;
  if (!failed_ && (data_bytes_ & 1)) failed_ = std::fputc(0, file_) == EOF;  // chunks are padded to even
  uint8_t lengths[4];
  // The pad byte counts in the RIFF length but not in the data length: 5 data bytes give 42 here
  // and 5 below.
  Put(lengths, static_cast<uint32_t>(kHeaderBytes - 8 + data_bytes_ + (data_bytes_ & 1)), 4);
  failed_ = failed_ || std::fseek(file_, 4, SEEK_SET) != 0 || std::fwrite(lengths, 1, 4, file_) != 4;
  Put(lengths, static_cast<uint32_t>(data_bytes_), 4);
  failed_ = failed_ || std::fseek(file_, 40, SEEK_SET) != 0 || std::fwrite(lengths, 1, 4, file_) != 4;
  // fclose stands first so that it runs even after a failure; it can also fail itself while
  // flushing.
  failed_ = std::fclose(file_) != 0 || failed_;
  file_ = nullptr;
  return !failed_;
}

}  // namespace orvconv
