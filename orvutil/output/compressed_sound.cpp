// CSFile: the chunks of a palette-video track from any sound input, through the one
// chunk coder the palette-video encoder uses too.
#include <algorithm>
#include <memory>
#include <string>

#include "orvutil.h"
#include "orvutil/output/sound_chunk_coder.h"
#include "orvutil/output/track_filler.h"

namespace orv::media {
namespace {

constexpr uint32_t kLevelsPerScheme = 100;
constexpr uint32_t kDefaultLevel = 104;
constexpr uint32_t kFillPattern8 = 0x80808080;
constexpr uint32_t kFillPattern16 = 0;

struct CompressedSound {
  CSFile pub{};  // first: callers read these fields
  std::unique_ptr<SoundChunkCoder> coder;
  std::unique_ptr<TrackFiller> filler;
};

// Milliseconds at the output rate, rounded up to whole frames.
uint32_t MillisToBytes(uint32_t ms, const SFile &in) {
  const uint64_t frames = (uint64_t{ms} * in.rate + 999) / 1000;
  return static_cast<uint32_t>(std::min<uint64_t>(frames * in.bytes_per_frame, UINT32_MAX));
}

// The input's total in the output format, whole frames.
uint32_t ConvertedTotal(const SFile &in) {
  if (in.source_bytes_per_frame == 0 || in.source_rate == 0) return 0;
  const uint64_t frames = uint64_t{in.total} / in.source_bytes_per_frame * in.rate / in.source_rate;
  return static_cast<uint32_t>(std::min<uint64_t>(frames * in.bytes_per_frame, UINT32_MAX));
}

}  // namespace
}  // namespace orv::media

using namespace orv::media;

extern "C" ORV_API CSFile *CSFileOpen(const char *name, uint32_t level, uint32_t loop_input, uint32_t repeat,
                                      uint32_t delay_ms, uint32_t length_ms, uint32_t rate, uint32_t bits,
                                      uint32_t channels, int32_t start, int32_t end, uint32_t track,
                                      uint32_t raw_format, uint32_t raw_offset, ORVMessageFn callback) noexcept {
  try {
    if (raw_format) {
      rate = raw_format >> 3;
      bits = channels = 0;
    }
    SFile *input = SFileOpen(name, rate, bits, channels, start, end, track, raw_format, raw_offset, callback);
    if (!input) return nullptr;
    auto f = std::make_unique<CompressedSound>();
    CSFile &pub = f->pub;
    pub.input = input;
    pub.quality = level % kLevelsPerScheme;
    pub.pass_through = raw_format >= 4 ? 1 : 0;
    pub.fill_pattern = input->bits == 8 ? kFillPattern8 : kFillPattern16;
    pub.delay = pub.delay_left = MillisToBytes(delay_ms, *input);
    pub.length = pub.length_left = length_ms && !pub.pass_through ? MillisToBytes(length_ms, *input) : ConvertedTotal(*input);
    pub.loop_input = loop_input ? 1 : 0;
    pub.repeat = repeat ? 1 : 0;
    const SoundFormat format{input->rate, input->channels, input->bits};
    const bool transform = !pub.pass_through && level / kLevelsPerScheme != 0 && input->bits == 16 &&
                           input->rate >= kTransformMinRate;
    std::string error;
    if (pub.pass_through) {
      f->coder = SoundChunkCoder::Create(format, SoundCoding::kRaw, 0, error);
    } else if (transform) {
      f->coder = SoundChunkCoder::Create(format, SoundCoding::kTransform, pub.quality, error);
    }
    // A codec that will not open leaves differential PCM.
    if (!f->coder) f->coder = SoundChunkCoder::Create(format, SoundCoding::kDpcm, pub.quality, error);
    if (!f->coder) {
      SFileClose(input);
      return nullptr;
    }
    pub.transform = f->coder->transform();
    for (size_t i = 0; i < 4; ++i) pub.coders[i] = f->coder->coders()[i];
    pub.delta_mask = f->coder->rule().delta_mask;
    pub.exactness_threshold = f->coder->rule().exactness_threshold;
    const TrackShape shape{pub.delay, pub.length, pub.loop_input != 0, pub.repeat != 0,
                           static_cast<uint8_t>(pub.fill_pattern)};
    f->filler = std::make_unique<TrackFiller>(input, &pub, shape);
    return &f.release()->pub;
  } catch (...) {
    return nullptr;
  }
}

extern "C" ORV_API void CSFileSetOutput(CSFile *file, ORVFile *output) noexcept {
  if (!file) return;
  auto *f = reinterpret_cast<CompressedSound *>(file);
  file->output = output;
  f->coder->SetOutput(output);
}

extern "C" ORV_API uint32_t CSFilePut(CSFile *file, uint32_t bytes) noexcept {
  if (!file || !file->output || bytes == 0) return 0;
  auto *f = reinterpret_cast<CompressedSound *>(file);
  try {
    if (!file->repeat) bytes = std::min(bytes, file->length_left);
    ChunkSizes sizes;
    if (!f->coder->Put(*f->filler, bytes, sizes)) return 0;
    file->chunk_decoded_bytes = sizes.decoded;
    file->chunk_bytes = sizes.chunk;
    file->total_decoded_bytes += sizes.decoded;
    file->total_chunk_bytes += sizes.chunk;
    return sizes.decoded;
  } catch (...) {
    return 0;
  }
}

extern "C" ORV_API void CSFileClose(CSFile *file) noexcept {
  if (!file) return;
  auto *f = reinterpret_cast<CompressedSound *>(file);
  SFileClose(file->input);
  delete f;
}

extern "C" ORV_API void CSFileCommandline(char *command_line, uint32_t *level, uint32_t *p, uint32_t *rate,
                                          uint32_t *bits, uint32_t *channels, int32_t *start, int32_t *end,
                                          uint32_t *track, uint32_t *raw_format, uint32_t *raw_offset) noexcept {
  if (!command_line) return;
  const int32_t l = GetSwitchNum(command_line, 'L', static_cast<int32_t>(kDefaultLevel));
  const int32_t pass = GetSwitch(command_line, 'P');
  if (level) *level = static_cast<uint32_t>(l);
  if (p) *p = pass ? 1 : 0;
  SFileCommandLine(command_line, rate, bits, channels, start, end, track, raw_format, raw_offset);
}
