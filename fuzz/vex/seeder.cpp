// Writes seed movies for the palette-video fuzz target into the directory given: each
// movie followed by the target's two control bytes (tracks and file-descriptor
// opening, then the decoding knobs).
#include <cstdio>
#include <fstream>
#include <string>

#include "movie_writer.h"
#include "sound_chunks.h"

using namespace vexor::testing;

namespace {

constexpr uint8_t kTrack0 = 0x01;
constexpr uint8_t kAllTracks = 0x7F;
constexpr uint8_t kThroughDescriptor = 0x80;

TrackFormat Format(uint32_t rate, bool stereo, bool wide, Coding coding) {
  TrackFormat f;
  f.rate = rate;
  f.stereo = stereo;
  f.wide = wide;
  f.coding = coding;
  return f;
}

}  // namespace

int main(int argc, char **argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s DIRECTORY\n", argv[0]);
    return 2;
  }
  int n = 0;
  auto save = [&](const Movie &m, uint8_t sound, uint8_t knobs) {
    auto bytes = WriteMovie(m);
    bytes.push_back(sound);
    bytes.push_back(knobs);
    std::string path = std::string(argv[1]) + "/seed" + std::to_string(n++) + ".vxr";
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char *>(bytes.data()),
                                                static_cast<std::streamsize>(bytes.size()));
  };
  save(RandomMovie(1, 32, 16, 3, false), 0, 0x00);
  save(RandomMovie(2, 32, 16, 3, true), 0, 0x0B);
  save(RandomMovie(3, 20, 12, 2, true), 0, 0x1D);
  Movie ring = RandomMovie(4, 16, 16, 3, false);
  ring.flags = 1;
  save(ring, 0, 0x43);
  Movie cached = RandomMovie(5, 24, 8, 2, true);
  cached.prefer_cache = true;
  cached.escapes[1] = {0x1234, 0x2345};
  cached.escapes[0] = {0x7777};
  save(cached, 0, 0x25);
  Movie audio = RandomMovie(6, 16, 8, 2, false);
  audio.track_info[0] = 0x40000000u | 11025;
  audio.frames[0].audio.push_back({0, std::vector<uint8_t>(12, 0x80)});
  audio.frames[1].audio.push_back({2, std::vector<uint8_t>(5, 0x80)});
  save(audio, kAllTracks, 0x00);

  // Sound of every coding, read from memory and through a descriptor.
  save(MakeSoundMovie(Format(11025, false, false, Coding::kRaw), 4, 66, 0).movie, kTrack0, 0x00);
  save(MakeSoundMovie(Format(22050, true, true, Coding::kDpcm), 4, -6667, 1).movie, kAllTracks, 0x80);
  save(MakeSoundMovie(Format(44100, true, true, Coding::kTransform), 4, 66, 0).movie, kTrack0 | kThroughDescriptor,
       0x02);
  SoundMovie looped = MakeSoundMovie(Format(8000, false, true, Coding::kDpcm), 5, 100, 0);
  looped.movie.flags = 1;
  save(looped.movie, kTrack0, 0x80);

  // Movies too big to preload with the smallest ring: the ring path.
  save(RandomMovie(7, 64, 64, 6, true), kThroughDescriptor, 0x05);
  SoundMovie big = MakeSoundMovie(Format(22050, true, true, Coding::kRaw), 12, 66, 0);
  save(big.movie, kTrack0 | kThroughDescriptor, 0x83);
  return 0;
}
