// The palette-video encoder: frames in, a complete movie file out.
//
//   std::string error;
//   auto enc = vexenc::Encoder::Create(options, width, height, error);
//   for each frame: enc->AddFrame(pixels, palette, audio);
//   enc->Write("out.vxr");
//
// Frames are coded as they come, against the picture the decoder will hold; the
// trees are built from the whole movie, so the file is written at the end.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "vex/encoder/block_choice.h"
#include "vex/encoder/movie_writer.h"
#include "vex/encoder/options.h"
#include "vex/encoder/palette_coder.h"
#include "vex/encoder/run_builder.h"
#include "vex/encoder/tree_coder.h"
#include "vex/format/file_layout.h"

namespace vexenc {

// Frames of any size up to this many pixels across and down.
inline constexpr uint32_t kMaxSide = vexor::kMaxFrameSide;

// Per track, the frame's audio chunk as the track's reader takes it after the length
// word (raw samples, or the decoded size and the packet); empty for none.
using AudioChunks = std::array<std::span<const uint8_t>, kMaxTracks>;

class Encoder {
 public:
  // Null with `error` set for a size of 0 or above kMaxSide, a bad option or no memory.
  // A width or height that is not a multiple of 4 is padded to one by repeating the
  // last column or row; the movie has the padded size.
  static std::unique_ptr<Encoder> Create(const Options &options, uint32_t width, uint32_t height,
                                         std::string &error);

 private:
  struct Key {};  // only Create makes encoders

 public:
  Encoder(Key, const Options &options, uint32_t source_width, uint32_t source_height);

  // pixels: width x height indices, top row first; palette: 256 x red, green, blue.
  bool AddFrame(std::span<const uint8_t> pixels, std::span<const uint8_t> palette,
                const AudioChunks &audio = {});

  // Writes the movie (see WriteMovie), once, and with options.verify checks it.
  // Refused when no frame was added. A movie that fails the check stays written.
  bool Write(const std::string &path);

  const std::string &error() const { return error_; }
  uint32_t width() const { return width_; }    // padded
  uint32_t height() const { return height_; }  // padded
  // Frames added (the ring frame not counted).
  uint32_t frames() const {
    return static_cast<uint32_t>(frames_.size() - (written_ && options_.ring_frame ? 1 : 0));
  }
  uint64_t bytes_written() const { return bytes_; }

 private:
  void Pad(std::span<const uint8_t> pixels);
  // draw_all: no block is kept from the picture before (the first frame).
  void CodePicture(const BlockChooser &chooser, std::span<const uint8_t> target, bool draw_all);
  bool Code(const Palette &shown, std::span<const uint8_t> target, const BlockChooser &chooser, bool draw_all,
            CodedFrame &out);

  Options options_;
  uint32_t source_width_, source_height_;
  uint32_t width_, height_;
  BlockChooser chooser_;
  BlockChooser exact_;  // the ring frame must land exactly on the first frame
  RunBuilder runs_;
  FrameOps ops_;  // the frame being coded
  FrameStore video_;
  std::unique_ptr<TreeCoder> trees_;
  std::vector<uint8_t> padded_;
  std::vector<uint8_t> held_;         // the decoder's picture after the last frame
  std::vector<uint8_t> first_held_;   // ... after the first frame
  Palette held_palette_{};
  Palette first_palette_{};
  std::vector<CodedFrame> frames_;
  std::vector<uint64_t> digests_;  // what each record shows, with options_.verify
  uint64_t bytes_ = 0;
  bool written_ = false;
  bool broken_ = false;  // a coded frame could not be kept: nothing more can be done
  std::string error_;
};

}  // namespace vexenc
