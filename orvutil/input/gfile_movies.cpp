// Palette-video, compressed-video and FLIC movies, and sound-only inputs, as frame
// sources. The movies are read forward only: the range is reached by decoding.
#include <unistd.h>

#include <cstring>
#include <vector>

#include "orvutil/input/gfile_source.h"
#include "orvutil/input/gfile_texts.h"
#include "vexor.h"
#include "zelmdec.h"

namespace orv::gfile {
namespace {

using picture::FrameView;

// A reader needs every frame drawn, however long the caller takes per frame: the
// decoder would otherwise pass over frames it finds late by the clock.
constexpr uint32_t kVexOpenFlags = VEX_OPEN_NEVER_SKIP;
constexpr uint32_t kZelmOpenFlags = 0x8104000;        // foreground, alpha, chosen sound track
constexpr uint32_t kZelmOpenHandleFlags = 0x8804000;  // the same from an open descriptor
constexpr uint32_t kZelmCopyFormat = 5;               // 32-bit pixels
constexpr uint32_t kZelmCopyWhole = 0x80000000u;      // the whole frame, not only its changes
constexpr const char *kMovieDamaged = "The movie is damaged.";

// A frame-rate word: > 0 milliseconds per frame, < 0 the negated frame time in
// hundredths of a millisecond. 0 gives no rate: the still rate stands in.
void RateFromWord(int32_t word, SourceFacts &facts) {
  if (word > 0) {
    // A word of 40 gives 1000/40, which is 25 frames per second.
    facts.rate_numerator = 1000;
    facts.rate_denominator = static_cast<uint32_t>(word);
  } else if (word < 0) {
    facts.rate_numerator = 100000;
    // A word of -4000 gives 100000/4000, again 25 frames per second. Widening first keeps the
    // negation defined for the lowest 32-bit value.
    facts.rate_denominator = static_cast<uint32_t>(-static_cast<int64_t>(word));
  } else {
    facts.rate_numerator = kStillRate;
    facts.rate_denominator = 1;
  }
}

// OpenVexor and OpenZelm ask this before they build a source, because the sources size their pixel
// buffers from these sides.
bool SizeFits(uint32_t width, uint32_t height) {
  return width >= 1 && height >= 1 && width <= kMaxSourceSide && height <= kMaxSourceSide;
}

class VexorSource final : public FrameSource {
 public:
  // Takes over the open movie, which the destructor closes. The size_t factor keeps the product
  // from being worked out in 32 bits.
  explicit VexorSource(Vex *vex)
      : vex_(vex), pixels_(size_t{vex->Header.Width} * vex->Header.Height) {
    // The decoder draws straight into pixels_, which is why Next copies no pixels. The vector must
    // keep its size and place while the movie is open.
    VexToBuffer(vex_, 0, 0, static_cast<int32_t>(vex_->Header.Width), vex_->Header.Height, pixels_.data(), 0);
  }
  ~VexorSource() override { VexClose(vex_); }

  bool Position(uint32_t first, const SkipReport &skipped) override {
    std::string error;
    SourceFrame dropped;
    // Steps forward from the current place, so it lands on frame first just when the source is new
    // or rewound. An empty skipped is allowed; otherwise it gets the index before that frame is
    // decoded.
    for (uint32_t i = 0; i < first; ++i) {
      if (skipped) skipped(i);
      if (!Next(dropped, error)) return false;
    }
    return true;
  }
  bool Next(SourceFrame &frame, std::string &error) override {
    VexDecodeFrame(vex_);
    if (vex_->ReadError) {
      error = kMovieDamaged;
      return false;
    }
    // Taken before VexAdvance moves the movie on to the following frame.
    frame.data_size = vex_->CurrentFrameSize;
    // Moving on may load the next record's palette: the frame keeps its own.
    std::memcpy(palette_.data(), vex_->Palette, palette_.size());
    // The view points into this object, and the next call overwrites both pixels and palette. At
    // one byte per pixel the pitch equals the width.
    frame.view = FrameView{pixels_.data(), static_cast<ptrdiff_t>(vex_->Header.Width), vex_->Header.Width,
                           vex_->Header.Height, 8, palette_.data()};
    VexAdvance(vex_);
    return true;
  }
  // The first frame is number 1 here, whereas FlicSource passes 0 for it.
  void Rewind() override { VexGoto(vex_, 1); }

 private:
  Vex *vex_;
  std::vector<uint8_t> pixels_;
  std::array<uint8_t, 768> palette_{};
};

class ZelmSource final : public FrameSource {
 public:
  explicit ZelmSource(CVReader *reader)
      : reader_(reader), pixels_(size_t{reader->width} * reader->height) {}
  ~ZelmSource() override { CVClose(reader_); }

  bool Position(uint32_t first, const SkipReport &skipped) override {
    for (uint32_t i = 0; i < first; ++i) {
      if (skipped) skipped(i);
      // Passed frames are decoded but not copied. After opening or Rewind whole_ is still set, so
      // the first Next copies the full picture, including what the passed frames changed.
      CVDecodeFrame(reader_);
      CVNextFrame(reader_);
    }
    return true;
  }
  bool Next(SourceFrame &frame, std::string &) override {
    CVDecodeFrame(reader_);
    // Copies after the first bring just the changes onto what pixels_ already holds, so the buffer
    // must keep the previous frame between calls.
    const uint32_t copy = kZelmCopyFormat | (whole_ ? kZelmCopyWhole : 0);
    whole_ = false;
    CVCopyToBuffer(reader_, pixels_.data(), static_cast<int32_t>(reader_->width * 4), reader_->height, 0, 0, copy);
    CVNextFrame(reader_);
    // No data size is taken from the reader for these movies; the frame reports 0.
    frame.data_size = 0;
    frame.view = FrameView{reinterpret_cast<const uint8_t *>(pixels_.data()),
                           static_cast<ptrdiff_t>(reader_->width) * 4, reader_->width, reader_->height, 32, nullptr};
    return true;
  }
  void Rewind() override {
    CVGoto(reader_, 1);
    // After the jump pixels_ still holds a later frame, and copying changes alone would leave
    // parts of it visible.
    whole_ = true;
  }

 private:
  CVReader *reader_;
  std::vector<uint32_t> pixels_;
  bool whole_ = true;
};

class FlicSource final : public FrameSource {
 public:
  // The buffer follows the pitch and padded height of the movie, while the view made in Next shows
  // width by height of it.
  explicit FlicSource(ORVFlic *flic) : flic_(flic), pixels_(size_t{flic->pitch} * flic->padded_height) {}
  ~FlicSource() override { ORVFlicClose(flic_); }

  bool Position(uint32_t first, const SkipReport &skipped) override {
    for (uint32_t i = 0; i < first; ++i) {
      if (skipped) skipped(i);
      // Passed frames go into the same pixels_ that Next uses, since FLIC frames may store just
      // the differences from the one before. A result of 0 ends the positioning as failed.
      if (ORVFlicGetNext(flic_, pixels_.data()) == 0) return false;
    }
    return true;
  }
  bool Next(SourceFrame &frame, std::string &error) override {
    if (ORVFlicGetNext(flic_, pixels_.data()) == 0) {
      error = kMovieDamaged;
      return false;
    }
    frame.data_size = flic_->last_chunk_size;
    frame.view = FrameView{pixels_.data(), static_cast<ptrdiff_t>(flic_->pitch), flic_->width, flic_->height, 8,
                           ORVFlicGetPalette(flic_)};
    return true;
  }
  void Rewind() override { ORVFlicGoto(flic_, 0, pixels_.data()); }

 private:
  ORVFlic *flic_;
  std::vector<uint8_t> pixels_;
};

// Sound-only inputs show a black 4 x 4 picture.
class BlankSource final : public FrameSource {
 public:
  bool Position(uint32_t, const SkipReport &) override { return true; }
  // Does not run out by itself: the length comes from the frame count that OpenSoundOnly works
  // out. The zeroed pixels select palette entry 0, which is black.
  bool Next(SourceFrame &frame, std::string &) override {
    frame.view = FrameView{pixels_.data(), 4, 4, 4, 8, palette_.data()};
    frame.data_size = 0;
    return true;
  }
  void Rewind() override {}

 private:
  std::array<uint8_t, 16> pixels_{};
  std::array<uint8_t, 768> palette_{};
};

}  // namespace

std::unique_ptr<FrameSource> OpenVexor(const std::string &name, int descriptor, SourceFacts &facts) {
  // A descriptor of 0 or more is used in place of the name. Its number travels in the pointer
  // argument, and VEX_OPEN_FILE_HANDLE marks it as such, so this pointer must not be read as text.
  // The name then serves the facts alone.
  const char *target = descriptor >= 0 ? reinterpret_cast<const char *>(static_cast<intptr_t>(descriptor)) : name.c_str();
  Vex *vex = VexOpen(target, kVexOpenFlags | (descriptor >= 0 ? VEX_OPEN_FILE_HANDLE : 0), 0);
  if (!vex) return nullptr;
  if (!SizeFits(vex->Header.Width, vex->Header.Height) || vex->Header.FrameCount == 0) {
    // No source owns the movie yet, so it has to be closed by hand.
    VexClose(vex);
    return nullptr;
  }
  facts.type = GFILE_TYPE_VEXOR;
  facts.kind_name = kKindVexor;
  facts.name = name;
  facts.width = vex->Header.Width;
  facts.height = vex->Header.Height;
  facts.bits = 8;
  facts.frames = vex->Header.FrameCount;
  RateFromWord(vex->Header.FrameRate, facts);
  facts.has_sound = false;
  // One nonzero track word is enough to count as sound.
  for (uint32_t info : vex->Header.TrackInfo) facts.has_sound = facts.has_sound || info != 0;
  return std::make_unique<VexorSource>(vex);
}

std::unique_ptr<FrameSource> OpenZelm(const std::string &name, int descriptor, SourceFacts &facts) {
  // Comes before the open because both sets of open flags ask for the chosen sound track.
  CVSetSoundTrack(-1);
  CVReader *reader = descriptor >= 0
                         ? CVOpen(reinterpret_cast<const char *>(static_cast<intptr_t>(descriptor)), kZelmOpenHandleFlags)
                         : CVOpen(name.c_str(), kZelmOpenFlags);
  if (!reader) return nullptr;
  // A zero in either part of the rate is refused here because Lay divides by products of these
  // numbers.
  if (!SizeFits(reader->width, reader->height) || reader->frame_count == 0 || reader->rate_num == 0 ||
      reader->rate_den == 0) {
    CVClose(reader);
    return nullptr;
  }
  facts.type = GFILE_TYPE_ZELM;
  facts.kind_name = kKindZelm;
  facts.name = name;
  facts.width = reader->width;
  facts.height = reader->height;
  facts.bits = 32;
  facts.frames = reader->frame_count;
  facts.rate_numerator = reader->rate_num;
  facts.rate_denominator = reader->rate_den;
  facts.has_sound = reader->track_count > 0;
  return std::make_unique<ZelmSource>(reader);
}

std::unique_ptr<FrameSource> OpenFlic(const std::string &name, SourceFacts &facts) {
  ORVFlic *flic = ORVFlicOpen(name.c_str());
  if (!flic) return nullptr;
  char resolved[ORVFILE_NAME_SIZE] = {};
  // The name held by the opened movie replaces the argument in the facts; OpenRecord later looks
  // up the file size under it.
  ORVFlicGetName(flic, resolved);
  facts.type = GFILE_TYPE_FLIC;
  facts.kind_name = kKindFlic;
  facts.name = resolved;
  facts.width = flic->width;
  facts.height = flic->height;
  facts.bits = 8;
  facts.frames = flic->frame_count;
  RateFromWord(flic->frame_rate, facts);
  return std::make_unique<FlicSource>(flic);
}

std::unique_ptr<FrameSource> OpenSoundOnly(const std::string &name, SourceFacts &facts) {
  SFile *sound = SFileOpen(name.c_str(), 0, 0, 0, 0, 0, 0, 0, 0, nullptr);
  if (!sound) return nullptr;
  const uint64_t bytes_per_second = uint64_t{sound->rate} * sound->bytes_per_frame;
  const uint64_t total = sound->total;
  // The values needed are copied out first, since sound must not be used after this.
  SFileClose(sound);
  if (bytes_per_second == 0) return nullptr;
  facts.type = GFILE_TYPE_SOUND_ONLY;
  facts.kind_name = kKindSoundOnly;
  facts.name = name;
  facts.width = 4;
  facts.height = 4;
  facts.bits = 8;
  // At a rate of 44100 with 4 bytes per frame, a second takes 176400 bytes, so a total of 882000
  // gives 5 * kStillRate + 1 frames. The added frame covers a partial last one and leaves one
  // frame for an empty sound.
  const uint64_t frames = total * kStillRate / bytes_per_second + 1;
  facts.frames = frames > kNoLastFrame ? kNoLastFrame : static_cast<uint32_t>(frames);
  facts.rate_numerator = kStillRate;
  facts.rate_denominator = 1;
  facts.has_sound = true;
  return std::make_unique<BlankSource>();
}

}  // namespace orv::gfile
