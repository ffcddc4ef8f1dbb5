// The movie file. Frame sizes and types are known only once the records are written,
// so the header and tables are written last, over the room left for them.
#include "vex/encoder/movie_writer.h"

#include <cerrno>
#include <cstring>
#include <memory>

#include "orvutil.h"
#include "vex/format/blocks.h"
#include "vex/format/file_layout.h"
#include "vex/encoder/replacing_output.h"

namespace vexenc {
namespace {

constexpr int32_t kFileBuffer = 1 << 16;

struct FileCloser {
  void operator()(ORVFile *f) const { ORVFileClose(f); }
};
using File = std::unique_ptr<ORVFile, FileCloser>;

void PutZeros(ORVFile *f, uint64_t count) {
  static constexpr std::array<uint8_t, 4096> kZeros{};
  while (count) {
    const auto n = static_cast<uint32_t>(std::min<uint64_t>(count, kZeros.size()));
    ORVFilePut(f, kZeros.data(), n);
    count -= n;
  }
}

void PutHeader(ORVFile *f, const MovieShape &shape, uint32_t tree_bytes,
               const std::array<uint32_t, vexor::kTreeCount> &storage,
               const std::array<uint32_t, kMaxTracks> &largest_chunk) {
  const auto &magic = shape.vxr4 ? vexor::kMagicVxr4 : vexor::kMagicVxr2;
  ORVFilePut(f, magic.data(), 4);
  ORVFilePut32(f, shape.width);
  ORVFilePut32(f, shape.height);
  ORVFilePut32(f, shape.frame_count);
  ORVFilePut32(f, static_cast<uint32_t>(shape.frame_rate));
  ORVFilePut32(f, shape.flags);
  for (uint32_t v : largest_chunk) ORVFilePut32(f, v);
  ORVFilePut32(f, tree_bytes);
  for (uint32_t v : storage) ORVFilePut32(f, v);
  for (uint32_t v : shape.track_info) ORVFilePut32(f, v);
  ORVFilePut32(f, 0);
}

// The reason of a failed write: the buffered file layer keeps only a flag, and the
// error number of the failed call is still set right after it.
std::string WriteFailure(const std::string &path) { return "cannot write " + path + ": " + std::strerror(errno); }

}  // namespace

bool WriteMovie(const std::string &path, const MovieShape &shape, std::span<const CodedFrame> records,
                FrameStore &video, const MarkerGuard &guard, TreeCoder &trees, uint64_t &bytes,
                std::string &error) {
  ReplacingOutput output;  // removes the temporary file on every early return
  if (!output.Begin(path, error)) return false;
  File file(ORVFileCreate(kFileBuffer, output.temp_name().c_str()));
  if (!file) {
    error = "cannot write " + path;
    return false;
  }
  ORVFile *f = file.get();
  const uint64_t count = records.size();
  const uint64_t tables = count * vexor::kTableBytesPerRecord;
  PutZeros(f, vexor::kHeaderBytes + tables);

  std::array<uint32_t, vexor::kTreeCount> storage{};
  const uint64_t tree_start = vexor::kHeaderBytes + tables;
  if (!trees.WriteTrees(f, storage, error)) return false;
  ORVFileByteAlign(f);
  const auto tree_bytes = static_cast<uint32_t>(ORVFileGetPos(f) - tree_start);

  std::vector<uint32_t> sizes(count);
  std::vector<uint8_t> types(count);
  std::array<uint32_t, kMaxTracks> largest_chunk{};
  uint64_t at = ORVFileGetPos(f);
  FrameOps ops;
  for (size_t i = 0; i < count; ++i) {
    const CodedFrame &r = records[i];
    uint8_t type = 0;
    if (!r.palette_chunk.empty()) {
      type |= vexor::kTypePalette;
      ORVFilePut(f, r.palette_chunk.data(), static_cast<uint32_t>(r.palette_chunk.size()));
    }
    for (int k = 0; k < kMaxTracks; ++k) {
      if (r.audio[k].empty()) continue;
      type = static_cast<uint8_t>(type | (2u << k));
      const auto length = static_cast<uint32_t>(r.audio[k].size() + 4);
      largest_chunk[k] = std::max(largest_chunk[k], length);
      ORVFilePut32(f, length);
      ORVFilePut(f, r.audio[k].data(), length - 4);
    }
    if (!video.Next(ops, error)) return false;
    guard.Rewrite(ops);
    trees.Code(ops, f);
    ORVFileByteAlign(f);
    // Records need not start on a 4-byte boundary of the file, but their lengths
    // are multiples of 4.
    PutZeros(f, (vexor::kRecordAlign - (ORVFileGetPos(f) - at) % vexor::kRecordAlign) % vexor::kRecordAlign);
    const uint64_t end = ORVFileGetPos(f);
    if (f->write_error) {
      error = WriteFailure(path);
      return false;
    }
    if (end < at || end - at > vexor::kFrameSizeMask) {
      error = "frame " + std::to_string(i) + " is too large";
      return false;
    }
    sizes[i] = static_cast<uint32_t>(end - at);
    types[i] = type;
    at = end;
  }
  bytes = at;
  if (at > 0xFFFFFFFFull - 16) {
    error = "the movie would pass 4 GB";
    return false;
  }

  ORVFileSetPos(f, 0);
  PutHeader(f, shape, tree_bytes, storage, largest_chunk);
  for (uint32_t s : sizes) ORVFilePut32(f, s);
  ORVFilePut(f, types.data(), static_cast<uint32_t>(types.size()));
  ORVFileFlush(f, 0);
  if (f->write_error) {
    error = WriteFailure(path);
    return false;
  }
  file.reset();
  return output.Commit(error);
}

}  // namespace vexenc
