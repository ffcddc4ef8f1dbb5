// Recognising an input: the kinds are tried in a fixed order, each on the name as
// given or, when the name has no extension, with the kind's own extension added.
#include "orvutil/input/gfile_detect.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <optional>
#include <utility>

#include "orvutil/input/gfile_texts.h"
#include "orvutil/input/program_movie.h"

namespace orv::gfile {
namespace {

// Names may be longer than the file records of the kit's own file layer hold.
bool Exists(const std::string &name) { return ::access(name.c_str(), R_OK) == 0; }

bool IsWave(const std::string &name) {
  std::FILE *file = std::fopen(name.c_str(), "rb");
  if (!file) return false;
  uint8_t head[12] = {};
  const bool whole = std::fread(head, 1, sizeof head, file) == sizeof head;
  std::fclose(file);
  // The four bytes between the two tags hold the RIFF size and are not checked. A file shorter
  // than 12 bytes is no wave.
  return whole && std::memcmp(head, "RIFF", 4) == 0 && std::memcmp(head + 8, "WAVE", 4) == 0;
}

// A movie inside a program file reads from a descriptor that outlives its reader.
class ProgramMovieSource final : public FrameSource {
 public:
  ProgramMovieSource(int descriptor, std::unique_ptr<FrameSource> inner)
      : descriptor_(descriptor), inner_(std::move(inner)) {}
  ~ProgramMovieSource() override {
    // The inner source reads through the descriptor, so it has to go before the descriptor is
    // closed. Left to itself, the member would be destroyed only after this body had run.
    inner_.reset();
    ::close(descriptor_);
  }
  bool Position(uint32_t first, const SkipReport &skipped) override { return inner_->Position(first, skipped); }
  bool Next(SourceFrame &frame, std::string &error) override { return inner_->Next(frame, error); }
  void Rewind() override { inner_->Rewind(); }
  bool Skip(uint32_t count) override { return inner_->Skip(count); }

 private:
  int descriptor_;
  std::unique_ptr<FrameSource> inner_;
};

// "file|offset": a movie at that byte of any file.
std::optional<std::pair<std::string, uint32_t>> SplitOffsetName(const std::string &name) {
  const size_t bar = name.rfind('|');
  // There must be a name before the bar and one to ten digits after it. Ten digits are enough for
  // 4294967295 and too few to overflow the 64-bit sum. "movie.bin|2048" splits into "movie.bin"
  // and 2048.
  if (bar == std::string::npos || bar == 0 || bar + 1 == name.size() || name.size() - bar > 11) return std::nullopt;
  uint64_t offset = 0;
  for (size_t i = bar + 1; i < name.size(); ++i) {
    if (name[i] < '0' || name[i] > '9') return std::nullopt;
    offset = offset * 10 + static_cast<uint64_t>(name[i] - '0');
  }
  if (offset > UINT32_MAX) return std::nullopt;
  return std::make_pair(name.substr(0, bar), static_cast<uint32_t>(offset));
}

std::unique_ptr<FrameSource> OpenMovieAt(const std::string &name, uint32_t offset, SourceFacts &facts) {
  const int descriptor = ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
  if (descriptor < 0) return nullptr;
  std::unique_ptr<FrameSource> inner;
  if (::lseek(descriptor, offset, SEEK_SET) >= 0) inner = OpenVexor(name, descriptor, facts);
  // The first attempt may have moved the file position before giving up, so the offset is set
  // again.
  if (!inner && ::lseek(descriptor, offset, SEEK_SET) >= 0) inner = OpenZelm(name, descriptor, facts);
  // Without a source nothing else would close the descriptor; on success ProgramMovieSource takes
  // it over.
  if (!inner) {
    ::close(descriptor);
    return nullptr;
  }
  return std::make_unique<ProgramMovieSource>(descriptor, std::move(inner));
}

std::unique_ptr<FrameSource> OpenProgram(const std::string &name, SourceFacts &facts) {
  const auto offset = input::FindProgramMovie(name);
  return offset ? OpenMovieAt(name, *offset, facts) : nullptr;
}

}  // namespace

Detection DetectInput(const std::string &name, bool quicktime_first) {
  Detection result;
  // A bar can also be part of an ordinary file name, so when no movie opens at the offset,
  // detection goes on with the whole name.
  if (const auto split = SplitOffsetName(name)) {
    result.opened.source = OpenMovieAt(split->first, split->second, result.opened.facts);
    if (result.opened.source) {
      // OpenMovieAt saw only the part before the bar; the facts keep the full name the caller
      // gave, offset included.
      result.opened.facts.name = name;
      return result;
    }
  }
  const bool has_extension = HasExtension(name.c_str()) != nullptr;
  // A name with an extension is used unchanged by each attempt, so a file that cannot be read ends
  // the search at once. A name without one may still match once an extension is added.
  if (has_extension && !Exists(name)) {
    result.failed = true;
    return result;
  }
  const auto with = [&](const char *extension) { return has_extension ? name : name + extension; };
  SourceFacts &facts = result.opened.facts;
  std::unique_ptr<FrameSource> &source = result.opened.source;

  // The header test limits this early attempt to wave files. Other sound files get their turn near
  // the end, after the picture and movie kinds.
  if (IsWave(with(".wav")) && (source = OpenSoundOnly(with(".wav"), facts))) return result;
  if ((source = OpenFlic(name, facts))) return result;
  if ((source = OpenVexor(with(".vxr"), -1, facts))) return result;
  if ((source = OpenZelm(with(".zlm"), -1, facts))) return result;
  if (Exists(name) && (source = OpenProgram(name, facts))) return result;

  bool skip_to_tif = false;
  if (quicktime_first) {
    const std::string movie = with(".mov");
    // When no .mov file belongs to a name without extension, the search jumps to .tif and leaves
    // out BMP, PCX, PNG, TGA and AVI. A movie file that exists but does not open lets the normal
    // order continue.
    if (!has_extension && !Exists(movie)) {
      skip_to_tif = true;
    } else if ((source = OpenQuickTime(movie, facts))) {
      return result;
    }
  }
  if (!skip_to_tif) {
    if ((source = OpenStill(with(".bmp"), GFILE_TYPE_BMP, facts))) return result;
    if ((source = OpenStill(with(".pcx"), GFILE_TYPE_PCX, facts))) return result;
    if ((source = OpenStill(with(".png"), GFILE_TYPE_PNG, facts))) return result;
    if ((source = OpenStill(with(".tga"), GFILE_TYPE_TGA, facts))) return result;
    bool undecodable = false;
    if ((source = OpenAvi(with(".avi"), facts, undecodable))) return result;
    // Stopping here keeps later kinds, raw data among them, from claiming an AVI whose video has
    // no decoder.
    if (undecodable) {
      result.failed = true;
      return result;
    }
    if ((source = OpenQuickTime(with(".mov"), facts))) return result;
  }
  if ((source = OpenStill(with(".tif"), GFILE_TYPE_TIF, facts))) return result;
  if ((source = OpenStill(with(".gif"), GFILE_TYPE_GIF, facts))) return result;
  if ((source = OpenStill(with(".jpg"), GFILE_TYPE_JPEG, facts))) return result;
  if (Exists(name) && (source = OpenSoundOnly(name, facts))) return result;
  // Raw data comes last, so it is offered only what the attempts made above have declined.
  if ((source = OpenRaw(with(".raw"), facts))) return result;
  result.failed = true;
  return result;
}

}  // namespace orv::gfile
