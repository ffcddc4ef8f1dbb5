// zelmmix: rewrites a compressed-video movie with sound tracks added, replaced or
// removed, through the encoder library's ZelmMix.
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "common/program.h"
#include "common/progress.h"
#include "common/sound_input.h"
#include "orvutil.h"
#include "zelm/encoder/messages.h"
#include "zelm/format/messages.h"
#include "zelmmake.h"
#include "zelmmix/command_line.h"
#include "zelmmix/track_ids.h"

namespace {

constexpr int32_t kKindError = 2;  // the mixer's kind of an error report

int Fail(const std::string &message, int code = 1) { return frontend::Fail("zelmmix", message, code); }

std::string FirstLine(const std::string &text) { return text.substr(0, text.find('\n')); }

// What the mixer reports, and the user's cancel through the progress line. The
// progress callback has no context argument, so the session is reached through one
// pointer while the mix runs.
class Session {
 public:
  explicit Session(const std::string &output) : progress_("zelmmix", output, "Mixing") { current_ = this; }
  ~Session() { current_ = nullptr; }
  Session(const Session &) = delete;
  Session &operator=(const Session &) = delete;
  static int32_t Progress(int32_t kind, ZelmMixProgress *record, const char *message) {
    return current_ ? current_->Report(kind, *record, message ? message : "") : 0;
  }
  bool cancelled() const { return cancelled_; }
  const std::vector<std::string> &errors() const { return errors_; }

 private:
  int32_t Report(int32_t kind, const ZelmMixProgress &record, const std::string &message) {
    if (kind == kKindError) {
      errors_.push_back(message);
      return 0;
    }
    cancelled_ = cancelled_ || !progress_.Frame(record.frame, record.frames);
    return cancelled_ ? 1 : 0;
  }

  static inline Session *current_ = nullptr;
  frontend::Progress progress_;
  bool cancelled_ = false;
  std::vector<std::string> errors_;
};

// The file a mixer message is about, in front of its first line.
std::string Explain(const std::string &message, const zelmmix::Settings &s) {
  const std::string line = FirstLine(message);
  if (message == zelm::encoder::kMsgMixNoInput || message == zelm::kMsgMixNotZelm) return s.input + ": " + line;
  if (message == zelm::encoder::kMsgMixNoTempFile) return s.output + ".tmp: " + line;
  return line;
}

}  // namespace

int main(int argc, char **argv) {
  zelmmix::Settings settings;
  std::string error;
  switch (zelmmix::ParseCommandLine(argc, argv, settings, error)) {
    case zelmmix::Parsed::kHelp: std::fputs(zelmmix::UsageText().c_str(), stdout); return 0;
    case zelmmix::Parsed::kVersion: std::fputs(zelmmix::VersionText().c_str(), stdout); return 0;
    case zelmmix::Parsed::kError: return Fail(error + "\nTry 'zelmmix --help' for more information.", 2);
    case zelmmix::Parsed::kRun: break;
  }
  frontend::WriteFilesSafely();

  frontend::SoundRequest request;
  const bool has_sound = !settings.added.empty() || !settings.replaced.empty();
  if (has_sound && !frontend::ParseSoundSwitches(settings.sound_switches, request))
    return Fail("sound switches \"" + settings.sound_switches + "\" hold something the sound reader does not take");
  std::vector<std::unique_ptr<frontend::SoundSource>> sources;
  std::vector<ZelmTrackDesc> descriptors;
  std::vector<uint32_t> named;  // ids the command line names
  auto open_sound = [&](const std::string &name) -> frontend::SoundSource * {
    auto source = frontend::SoundSource::Open(name, request, error);
    if (!source) return nullptr;
    sources.push_back(std::move(source));
    return sources.back().get();
  };
  for (const auto &r : settings.replaced) {
    auto *source = open_sound(r.sound);
    if (!source) return Fail(error);
    descriptors.push_back(source->Descriptor(r.id, settings.level));
    named.push_back(r.id);
  }
  for (uint32_t id : settings.removed) {
    descriptors.push_back({id, 0, 16, 1, 0, nullptr, nullptr});
    named.push_back(id);
  }
  // New tracks take ids neither the movie nor the command line uses: a descriptor with
  // the id of a movie track would replace that track instead.
  const std::vector<uint32_t> in_movie = zelmmix::MovieTrackIds(settings.input, settings.offset);
  for (const auto &name : settings.added) {
    auto *source = open_sound(name);
    if (!source) return Fail(error);
    const uint32_t id = zelmmix::FreeTrackId(in_movie, named);
    descriptors.push_back(source->Descriptor(id, settings.level));
    named.push_back(id);
  }
  // With no track to change (only a new rate, say) the mixer still needs a descriptor:
  // one with a free id and no sound changes nothing.
  if (descriptors.empty()) descriptors.push_back({zelmmix::FreeTrackId(in_movie, named), 0, 16, 1, 0, nullptr, nullptr});

  Session session(settings.output);
  const uint32_t size = ZelmMix(settings.input.c_str(), settings.output.c_str(), settings.offset, settings.rate_num,
                                settings.rate_den, settings.delay, static_cast<uint32_t>(descriptors.size()),
                                descriptors.data(), &Session::Progress);
  if (session.cancelled()) return Fail("cancelled; " + settings.output + " was not written");
  if (!session.errors().empty()) return Fail(Explain(session.errors().front(), settings));
  if (size == 0) return Fail(settings.output + ": the movie could not be written");
  std::printf("%s: %u bytes\n", settings.output.c_str(), size);
  return 0;
}
