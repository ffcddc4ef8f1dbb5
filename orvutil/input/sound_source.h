// Where SFile's source PCM comes from: one class per input kind. A source delivers
// the input's own sample format; trimming, rate and format conversion happen above.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "orvutil.h"
#include "vexor.h"
#include "zelmdec.h"

namespace orv::input {

enum class SoundKind : uint32_t { kPcm = 1, kVexorTrack = 2, kAvi = 3, kList = 4, kQuickTime = 5, kZelmTrack = 6 };

struct SoundFormat {
  uint32_t rate = 0;
  uint32_t bits = 0;
  uint32_t channels = 0;
  uint32_t bytes_per_frame() const { return bits / 8 * channels; }
};

class SoundSource {
 public:
  virtual ~SoundSource() = default;
  // Up to max bytes of source PCM; fewer (0 at the end) when the input has no more.
  virtual uint32_t Read(uint8_t *destination, uint32_t max) = 0;
  // Back to the start of the data (before trimming: the caller skips again).
  virtual void Rewind() = 0;
  // Trims skip bytes off the front by moving the data start; false when the source
  // cannot seek into its sound (the caller then drops the bytes as it reads).
  virtual bool MoveStart(uint32_t) { return false; }
  // The read buffer size the kind asks for.
  virtual uint32_t BufferSize() const { return 16384; }
};

// What an opened input tells the reader.
struct OpenedSound {
  std::unique_ptr<SoundSource> source;
  SoundKind kind = SoundKind::kPcm;
  std::string kind_name;
  SoundFormat format;
  uint32_t total = 0;             // source bytes
  uint32_t frame_time = 0;        // video frame time in 10-microsecond units; 0 without video
};

// Each returns nothing when the input is not of that kind (having reported through
// callback only where the kind is sure and the input is still refused).
std::optional<OpenedSound> OpenPcmSound(const std::string &name, uint32_t raw_format, uint32_t raw_offset);
// Opens the movie for a look at its header and again with the chosen track: open is
// called with the track's open-flag bit (0 for the look). keep_alive lives as long as
// the source (a descriptor the movie is read through, say).
using VexOpener = std::function<Vex *(uint32_t track_flags)>;
std::optional<OpenedSound> OpenVexorSound(const VexOpener &open, uint32_t track, ORVMessageFn callback,
                                          bool *refused, std::shared_ptr<void> keep_alive = {});
// The same for compressed-video movies: open is called with the reader's open flags,
// and track is the index in the movie's track table.
using ZelmOpener = std::function<CVReader *(uint32_t flags)>;
std::optional<OpenedSound> OpenZelmSound(const ZelmOpener &open, uint32_t track, ORVMessageFn callback,
                                         bool *refused, std::shared_ptr<void> keep_alive = {});
// The nth sound stream of an AVI file; refused (and reported) when its format record
// is too short to read.
std::optional<OpenedSound> OpenAviSound(const std::string &name, uint32_t nth, ORVMessageFn callback, bool *refused);
// The sound track of a QuickTime movie (track as QTSFileOpen takes it).
std::optional<OpenedSound> OpenQuickTimeSound(const std::string &name, uint32_t track);

}  // namespace orv::input
