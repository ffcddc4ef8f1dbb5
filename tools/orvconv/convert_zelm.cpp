// Compressed-video movies: every frame in true colour through the encoder library,
// with the input's own sound as the movie's track when it has some. The encoder
// writes OUTPUT.tmp and renames it when the movie is complete.
#include <cstdio>
#include <string>
#include <vector>

#include "common/progress.h"
#include "common/zelm_movie.h"
#include "orvconv/convert.h"

namespace orvconv {

int ConvertToZelm(const Settings &s) {
  std::string error;
  auto input = OpenPictures(s, frontend::Colour::kTrueColour, error);
  if (!input) return Fail(error);
  frontend::SoundTracks tracks;
  if (input->file().has_sound) {
    frontend::SoundRequest request = frontend::ParseSoundSwitches(s.sound_switches);
    frontend::FollowFrameRange(request, s.in.first, s.in.count);
    if (!tracks.Add(s.input, request, s.zelm.audio_level, error)) return Fail(error);
  }
  // The first frame is read before the encoder takes memory for the frame size, so a
  // file whose header promises a size its content lacks costs nothing.
  const uint32_t frames = input->frame_count();
  if (frames == 0) return Fail(s.input + ": holds no frames");
  if (!input->Next(error)) return Fail(error);
  std::vector<uint32_t> pixels;
  input->PackPixels(pixels);
  const GFile &file = input->file();
  auto movie = frontend::ZelmMovie::Create("orvconv", s.output, s.zelm, input->width(), input->height(), frames,
                                           static_cast<uint32_t>(file.output_rate_numerator),
                                           static_cast<uint32_t>(file.output_rate_denominator), tracks, false, false);
  if (!movie) return 1;
  const auto broken = [&] { return movie->failed() ? 1 : Fail(s.output + ": the movie could not be written"); };
  {
    frontend::Progress progress("orvconv", s.output, "Converting");
    for (uint32_t i = 0; i < frames; ++i) {
      if (!progress.Frame(i, frames)) {
        movie->Discard();
        return Fail("cancelled; " + s.output + " was not written");
      }
      if (i > 0) {
        if (!input->Next(error)) {
          movie->Discard();
          return Fail(error);
        }
        input->PackPixels(pixels);
      }
      if (!movie->Put(pixels.data())) {
        movie->Discard();
        return broken();
      }
    }
  }
  const uint32_t bytes = movie->Finish();
  if (bytes == 0) return broken();
  std::printf("%s: %u frames of %ux%u, %zu sound tracks, %u bytes\n", s.output.c_str(), frames, input->width(),
              input->height(), tracks.descriptors().size(), bytes);
  return 0;
}

}  // namespace orvconv
