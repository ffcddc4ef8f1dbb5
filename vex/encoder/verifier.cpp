// The movie is opened through a descriptor, so that names of any length work.
#include "vex/encoder/verifier.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>

#include "vexor.h"

namespace vexenc {
namespace {

// Plays a finished movie back through the decoder and compares a digest of each record's picture
// and palette with the expected list. The expected values must come from PictureDigest too, over
// the same pixel layout and palette form.
constexpr uint64_t kFnvOffset = 0xCBF29CE484222325ull;
constexpr uint64_t kFnvPrime = 0x100000001B3ull;

// FNV-1a over 8 bytes at a time: a digest, not a defence against crafted input.
uint64_t Mix(uint64_t h, std::span<const uint8_t> bytes) {
  size_t i = 0;
  // Words are taken in the machine's byte order, so digests compare only between machines of the
  // same order. 20 bytes make two word steps and four byte steps.
  for (; i + 8 <= bytes.size(); i += 8) {
    uint64_t word;
    std::memcpy(&word, bytes.data() + i, 8);
    h = (h ^ word) * kFnvPrime;
  }
  for (; i < bytes.size(); ++i) h = (h ^ bytes[i]) * kFnvPrime;
  return h;
}

struct VexCloser {
  void operator()(Vex *v) const { VexClose(v); }
};

struct FdCloser {
  int fd;
  ~FdCloser() {
    if (fd >= 0) close(fd);
  }
};

}  // namespace

uint64_t PictureDigest(std::span<const uint8_t> pixels, const Palette &shown) {
  return Mix(Mix(kFnvOffset, pixels), shown);
}

bool VerifyMovie(const std::string &path, uint32_t width, uint32_t height, std::span<const uint64_t> expected,
                 std::string &error) {
  // Declared before the decoder, so the descriptor is closed after VexClose has run.
  FdCloser file{open(path.c_str(), O_RDONLY | O_CLOEXEC)};
  if (file.fd < 0) {
    error = "verification failed: cannot read " + path + ": " + std::strerror(errno);
    return false;
  }
  // With the file-handle flag the name argument carries the descriptor's number, not a pointer to
  // text.
  std::unique_ptr<Vex, VexCloser> vex(VexOpen(reinterpret_cast<const char *>(static_cast<intptr_t>(file.fd)),
                                              VEX_OPEN_FILE_HANDLE | VEX_OPEN_NEVER_SKIP | VEX_OPEN_NORMAL_LINES, -1));
  if (!vex) {
    error = "verification failed: the decoder refuses " + path;
    return false;
  }
  if (vex->Header.Width != width || vex->Header.Height != height) {
    error = "verification failed: " + path + " reads as " + std::to_string(vex->Header.Width) + "x" +
            std::to_string(vex->Header.Height);
    return false;
  }
  // One canvas serves every record and is not cleared between them, so pixels a record leaves
  // alone still count in its digest.
  std::vector<uint8_t> canvas(static_cast<size_t>(width) * height, 0);
  if (!VexToBuffer(vex.get(), 0, 0, static_cast<int32_t>(width), height, canvas.data(), 0)) {
    error = "verification failed: the decoder takes no " + std::to_string(width) + "x" + std::to_string(height) +
            " target";
    return false;
  }
  for (size_t i = 0; i < expected.size(); ++i) {
    VexDecodeFrame(vex.get());
    Palette shown{};
    std::memcpy(shown.data(), vex->Palette, shown.size());
    // A read error fails the record even if the digest happens to match.
    if (vex->ReadError || PictureDigest(canvas, shown) != expected[i]) {
      error = "verification failed: record " + std::to_string(i) + " of " + path +
              " decodes differently from what was coded";
      return false;
    }
    VexAdvance(vex.get());
  }
  return true;
}

}  // namespace vexenc
