// Motion-JPEG video chunks: each chunk is one JPEG picture, or two fields.
#include "orvutil/formats/avi/jpeg_codec.h"
#include "orvutil/formats/avi/video_decoder.h"

namespace orv::avi {

namespace {

class MjpegDecoder final : public VideoDecoder {
 public:
  bool Decode(std::span<const uint8_t> chunk, Picture &picture) override {
    return jpeg_.Decode(chunk, picture.pixels.data(), picture.width, picture.height);
  }

 private:
  formats::JpegDecoder jpeg_;
};

}  // namespace

std::unique_ptr<VideoDecoder> CreateMjpegDecoder() { return std::make_unique<MjpegDecoder>(); }

}  // namespace orv::avi
