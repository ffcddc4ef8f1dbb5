/*
 * Opens an AVI file by walking its RIFF structure and then serves chunk data from it. Open runs
 * the steps in a fixed order: ParseTopLevel collects the streams, movie ranges and idx1 position,
 * BuildIndexes turns these into chunk lists, and SetChunkLimits sets the size that ReadChunk
 * enforces. Header lists are loaded into memory before parsing, while movie data stays in the file
 * until a chunk is asked for. A stream's place in streams_ is its number in chunk ids, so the
 * order of parsing matters.
 */
#include "orvutil/formats/avi/avi_reader.h"

#include <algorithm>
#include <array>
#include <cstdio>

#include "orvutil/formats/avi/avi_format.h"

namespace orv::avi {

namespace {

int HexDigit(uint8_t c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The caller must supply at least kStreamHeaderBytes bytes. The format member stays empty, as it
// comes from a different chunk.
StreamInfo ParseStreamHeader(const uint8_t *p) {
  StreamInfo s{};
  s.type = LoadLe32(p);
  s.handler = LoadLe32(p + 4);
  s.flags = LoadLe32(p + 8);
  s.priority = LoadLe16(p + 12);
  s.language = LoadLe16(p + 14);
  s.initial_frames = LoadLe32(p + 16);
  s.scale = LoadLe32(p + 20);
  s.rate = LoadLe32(p + 24);
  s.start = LoadLe32(p + 28);
  s.length = LoadLe32(p + 32);
  s.suggested_buffer = LoadLe32(p + 36);
  s.quality = LoadLe32(p + 40);
  s.sample_size = LoadLe32(p + 44);
  s.frame = {static_cast<int16_t>(LoadLe16(p + 48)), static_cast<int16_t>(LoadLe16(p + 50)),
             static_cast<int16_t>(LoadLe16(p + 52)), static_cast<int16_t>(LoadLe16(p + 54))};
  return s;
}

}  // namespace

// The hex form takes 10 characters and a NUL, which fits the 12-byte buffer. 0x47504A4D prints as
// "MJPG", while 1 prints as "0x00000001".
void FourCCText(uint32_t code, char (&text)[12]) {
  bool printable = true;
  for (int i = 0; i < 4; ++i) {
    const uint8_t c = static_cast<uint8_t>(code >> (8 * i));
    printable = printable && c >= 32 && c < 127;
  }
  if (printable) {
    for (int i = 0; i < 4; ++i) text[i] = static_cast<char>(code >> (8 * i));
    text[4] = 0;
  } else {
    std::snprintf(text, sizeof text, "0x%08X", code);
  }
}

// The first character sits in the low byte and is the high digit, so "1Awb" gives 1 * 16 + 10 =
// 26.
int StreamOfChunk(uint32_t chunk_id) {
  const int high = HexDigit(static_cast<uint8_t>(chunk_id));
  const int low = HexDigit(static_cast<uint8_t>(chunk_id >> 8));
  return high < 0 || low < 0 ? -1 : high * 16 + low;
}

std::unique_ptr<AviReader> AviReader::Open(const char *name, std::string &error) {
  // Set in advance so that the failing returns below carry a message; success clears it.
  error = kErrorReading;
  auto file = formats::InputFile::Open(name);
  if (!file) return nullptr;
  auto reader = std::make_unique<AviReader>(std::move(file));
  if (!reader->ParseTopLevel()) return nullptr;
  reader->BuildIndexes();
  reader->SetChunkLimits();
  error.clear();
  return reader;
}

int AviReader::FindStream(uint32_t type, uint32_t nth) const {
  for (uint32_t i = 0; i < streams_.size(); ++i) {
    // The && lets nth count down only on streams of the wanted type. With streams vids, auds,
    // auds, asking for auds with nth 1 gives 2.
    if (streams_[i].info.type == type && nth-- == 0) return static_cast<int>(i);
  }
  return -1;
}

uint64_t AviReader::pixel_limit() const {
  // A 1000-byte file allows 64000 pixels; a 50-byte file would allow 3200 and gets the floor of
  // 4096.
  return std::max(kMinPixelLimit, file_->size() * kMaxPixelsPerFileByte);
}

// The file is a chain of RIFF forms: "AVI " first, then "AVIX" extensions. A last form
// cut short (a recording that stopped) is read as far as the file goes.
bool AviReader::ParseTopLevel() {
  const uint64_t file_end = file_->size();
  uint64_t at = 0;
  bool have_headers = false;
  while (at + 12 <= file_end) {
    uint8_t head[12];
    if (!file_->ReadAt(at, head, sizeof head)) break;
    if (LoadLe32(head) != kRiff) break;
    const uint32_t form = LoadLe32(head + 8);
    // A form of the wrong type for its place ends the chain without an error, and what earlier
    // forms gave is kept.
    if ((at == 0) != (form == kFormAvi) || (at != 0 && form != kFormAviExtension)) break;
    const uint64_t form_end = std::min<uint64_t>(at + 8 + LoadLe32(head + 4), file_end);
    uint64_t child = at + 12;
    while (child + 8 <= form_end) {
      // Zeroed because the last child of a form may have fewer than 12 bytes to read.
      uint8_t ch[12] = {};
      if (!file_->ReadAt(child, ch, std::min<uint64_t>(12, form_end - child))) return false;
      const uint32_t id = LoadLe32(ch);
      const uint32_t size = LoadLe32(ch + 4);
      const uint64_t data = child + 8;
      // Clamped so that a movie list cut short still gives a usable range. The header list and
      // idx1 are held to the unclamped size and must be complete.
      const uint64_t end = std::min<uint64_t>(data + size, form_end);
      if (id == kList && size >= 4) {
        const uint32_t list = LoadLe32(ch + 8);
        if (list == kListHeaders && at == 0 && !have_headers) {
          if (data + size > form_end || size > kMaxHeaderListBytes) return false;
          if (!ParseHeaderList(data + 4, end)) return false;
          have_headers = true;
        } else if (list == kListMovie) {
          movies_.push_back({data + 4, end});
        }
      } else if (id == kLegacyIndex && at == 0 && data + size <= form_end) {
        legacy_index_offset_ = data;
        legacy_index_size_ = size;
      }
      child = data + size + (size & 1);
    }
    // The headers are accepted from the first form only, so going on to the extensions could not
    // supply them.
    if (at == 0 && !have_headers) return false;
    at = form_end + ((form_end - at) & 1);
  }
  return have_headers && !streams_.empty();
}

// begin lies after the list code. The main header is required, and a child that overruns the list
// fails the whole open.
bool AviReader::ParseHeaderList(uint64_t begin, uint64_t end) {
  std::vector<uint8_t> list(end - begin);
  if (!file_->ReadAt(begin, list.data(), list.size())) return false;
  bool have_main = false;
  size_t at = 0;
  while (at + 8 <= list.size()) {
    const uint32_t id = LoadLe32(&list[at]);
    const uint32_t size = LoadLe32(&list[at + 4]);
    if (size > list.size() - at - 8) return false;
    const uint8_t *data = &list[at + 8];
    if (id == kMainHeader && size >= kMainHeaderBytes) {
      main_ = {LoadLe32(data),      LoadLe32(data + 4),  LoadLe32(data + 8),  LoadLe32(data + 12), LoadLe32(data + 16),
               LoadLe32(data + 20), LoadLe32(data + 24), LoadLe32(data + 28), LoadLe32(data + 32), LoadLe32(data + 36)};
      have_main = true;
    } else if (id == kList && size >= 4 && LoadLe32(data) == kListStream) {
      if (streams_.size() >= kMaxStreams) return false;
      // Skips the 8-byte chunk header and the 4-byte "strl" code. The offsets passed on are file
      // positions, which the index offset stored there relies on.
      if (!ParseStreamList(begin + at + 12, begin + at + 8 + size)) return false;
    }
    at += 8 + size + (size & 1);
  }
  return have_main;
}

bool AviReader::ParseStreamList(uint64_t begin, uint64_t end) {
  std::vector<uint8_t> list(end - begin);
  if (!file_->ReadAt(begin, list.data(), list.size())) return false;
  Stream stream;
  bool have_header = false;
  size_t at = 0;
  while (at + 8 <= list.size()) {
    const uint32_t id = LoadLe32(&list[at]);
    const uint32_t size = LoadLe32(&list[at + 4]);
    if (size > list.size() - at - 8) return false;
    const uint8_t *data = &list[at + 8];
    if (id == kStreamHeader && size >= kStreamHeaderBytes) {
      // The format record may come before the header. ParseStreamHeader returns a fresh record
      // with an empty format, so one already read is set aside and put back.
      std::vector<uint8_t> keep_format = std::move(stream.info.format);
      stream.info = ParseStreamHeader(data);
      stream.info.format = std::move(keep_format);
      have_header = true;
    } else if (id == kStreamFormat) {
      stream.info.format.assign(data, data + size);
    } else if (id == kStreamIndex && size >= kIndexHeaderBytes) {
      // Only the position is kept here; LoadOpenDmlIndex reads the index later, once the movie
      // ranges that AddChunk checks against are known.
      stream.super_index_offset = begin + at + 8;
      stream.super_index_size = size;
    }
    at += 8 + size + (size & 1);
  }
  // Failing here, instead of skipping the list, keeps later streams from moving down to a number
  // their chunks do not use.
  if (!have_header) return false;
  streams_.push_back(std::move(stream));
  return true;
}

// Both stream and index must be in range, as neither is checked. When the read fails, out has
// already been resized.
bool AviReader::ReadChunk(uint32_t stream, uint32_t index, std::vector<uint8_t> &out) {
  const ChunkEntry &entry = streams_[stream].chunks[index];
  if (entry.size > streams_[stream].chunk_limit) return false;
  out.resize(entry.size + kChunkPadding);
  // Needed when out is reused: resize zeroes only the elements it adds, so old data could remain
  // in the padding.
  std::fill(out.end() - kChunkPadding, out.end(), 0);
  return file_->ReadAt(entry.offset, out.data(), entry.size);
}

}  // namespace orv::avi
