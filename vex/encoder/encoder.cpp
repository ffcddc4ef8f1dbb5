// Frame coding: padding, the palette chunk, and every block chosen against the
// decoder's picture, which is updated as the decoder will update it.
#include "vex/encoder/encoder.h"

#include "vex/encoder/verifier.h"

#include <algorithm>
#include <cstring>

namespace vexenc {
namespace {

// Turns each added picture into a palette chunk and a list of block operations, storing the
// operations in video_ and counting them in trees_ until Write lays out the movie from both. held_
// and held_palette_ carry the decoder's state from one picture to the next, so frames must be
// added in playing order, and a picture that cannot be stored ends the encoder's use. Write goes
// through at most once and may code one extra picture first, using the same path as AddFrame.
constexpr uint32_t RoundUp4(uint32_t v) { return (v + 3) / 4 * 4; }

uint32_t FlagsOf(const Options &o) {
  uint32_t flags = o.ring_frame ? vexor::kFlagRingFrame : 0;
  if (o.line_mode == LineMode::kInterlaced) flags |= vexor::kFlagInterlaced;
  if (o.line_mode == LineMode::kDoubled) flags |= vexor::kFlagDoubled;
  return flags;
}

}  // namespace

// Everything is checked before construction, because the constructor sizes its buffers from these
// numbers and cannot return an error. BlockChooser would silently clamp a quality or error limit
// out of range, so such values are refused here.
std::unique_ptr<Encoder> Encoder::Create(const Options &options, uint32_t width, uint32_t height,
                                         std::string &error) {
  if (width == 0 || height == 0) {
    error = "frame size " + std::to_string(width) + "x" + std::to_string(height) + " is empty";
    return nullptr;
  }
  if (width > kMaxSide || height > kMaxSide) {
    error = "frame size " + std::to_string(width) + "x" + std::to_string(height) + " is above " +
            std::to_string(kMaxSide) + "x" + std::to_string(kMaxSide);
    return nullptr;
  }
  if (options.quality < 0 || options.quality > kMaxQuality) {
    error = "quality " + std::to_string(options.quality) + " is outside 0.." + std::to_string(kMaxQuality);
    return nullptr;
  }
  if (options.max_error < 0 || options.max_error > kMaxQuality) {
    error = "largest error " + std::to_string(options.max_error) + " is outside 0.." + std::to_string(kMaxQuality);
    return nullptr;
  }
  auto enc = std::make_unique<Encoder>(Key{}, options, width, height);
  enc->trees_ = TreeCoder::Create();
  if (!enc->trees_) {
    error = "out of memory";
    return nullptr;
  }
  return enc;
}

// Members initialise in declaration order: width_ and height_ are ready before runs_ and padded_
// use them, and padded_ before held_ takes its size. A 318x198 source becomes 320x200, giving 80 *
// 50 = 4000 blocks and 64000 pixels.
Encoder::Encoder(Key, const Options &options, uint32_t source_width, uint32_t source_height)
    : options_(options),
      source_width_(source_width),
      source_height_(source_height),
      width_(RoundUp4(source_width)),
      height_(RoundUp4(source_height)),
      chooser_(options.format, options.max_error, options.quality),
      exact_(options.format, 0),
      runs_(options.format, width_ / 4 * (height_ / 4)),
      padded_(static_cast<size_t>(width_) * height_),
      held_(padded_.size(), 0) {}

// Source rows lie source_width_ apart and padded rows width_ apart. With 318 columns padded to
// 320, columns 318 and 319 repeat column 317. Both source sides must be non-zero, or the "- 1"
// would wrap.
void Encoder::Pad(std::span<const uint8_t> pixels) {
  for (uint32_t y = 0; y < height_; ++y) {
    const uint8_t *row = pixels.data() + static_cast<size_t>(std::min(y, source_height_ - 1)) * source_width_;
    uint8_t *out = padded_.data() + static_cast<size_t>(y) * width_;
    std::memcpy(out, row, source_width_);
    std::memset(out + source_width_, row[source_width_ - 1], width_ - source_width_);
  }
}

// target must hold width_ * height_ indices with rows width_ apart, the same layout as held_.
void Encoder::CodePicture(const BlockChooser &chooser, std::span<const uint8_t> target, bool draw_all) {
  ops_.clear();
  runs_.Begin(&ops_);
  Block source{}, held{};
  for (uint32_t by = 0; by < height_; by += kBlockSide) {
    for (uint32_t bx = 0; bx < width_; bx += kBlockSide) {
      // Index of the block's top left pixel: at width 320, bx 8 and by 4 give 1288, and the
      // block's rows start at 1288, 1608, 1928 and 2248.
      const size_t at = static_cast<size_t>(by) * width_ + bx;
      for (int r = 0; r < kBlockSide; ++r) {
        std::memcpy(&source[r * kBlockSide], target.data() + at + r * width_, kBlockSide);
        std::memcpy(&held[r * kBlockSide], held_.data() + at + r * width_, kBlockSide);
      }
      // The run colour is read before this block is added, so it describes the run the block could
      // join.
      const BlockCode code = chooser.Choose(source, held, runs_.RunColor(), !draw_all);
      // A skip code carries all-zero pixels, so copying them would wipe the picture that the
      // decoder keeps here.
      if (code.kind != BlockKind::kSkip) {
        for (int r = 0; r < kBlockSide; ++r) {
          std::memcpy(held_.data() + at + r * width_, &code.pixels[r * kBlockSide], kBlockSide);
        }
      }
      runs_.Add(code);
    }
  }
  runs_.Finish();
}

bool Encoder::Code(const Palette &shown, std::span<const uint8_t> target, const BlockChooser &chooser,
                   bool draw_all, CodedFrame &out) {
  // The chunk is made from the old and new palettes, so it must come before held_palette_ is
  // overwritten.
  out.palette_chunk = PaletteChunk(held_palette_, shown);
  held_palette_ = shown;
  CodePicture(chooser, target, draw_all);
  // Taken once both the picture and the palette are up to date; the ring frame adds a digest too.
  if (options_.verify) digests_.push_back(PictureDigest(held_, held_palette_));
  trees_->Count(ops_);
  return video_.Put(ops_, error_);
}

// The checks come before any change to the picture or frame list, so a frame refused by them
// leaves the encoder usable. Pixels and palette bytes beyond the needed amount are ignored.
bool Encoder::AddFrame(std::span<const uint8_t> pixels, std::span<const uint8_t> palette, const AudioChunks &audio) {
  if (broken_) return false;  // error_ still says why
  if (written_) {
    error_ = "the movie was already written";
    return false;
  }
  const size_t need = static_cast<size_t>(source_width_) * source_height_;
  if (pixels.size() < need) {
    error_ = "frame " + std::to_string(frames_.size()) + " has " + std::to_string(pixels.size()) +
             " pixels, " + std::to_string(need) + " needed";
    return false;
  }
  if (palette.size() < static_cast<size_t>(kPaletteBytes)) {
    error_ = "frame " + std::to_string(frames_.size()) + " has a palette of " + std::to_string(palette.size()) +
             " bytes, 768 needed";
    return false;
  }
  for (int k = 0; k < kMaxTracks; ++k) {
    if (!audio[k].empty() && options_.track_info[k] == 0) {
      error_ = "frame " + std::to_string(frames_.size()) + " has sound for track " + std::to_string(k + 1) +
               ", which has no TrackInfo";
      return false;
    }
    if (audio[k].size() > 0x7FFFFFF0u) {
      error_ = "audio chunk too large";
      return false;
    }
  }
  std::span<const uint8_t> target = pixels.first(need);
  if (width_ != source_width_ || height_ != source_height_) {
    Pad(pixels);
    target = padded_;
  }
  const Palette shown = ShownPalette(palette.first<kPaletteBytes>());
  // Rebuilding the tables covers 65536 colour pairs, so it is done only when the colours change.
  // The comparison has to precede Code, which makes shown the held palette.
  if (frames_.empty() || shown != held_palette_) chooser_.SetPalette(shown);

  // The first frame is drawn whole: a player that loops without a ring frame decodes
  // it over the last frame's picture, not over black.
  const bool first = frames_.empty();
  // The reference points into frames_, so nothing may be appended there while it is in use.
  CodedFrame &frame = frames_.emplace_back();
  for (int k = 0; k < kMaxTracks; ++k) frame.audio[k].assign(audio[k].begin(), audio[k].end());
  if (!Code(shown, target, chooser_, first, frame)) {
    // A frame that could not be kept is not in the movie; the held picture has
    // moved on, so no later frame can follow it either.
    frames_.pop_back();
    broken_ = true;
    return false;
  }
  // held_ is the coded result, which can differ from the given pixels under a tolerance or
  // quality; the ring frame has to reproduce this picture.
  if (frames_.size() == 1) {
    first_held_ = held_;
    first_palette_ = shown;
  }
  return true;
}

bool Encoder::Write(const std::string &path) {
  if (broken_) return false;
  if (written_) {
    error_ = "the movie was already written";
    return false;
  }
  if (frames_.empty()) {
    error_ = "no frames to write";
    return false;
  }
  // Counted before the ring frame is appended: ten added frames give a frame_count of 10 while
  // frames_ holds 11.
  const auto count = static_cast<uint32_t>(frames_.size());
  if (options_.ring_frame) {
    // The ring frame shows the first frame again, exactly as it was decoded, so that
    // the second frame, coded against that picture, follows it without a seam. It
    // carries the first frame's sound, since a looping player plays it in its place.
    CodedFrame ring;
    ring.audio = frames_.front().audio;
    // exact_ has neither tolerance nor quality, so it needs no SetPalette call. Blocks that
    // already match the last picture may be skipped.
    if (!Code(first_palette_, first_held_, exact_, false, ring)) {
      broken_ = true;
      return false;
    }
    frames_.push_back(std::move(ring));
  }
  MovieShape shape;
  shape.vxr4 = options_.format == Format::kVxr4;
  shape.width = width_;
  shape.height = height_;
  shape.frame_count = count;
  shape.frame_rate = options_.frame_rate;
  shape.flags = FlagsOf(options_);
  shape.track_info = options_.track_info;
  // Set before the steps that can still fail, so a failed write cannot be repeated and append a
  // second ring frame. From here on frames() leaves the ring frame out.
  written_ = true;
  MarkerGuard guard(shape.vxr4, width_ / kBlockSide * (height_ / kBlockSide));
  if (!guard.Keep(*trees_, video_, error_)) return false;
  if (!WriteMovie(path, shape, frames_, video_, guard, *trees_, bytes_, error_)) return false;
  return !options_.verify || VerifyMovie(path, width_, height_, digests_, error_);
}

}  // namespace vexenc
