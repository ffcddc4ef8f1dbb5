// Frames through the graphics writer: numbered stills, AVI (with the input's sound) and
// FLIC. The AVI writer keeps its file under a temporary name of its own until it is
// complete; FLIC is written under a temporary name with the output's extension and
// renamed at the end; stills already written are removed when the conversion fails.
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "common/messages.h"
#include "common/progress.h"
#include "common/sound_input.h"
#include "orvconv/convert.h"
#include "orvutil.h"
#include "orvutil/output/ogfile_state.h"

namespace orvconv {
namespace {

// The input's sound, kept the writer's lead ahead of the frames.
class SoundFeed {
 public:
  explicit SoundFeed(const Settings &s) {
    frontend::SoundRequest request = frontend::ParseSoundSwitches(s.sound_switches);
    frontend::FollowFrameRange(request, s.in.first, s.in.count);
    sound_ = frontend::OpenSound(s.input, request, nullptr);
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
  auto input = OpenPictures(s, indexed ? frontend::Colour::kIndexed : frontend::Colour::kTrueColour, error);
  if (!input) return Fail(error);

  const bool movie = kind != OutputKind::kStills;
  const char *extension = HasExtension(s.output.c_str());
  // A FLIC is built under a name of its own with the same extension, so the writer
  // picks the same output, and an existing file is replaced only by a finished one.
  // The AVI writer does that itself.
  const bool renamed_here = kind == OutputKind::kFlic;
  const std::string target = renamed_here ? s.output + ".tmp" + (extension ? extension : "") : s.output;
  orv::output::OutputChoices choices;
  choices.avi_codec = s.avi_codec;
  if (s.quality) choices.avi_quality = choices.jpeg_quality = s.quality;
  const uint32_t flags = movie || s.overwrite ? OGFILE_OVERWRITE : 0;
  using frontend::LastError;
  LastError().clear();
  OGFile *out = orv::output::CreateOutput(target.c_str(), input->frame_count(),
                                          static_cast<uint32_t>(input->file().output_rate_numerator),
                                          static_cast<uint32_t>(input->file().output_rate_denominator),
                                          input->width(), input->height(), input->pitch(), frontend::KeepMessages, flags,
                                          indexed ? 1 : 0, choices);
  if (!out) {
    if (frontend::OverwriteDeclined()) return Fail(s.output + ": exists, not replaced");
    return Fail(s.output + ": " + (LastError().empty() ? "cannot be written" : LastError()));
  }
  std::optional<SoundFeed> sound;
  if (kind == OutputKind::kAvi && input->file().has_sound) sound.emplace(s);

  const std::string directory = DirectoryOf(s.output);
  std::vector<std::string> stills;
  std::string failure;
  {
    frontend::Progress progress("orvconv", s.output, "Converting");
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
  // An AVI that failed is dropped with its temporary file, never committed.
  if (!failure.empty() && kind == OutputKind::kAvi) orv::output::StateOf(out)->avi.reset();
  const uint32_t bytes = OGFileClose(out);
  if (movie && failure.empty() && (bytes == 0 || (renamed_here && std::rename(target.c_str(), s.output.c_str()) != 0)))
    failure = s.output + ": cannot be written";
  if (!failure.empty()) {
    if (renamed_here) std::remove(target.c_str());
    for (const std::string &name : stills) std::remove(name.c_str());
    return Fail(failure + (stills.empty() ? "" : "; the pictures written were removed"));
  }
  std::printf("%s: %u frames of %ux%u, %u bytes\n", summary.c_str(), frames, input->width(), input->height(), bytes);
  return 0;
}

}  // namespace orvconv
