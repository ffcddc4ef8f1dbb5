// Frames through the graphics writer: numbered stills, AVI (with the input's sound) and
// FLIC. Movies are written under a temporary name with the output's extension and
// renamed at the end; stills already written are removed when the conversion fails.
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "orvconv/convert.h"
#include "orvconv/picture_input.h"
#include "orvconv/progress.h"
#include "orvutil.h"
#include "orvutil/output/ogfile_state.h"

namespace orvconv {
namespace {

// The input's sound, kept the writer's lead ahead of the frames.
class SoundFeed {
 public:
  explicit SoundFeed(const Settings &s) {
    std::vector<char> line(s.in.sound_switches.begin(), s.in.sound_switches.end());
    line.push_back('\0');
    uint32_t rate = 0, bits = 0, channels = 0, track = 0, raw_format = 0, raw_offset = 0;
    int32_t start = 0, end = 0;
    SFileCommandLine(line.data(), &rate, &bits, &channels, &start, &end, &track, &raw_format, &raw_offset);
    // A frame range takes the sound of those frames.
    if (start == 0 && end == 0 && (s.in.first || s.in.count)) {
      const uint32_t first = s.in.first ? s.in.first : 1;
      start = -static_cast<int32_t>(first);
      if (s.in.count) end = -static_cast<int32_t>(first + s.in.count - 1);
    }
    sound_ = SFileOpen(s.input.c_str(), rate, bits, channels, start, end, track, raw_format, raw_offset, nullptr);
  }
  ~SoundFeed() { SFileClose(sound_); }
  SoundFeed(const SoundFeed &) = delete;
  SoundFeed &operator=(const SoundFeed &) = delete;

  // Passes the writer the sound it asks for before the next frame.
  void Feed(OGFile *out) {
    if (!sound_) return;
    const uint32_t amount = OGFilePutSoundAmount(out, sound_->rate, sound_->bits, sound_->channels);
    if (amount == 0) return;
    buffer_.resize(amount);
    uint32_t got = 0;
    while (got < amount) {
      const uint32_t n = SFileGet(sound_, buffer_.data() + got, amount - got);
      if (n == 0) break;
      got += n;
    }
    if (got) OGFilePutSound(out, buffer_.data(), got);
  }

 private:
  SFile *sound_ = nullptr;
  std::vector<uint8_t> buffer_;
};

std::string DirectoryOf(const std::string &path) {
  const size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// The file the writer has just written: the latest name of its summary.
std::string LatestStill(const OGFile &out, const std::string &directory) {
  const std::string summary = out.summary;
  const size_t to = summary.rfind(" to ");
  return directory + (out.frames_written > 1 && to != std::string::npos ? summary.substr(to + 4) : summary);
}

}  // namespace

int ConvertPictures(const Settings &s, OutputKind kind) {
  const bool indexed = WantsIndexed(kind, s.output, s);
  std::string error;
  auto input = PictureInput::Open(s, indexed, error);
  if (!input) return Fail(error);

  const bool movie = kind != OutputKind::kStills;
  const char *extension = HasExtension(s.output.c_str());
  // A movie is built under a name of its own with the same extension, so the writer
  // picks the same output, and an existing file is replaced only by a finished one.
  const std::string target = movie ? s.output + ".tmp" + (extension ? extension : "") : s.output;
  orv::output::OutputChoices choices;
  choices.avi_codec = s.avi_codec;
  if (s.quality) choices.avi_quality = choices.jpeg_quality = s.quality;
  const uint32_t flags = movie || s.overwrite ? OGFILE_OVERWRITE : 0;
  LastError().clear();
  OGFile *out = orv::output::CreateOutput(target.c_str(), input->frame_count(),
                                          static_cast<uint32_t>(input->file().output_rate_numerator),
                                          static_cast<uint32_t>(input->file().output_rate_denominator),
                                          input->width(), input->height(), input->pitch(), KeepMessages, flags,
                                          indexed ? 1 : 0, choices);
  if (!out) {
    if (OverwriteDeclined()) return Fail(s.output + ": exists, not replaced");
    return Fail(s.output + ": " + (LastError().empty() ? "cannot be written" : LastError()));
  }
  std::optional<SoundFeed> sound;
  if (kind == OutputKind::kAvi && input->file().has_sound) sound.emplace(s);

  const std::string directory = DirectoryOf(s.output);
  std::vector<std::string> stills;
  std::string failure;
  {
    Progress progress(s.output);
    for (uint32_t i = 0; i < input->frame_count() && failure.empty(); ++i) {
      if (!progress.Frame(i, input->frame_count())) {
        failure = "cancelled";
        break;
      }
      if (!input->Next(error)) {
        failure = error;
        break;
      }
      if (sound) sound->Feed(out);
      OGFilePut(out, input->pixels(), input->palette());
      if (!movie) stills.push_back(LatestStill(*out, directory));
      if (out->write_error) failure = (movie ? s.output : stills.back()) + ": cannot be written";
    }
  }
  const uint32_t frames = out->frames_written;
  const std::string summary = movie ? s.output : std::string(out->summary);
  const uint32_t bytes = OGFileClose(out);
  if (movie && failure.empty() && (bytes == 0 || std::rename(target.c_str(), s.output.c_str()) != 0))
    failure = s.output + ": cannot be written";
  if (!failure.empty()) {
    if (movie) std::remove(target.c_str());
    for (const std::string &name : stills) std::remove(name.c_str());
    return Fail(failure + (stills.empty() ? "" : "; the pictures written were removed"));
  }
  std::printf("%s: %u frames of %ux%u, %u bytes\n", summary.c_str(), frames, input->width(), input->height(), bytes);
  return 0;
}

}  // namespace orvconv
