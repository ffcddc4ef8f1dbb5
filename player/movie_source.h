// A movie as the playback loop sees it, whatever its format: a palette-video movie
// (vex_movie.*) or a compressed-video movie (zelm_movie.*), told apart by their first
// bytes. Either comes from a plain file, from the player's own program file
// (":offset"), from another file ("file|offset"), or from memory.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "player/display/display.h"
#include "player/file_list.h"
#include "player/settings.h"
#include "player/summary.h"
#include "vex/decoder/sound_backend.h"

namespace orv::player {

class MovieSource {
 public:
  virtual ~MovieSource() = default;

  // The picture's size.
  virtual int width() const = 0;
  virtual int height() const = 0;
  virtual uint32_t frame_count() const = 0;
  // The frame being decoded and shown, from 0.
  virtual uint32_t current_frame() const = 0;
  // Frames of 32-bit pixels (the display buffer is then true colour), else palette
  // indices.
  virtual bool true_colour() const = 0;

  // How many plays of the movie follow one another without a break (-1: endless);
  // the sound of the next play is prepared ahead of its first frame.
  virtual void SetRounds(int32_t rounds) = 0;
  // From now on frames are drawn into the display's buffer, centred. Not called when
  // only the sound plays.
  virtual void Attach(Display &display) = 0;
  // The palette (256 x RGB) the frame about to be decoded brings, or null.
  virtual const uint8_t *ChangedPalette() const = 0;
  virtual void DecodeFrame() = 0;
  // Copies what the last decode drew to the display (Show makes it visible).
  virtual void CopyToDisplay(Display &display) = 0;
  // On to the next frame; after the last, the first again.
  virtual void Advance() = 0;
  // True while the next frame is not yet due; reads ahead and feeds the sound.
  virtual bool Wait() = 0;
  // Switches the sound off or back on; false when it could not come back.
  virtual bool SetSound(bool on) = 0;
  // The summary's figures of the movie (the display's figures are the caller's).
  virtual void FillSummary(SummaryFigures &figures) = 0;
};

// Whether a movie of the list starts as a compressed-video movie.
bool IsCompressedVideo(const MovieName &name);

// Opens a movie of the list with the settings' open flags, rate and buffering; null
// when it cannot be opened. Its sound plays through `sound`, which outlives the movie
// (null: the program's default back end when one is set, else a clock of the movie's
// own).
std::unique_ptr<MovieSource> OpenMovieSource(const MovieName &name, const Settings &settings,
                                             vexor::SoundBackEnd *sound);
// A whole movie file held in memory, which must outlive the movie.
std::unique_ptr<MovieSource> OpenMovieImage(std::span<const uint8_t> image, const Settings &settings,
                                            vexor::SoundBackEnd *sound);

// The name the error box shows for a movie.
std::string DisplayName(const MovieName &name);

}  // namespace orv::player
