/*
 * Plays Vex movies through the player's MovieSource interface. The open functions set the
 * decoder's speed settings, open a handle from a path, a descriptor or memory, and wrap it in a
 * VexMovie, which passes each call on to the decoder and closes the handle at the end. A failed
 * open comes back as null.
 */
#include "player/vex_movie.h"

#include <cstdint>

#include "vex/decoder/state.h"
#include "vexor.h"

namespace orv::player {
namespace {

constexpr uint32_t kMergedRectangles = 0;

class VexMovie final : public MovieSource {
 public:
  VexMovie(Vex *vex, Descriptor fd) : vex_(vex), fd_(std::move(fd)) {}
  // The body runs before the members are destroyed, so the decoder is closed while fd_ still
  // exists.
  ~VexMovie() override { VexClose(vex_); }

  int width() const override { return static_cast<int>(vex_->Header.Width); }
  int height() const override { return static_cast<int>(vex_->Header.Height); }
  uint32_t frame_count() const override { return vex_->Header.FrameCount; }
  uint32_t current_frame() const override { return vex_->CurrentFrame; }
  bool true_colour() const override { return false; }
  void SetRounds(int32_t) override {}  // the decoder's sound runs on across a loop by itself

  void Attach(Display &display) override {
    // Centres the movie: 320 pixels on a 640 wide display start at 160. A movie larger than the
    // display gets a negative offset.
    const int left = (display.width() - width()) / 2;
    const int top = (display.height() - height()) / 2;
    VexToBuffer(vex_, left, top, display.pitch(), static_cast<uint32_t>(display.height()), display.bits(),
                display.bottom_up() ? VEX_TARGET_BOTTOM_UP : 0);
  }
  // Null tells the caller that the palette is unchanged; otherwise the pointer is into the handle
  // and lasts no longer than it.
  const uint8_t *ChangedPalette() const override { return vex_->PaletteChanged ? vex_->Palette : nullptr; }
  void DecodeFrame() override { VexDecodeFrame(vex_); }
  void CopyToDisplay(Display &display) override {
    // Each successful call leaves the next changed rectangle in the handle's Rect fields, so it
    // must be copied before the following call.
    while (VexNextRect(vex_, kMergedRectangles))
      display.Copy({vex_->RectX, vex_->RectY, vex_->RectWidth, vex_->RectHeight});
  }
  void Advance() override { VexAdvance(vex_); }
  bool Wait() override { return VexWait(vex_) != 0; }
  bool SetSound(bool on) override { return VexSetSound(vex_, on ? 1 : 0) != 0; }
  void FillSummary(SummaryFigures &figures) override {
    VexGetSummary(vex_, &figures.summary);
    figures.highest_rate = vex_->HighestRate;
    figures.highest_rate_frame = vex_->HighestRateFrame;
  }

 private:
  Vex *vex_;
  Descriptor fd_;  // the file a movie at an offset is read from
};

// These settings take no handle, so they have to be made before the open they are meant for.
void PrepareOpen(const Settings &settings) {
  VexSetReadSpeed(settings.read_speed);
  VexSetFrameRate(settings.frame_rate);
}

// VexOpen with the movie's own sound back end.
Vex *Open(const char *name, uint32_t flags, int32_t extra_buffer, vexor::SoundBackEnd *sound) {
  // Exceptions from the decoder stop here and become null, the one failure the callers test for.
  try {
    return vexor::OpenMovie(name, flags, extra_buffer, SIZE_MAX, sound);
  } catch (...) {
    return nullptr;
  }
}

}  // namespace

std::unique_ptr<MovieSource> OpenVexMovie(const MovieFile &file, const Settings &settings,
                                          vexor::SoundBackEnd *sound) {
  PrepareOpen(settings);
  if (file.whole_file) {
    Vex *vex = Open(file.path.c_str(), settings.open_flags, settings.extra_buffer, sound);
    return vex ? std::make_unique<VexMovie>(vex, Descriptor()) : nullptr;
  }
  // A movie inside a file: the decoder reads from a descriptor standing at the movie.
  Descriptor fd(file.OpenAtMovie());
  // A negative descriptor means the file could not be opened at the movie.
  if (fd.get() < 0) return nullptr;
  // The descriptor's number travels in the name argument; VEX_OPEN_FILE_HANDLE tells the decoder
  // not to read it as a path.
  Vex *vex = Open(reinterpret_cast<const char *>(static_cast<intptr_t>(fd.get())),
                  settings.open_flags | VEX_OPEN_FILE_HANDLE, settings.extra_buffer, sound);
  // On success the movie takes over the descriptor, which the decoder goes on reading from; on
  // failure it stays with the local fd and ends with this function.
  return vex ? std::make_unique<VexMovie>(vex, std::move(fd)) : nullptr;
}

std::unique_ptr<MovieSource> OpenVexImage(std::span<const uint8_t> image, const Settings &settings,
                                          vexor::SoundBackEnd *sound) {
  if (image.empty()) return nullptr;
  PrepareOpen(settings);
  // Here the name argument is the image's address, marked by VEX_OPEN_MEMORY. The VexMovie takes
  // no ownership of those bytes.
  Vex *vex = Open(reinterpret_cast<const char *>(image.data()), settings.open_flags | VEX_OPEN_MEMORY,
                  settings.extra_buffer, sound);
  return vex ? std::make_unique<VexMovie>(vex, Descriptor()) : nullptr;
}

}  // namespace orv::player
