// Compressed-video movies through the encoder library, as zelmconv and orvconv write
// them: the sound tracks fed from the sound reader, and the movie written frame by
// frame under OUTPUT.tmp.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "common/zelm_options.h"
#include "common/sound_input.h"
#include "zelmmake.h"

namespace frontend {

// Sound tracks for the encoder, read as 16-bit sound, numbered from 1 in order.
class SoundTracks {
 public:
  SoundTracks() = default;
  SoundTracks(const SoundTracks &) = delete;
  SoundTracks &operator=(const SoundTracks &) = delete;

  // False with a one-line `error` naming the file when it cannot be read as sound.
  bool Add(const std::string &name, const SoundRequest &request, uint32_t level, std::string &error);
  const std::vector<ZelmTrackDesc> &descriptors() const { return descriptors_; }

 private:
  std::vector<std::unique_ptr<SoundSource>> sources_;
  std::vector<ZelmTrackDesc> descriptors_;
};

class ZelmMovie {
 public:
  // Null after a one-line message (from the encoder, or naming `output`) on standard
  // error. With `show_frames` the encoder's frame count is shown on a terminal.
  static std::unique_ptr<ZelmMovie> Create(const char *program, const std::string &output, const ZelmSettings &s,
                                           uint32_t width, uint32_t height, uint32_t frames, uint32_t rate_num,
                                           uint32_t rate_den, const SoundTracks &tracks, bool alpha, bool show_frames);
  ~ZelmMovie();
  ZelmMovie(const ZelmMovie &) = delete;
  ZelmMovie &operator=(const ZelmMovie &) = delete;

  // One frame of width x height pixels (blue in bits 0-7, alpha in 24-31); false when
  // the movie can no longer be written.
  bool Put(const uint32_t *pixels);
  // The finished movie's size; 0 when it failed (see failed() for whether the encoder
  // said why).
  uint32_t Finish();
  // Ends without leaving a file.
  void Discard();
  // The encoder reported an error on standard error.
  bool failed() const;

 private:
  ZelmMovie(ZelmMakeHandle *handle, std::string output, uint32_t target, uint32_t maximum)
      : handle_(handle), output_(std::move(output)), target_(target), maximum_(maximum) {}
  ZelmMakeHandle *handle_;
  std::string output_;
  uint32_t target_, maximum_;
};

}  // namespace frontend
