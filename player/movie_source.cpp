/*
 * Picks the reader for a movie by its leading bytes and spells its name for messages. Movies from
 * the list are probed on disk first, while an image in memory goes straight to the palette-video
 * reader. Playback also uses the probe after a failed open, to decide whether the list goes on.
 */
#include "player/movie_source.h"

#include "player/movie_file.h"
#include "player/vex_movie.h"
#include "player/zelm_movie.h"

namespace orv::player {

bool IsCompressedVideo(const MovieName &name) {
  // A file that cannot be read counts as not compressed, so OpenMovieSource passes it to
  // OpenVexMovie.
  const auto magic = MovieFile::Of(name).Magic();
  return magic && IsZelmMagic(*magic);
}

std::unique_ptr<MovieSource> OpenMovieSource(const MovieName &name, const Settings &settings,
                                             vexor::SoundBackEnd *sound) {
  const MovieFile file = MovieFile::Of(name);
  if (IsCompressedVideo(name)) return OpenZelmMovie(file, settings, sound);
  return OpenVexMovie(file, settings, sound);
}

std::unique_ptr<MovieSource> OpenMovieImage(std::span<const uint8_t> image, const Settings &settings,
                                            vexor::SoundBackEnd *sound) {
  return OpenVexImage(image, settings, sound);
}

std::string DisplayName(const MovieName &name) {
  switch (name.kind) {
    case MovieName::Kind::kFile: return name.path;
    case MovieName::Kind::kOwnFile: {
      // Appended rather than prefixed: GCC 12 warns falsely (-Wrestrict) on inserting a
      // literal in front of a temporary string.
      std::string text = ":";
      // Offset 1024 reads ":1024", the form used on the command line.
      text += std::to_string(name.offset);
      return text;
    }
    case MovieName::Kind::kFileAtOffset: return name.path + "|" + std::to_string(name.offset);
  }
  return name.path;
}

}  // namespace orv::player
