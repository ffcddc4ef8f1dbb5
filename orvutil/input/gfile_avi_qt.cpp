// AVI and QuickTime movies as frame sources. Both can reach any frame directly.
#include <algorithm>
#include <cstring>

#include "orvutil/formats/avi/avi_format.h"
#include "orvutil/formats/avi/avi_streams.h"
#include "orvutil/input/gfile_source.h"
#include "orvutil/input/gfile_texts.h"

namespace orv::gfile {
namespace {

using picture::FrameView;

// Opens AVI and QuickTime movies and hands their frames on as FrameView pictures. OpenAvi and
// OpenQuickTime refuse a movie with a zero or oversized side, no frames or a zero rate term, then
// fill in SourceFacts and return a source that owns the opened movie. Each source keeps the number
// of its next frame in next_, which Position, Skip and Rewind move. A view points into the movie's
// buffers and the source's palette_, so it has to be used before Next is called again.
constexpr const char *kFrameUnreadable = "A frame of the movie cannot be read.";

// Palettes of 4-byte entries (blue, green, red, ignored) in red, green, blue order.
void PaletteFromQuads(const uint8_t *quads, std::array<uint8_t, 768> &rgb) {
  // All 256 entries are converted, so quads must hold 1024 bytes. The bytes 10, 20, 30, 0 come out
  // as 30, 20, 10.
  for (size_t i = 0; i < 256; ++i) {
    rgb[3 * i] = quads[4 * i + 2];
    rgb[3 * i + 1] = quads[4 * i + 1];
    rgb[3 * i + 2] = quads[4 * i];
  }
}

class AviSource final : public FrameSource {
 public:
  AviSource(std::unique_ptr<avi::AviVideo> video, uint32_t frames, uint32_t sound_per_frame)
      : video_(std::move(video)), frames_(frames), sound_per_frame_(sound_per_frame) {}

  bool Position(uint32_t first, const SkipReport &) override {
    // Nothing is read here, so a position past the end shows up only as an error from Next.
    next_ = first;
    return true;
  }
  bool Next(SourceFrame &frame, std::string &error) override {
    // The range test comes first, so ReadFrame is not asked for a frame at or beyond frames_. On
    // failure next_ stays put and another call tries the same frame.
    if (next_ >= frames_ || !video_->ReadFrame(next_)) {
      error = kFrameUnreadable;
      return false;
    }
    // The frame's bytes and its share of the sound: what the file spends on it.
    frame.data_size = video_->frame_bytes(next_) + sound_per_frame_;
    ++next_;
    const avi::Picture &p = video_->picture();
    // Indices are used only when there is one for each pixel; otherwise the 32-bit pixels are
    // handed on, even for a source of 8 bits or fewer.
    if (p.source_bits <= 8 && p.indices.size() >= size_t{p.width} * p.height) {
      uint8_t quads[1024];
      std::memcpy(quads, p.palette.data(), sizeof quads);
      PaletteFromQuads(quads, palette_);
      frame.view = FrameView{p.indices.data(), static_cast<ptrdiff_t>(p.width), p.width, p.height, 8, palette_.data()};
    } else {
      frame.view = FrameView{reinterpret_cast<const uint8_t *>(p.pixels.data()), static_cast<ptrdiff_t>(p.width) * 4,
                             p.width, p.height, 32, nullptr};
    }
    return true;
  }
  void Rewind() override { next_ = 0; }
  bool Skip(uint32_t count) override {
    // std::min keeps the subtraction from wrapping when next_ is already past the end. With 100
    // frames and next_ at 98, a skip of 2 is accepted and one of 3 is refused without moving.
    if (count > frames_ - std::min(next_, frames_)) return false;
    next_ += count;
    return true;
  }

 private:
  std::unique_ptr<avi::AviVideo> video_;
  uint32_t frames_;
  uint32_t sound_per_frame_;
  uint32_t next_ = 0;
  std::array<uint8_t, 768> palette_{};
};

class QuickTimeSource final : public FrameSource {
 public:
  // Takes over the movie: the destructor closes it, so the caller must not.
  explicit QuickTimeSource(QTFile *movie) : movie_(movie) {}
  ~QuickTimeSource() override { QTFileClose(movie_); }

  bool Position(uint32_t first, const SkipReport &) override {
    next_ = first;
    QTFileGoto(movie_, first);
    return true;
  }
  bool Next(SourceFrame &frame, std::string &) override {
    // No QTFileGoto comes first, so this relies on the movie already standing at next_.
    QTFileGet(movie_);
    ++next_;
    frame.data_size = movie_->frame_data_size;
    const uint8_t *palette = nullptr;
    if (movie_->depth <= 8) {
      PaletteFromQuads(movie_->palette, palette_);
      palette = palette_.data();
    }
    frame.view = FrameView{movie_->frame_buffer, static_cast<ptrdiff_t>(movie_->pitch), movie_->width, movie_->height,
                           movie_->depth, palette};
    return true;
  }
  void Rewind() override {
    next_ = 0;
    QTFileGoto(movie_, 0);
  }
  bool Skip(uint32_t count) override {
    next_ += count;
    // QTFileGoto takes an absolute frame number, so a relative skip goes through next_: from 5, a
    // skip of 3 goes to 8.
    QTFileGoto(movie_, next_);
    return true;
  }

 private:
  QTFile *movie_;
  uint32_t next_ = 0;
  std::array<uint8_t, 768> palette_{};
};

}  // namespace

std::unique_ptr<FrameSource> OpenAvi(const std::string &name, SourceFacts &facts, bool &undecodable) {
  undecodable = false;
  std::string error;
  auto video = avi::AviVideo::Open(name.c_str(), error);
  if (!video) {
    // A readable file with a video stream this kit has no decoder for is an error of
    // its own, not a reason to try other kinds.
    auto reader = avi::AviReader::Open(name.c_str(), error);
    undecodable = reader && reader->FindStream(avi::kStreamVideo, 0) >= 0;
    return nullptr;
  }
  video->KeepIndicesOnly();  // Next hands palettised frames on as indices
  const avi::Picture &p = video->picture();
  const avi::StreamInfo &info = video->info();
  // Zero frames must be refused here because the frame count divides the sound total further down.
  if (p.width == 0 || p.height == 0 || p.width > kMaxSourceSide || p.height > kMaxSourceSide ||
      video->frame_count() == 0 || info.rate == 0 || info.scale == 0) {
    return nullptr;
  }
  facts.type = GFILE_TYPE_AVI;
  facts.kind_name = kKindAvi;
  facts.name = name;
  facts.width = p.width;
  facts.height = p.height;
  // A 4-bit movie is stated as 8 bits, matching the one byte per index that Next hands on.
  facts.bits = p.source_bits <= 8 ? 8 : p.source_bits;
  facts.frames = video->frame_count();
  facts.rate_numerator = info.rate;
  facts.rate_denominator = info.scale;
  std::string sound_error;
  const auto sound = avi::AviSound::Open(name.c_str(), 0, sound_error);
  facts.has_sound = sound != nullptr;
  // The sound is spread evenly over the frames, rounded down: 176400 bytes over 100 frames make
  // 1764 each. AviSource adds this share to each frame's data size.
  const uint64_t sound_per_frame = sound ? sound->total_bytes() / facts.frames : 0;
  return std::make_unique<AviSource>(std::move(video), facts.frames,
                                     static_cast<uint32_t>(std::min<uint64_t>(sound_per_frame, UINT32_MAX)));
}

std::unique_ptr<FrameSource> OpenQuickTime(const std::string &name, SourceFacts &facts) {
  QTFile *movie = QTFileOpen(name.c_str());
  if (!movie) return nullptr;
  if (movie->width == 0 || movie->height == 0 || movie->width > kMaxSourceSide || movie->height > kMaxSourceSide ||
      movie->frame_count == 0 || movie->rate_numerator == 0 || movie->rate_denominator == 0) {
    // No source owns the movie yet, so this path has to close it by hand.
    QTFileClose(movie);
    return nullptr;
  }
  facts.type = GFILE_TYPE_QUICKTIME;
  facts.kind_name = kKindQuickTime;
  facts.name = name;
  facts.width = movie->width;
  facts.height = movie->height;
  facts.bits = movie->depth;
  facts.frames = movie->frame_count;
  facts.rate_numerator = movie->rate_numerator;
  facts.rate_denominator = movie->rate_denominator;
  // Sound counts only when the sound reader can take it (PCM), not for any sound track.
  QTSFile *sound = movie->has_sound ? QTSFileOpen(name.c_str(), 1) : nullptr;
  facts.has_sound = sound != nullptr;
  QTSFileClose(sound);
  return std::make_unique<QuickTimeSource>(movie);
}

}  // namespace orv::gfile
