// CSFile: the chunks of a palette-video track from any sound input, through the one
// chunk coder the palette-video encoder uses too.
#include <algorithm>
#include <memory>
#include <string>

#include "orvutil.h"
#include "orvutil/output/compressed_sound.h"
#include "orvutil/output/sound_chunk_coder.h"
#include "orvutil/output/track_filler.h"

namespace orv::media {
namespace {

// Turns an open sound input into the compressed chunks of a track, keeping the public record, the
// coder and the filler in one heap object. CSFileOpen opens the input, makes a TrackPlan from its
// arguments and calls OpenTrackSound. An output must be set before CSFilePut does any work; each
// put then has the coder draw bytes through the filler and adds the sizes to the record.
// CSFileClose ends the input and the record together.
constexpr uint32_t kLevelsPerScheme = 100;
// The hundreds choose the coding and the remainder is the quality: 104 asks for transform audio at
// quality 4, and 4 for differential PCM at the same quality.
constexpr uint32_t kDefaultLevel = 104;
// Silence is the middle value 0x80 for unsigned 8-bit samples and 0 for signed 16-bit ones.
constexpr uint32_t kFillPattern8 = 0x80808080;
constexpr uint32_t kFillPattern16 = 0;

struct CompressedSound {
  // Must stay the first member, because the functions below cast a pointer to it back to the whole
  // object.
  CSFile pub{};  // first: callers read these fields
  std::unique_ptr<SoundChunkCoder> coder;
  std::unique_ptr<TrackFiller> filler;
};

// Milliseconds at the output rate, rounded up to whole frames.
uint32_t MillisToBytes(uint32_t ms, const SFile &in) {
  // 10 ms at 22050 Hz is 220.5 frames, which becomes 221, or 884 bytes with 4-byte frames.
  const uint64_t frames = (uint64_t{ms} * in.rate + 999) / 1000;
  return static_cast<uint32_t>(std::min<uint64_t>(frames * in.bytes_per_frame, UINT32_MAX));
}

// The input's total in the output format, whole frames.
uint32_t ConvertedTotal(const SFile &in) {
  if (in.source_bytes_per_frame == 0 || in.source_rate == 0) return 0;
  // Whole source frames are counted first and then scaled by the rates: 176400 bytes in 4-byte
  // frames at 44100 Hz are 44100 frames, or 22050 at an output rate of 22050 Hz.
  const uint64_t frames = uint64_t{in.total} / in.source_bytes_per_frame * in.rate / in.source_rate;
  return static_cast<uint32_t>(std::min<uint64_t>(frames * in.bytes_per_frame, UINT32_MAX));
}

}  // namespace

SoundCoding CodingForLevel(uint32_t level, const SFile &input) {
  const bool transform = level / kLevelsPerScheme != 0 && input.bits == 16 && input.rate >= kTransformMinRate;
  return transform ? SoundCoding::kTransform : SoundCoding::kDpcm;
}

CSFile *OpenTrackSound(SFile *input, const TrackPlan &plan, std::string &error) {
  auto f = std::make_unique<CompressedSound>();
  const SoundFormat format{input->rate, input->channels, input->bits};
  f->coder = SoundChunkCoder::Create(format, plan.coding, plan.quality, error);
  // Returning here frees the half-built record but leaves the input open, so the caller can try
  // again with another coding.
  if (!f->coder) return nullptr;
  CSFile &pub = f->pub;
  pub.input = input;
  pub.quality = plan.quality;
  pub.pass_through = plan.coding == SoundCoding::kRaw ? 1 : 0;
  pub.fill_pattern = input->bits == 8 ? kFillPattern8 : kFillPattern16;
  pub.delay = pub.delay_left = plan.delay_bytes;
  pub.length = pub.length_left = plan.length_bytes ? *plan.length_bytes : ConvertedTotal(*input);
  pub.loop_input = plan.loop_input ? 1 : 0;
  pub.repeat = plan.repeat ? 1 : 0;
  pub.transform = f->coder->transform();
  for (size_t i = 0; i < 4; ++i) pub.coders[i] = f->coder->coders()[i];
  pub.delta_mask = f->coder->rule().delta_mask;
  pub.exactness_threshold = f->coder->rule().exactness_threshold;
  const TrackShape shape{pub.delay, pub.length, pub.loop_input != 0, pub.repeat != 0,
                         static_cast<uint8_t>(pub.fill_pattern)};
  // The record already lives on the heap, so the address given to the filler stays valid after the
  // release below.
  f->filler = std::make_unique<TrackFiller>(input, &pub, shape);
  return &f.release()->pub;
}

bool PutTrackChunk(CSFile *file, uint32_t bytes, ChunkSizes &sizes) {
  auto *f = reinterpret_cast<CompressedSound *>(file);
  sizes = {};
  // On failure the record's chunk sizes and running totals keep their earlier values.
  if (!f->coder->Put(*f->filler, bytes, sizes)) return false;
  file->chunk_decoded_bytes = sizes.decoded;
  file->chunk_bytes = sizes.chunk;
  file->total_decoded_bytes += sizes.decoded;
  file->total_chunk_bytes += sizes.chunk;
  return true;
}

uint32_t TrackInfoOf(const CSFile *file) { return reinterpret_cast<const CompressedSound *>(file)->coder->TrackInfo(); }

}  // namespace orv::media

using namespace orv::media;

extern "C" ORV_API CSFile *CSFileOpen(const char *name, uint32_t level, uint32_t loop_input, uint32_t repeat,
                                      uint32_t delay_ms, uint32_t length_ms, uint32_t rate, uint32_t bits,
                                      uint32_t channels, int32_t start, int32_t end, uint32_t track,
                                      uint32_t raw_format, uint32_t raw_offset, ORVMessageFn callback) noexcept {
  try {
    if (raw_format) {
      // A raw word carries its own rate, which replaces the caller's; zero bits and channels go to
      // SFileOpen with it.
      rate = raw_format >> 3;
      bits = channels = 0;
    }
    std::unique_ptr<SFile, decltype(&SFileClose)> input(
        SFileOpen(name, rate, bits, channels, start, end, track, raw_format, raw_offset, callback), &SFileClose);
    if (!input) return nullptr;
    TrackPlan plan;
    plan.quality = level % kLevelsPerScheme;
    // The rate starts at bit 3, so a raw word with any rate in it is at least 8 and its bytes pass
    // through uncoded.
    plan.coding = raw_format >= 4 ? SoundCoding::kRaw : CodingForLevel(level, *input);
    plan.delay_bytes = MillisToBytes(delay_ms, *input);
    // For sound passed through raw the length argument is ignored, and the track gets the input's
    // converted total.
    if (length_ms && plan.coding != SoundCoding::kRaw) plan.length_bytes = MillisToBytes(length_ms, *input);
    plan.loop_input = loop_input != 0;
    plan.repeat = repeat != 0;
    std::string error;
    CSFile *file = OpenTrackSound(input.get(), plan, error);
    if (!file && plan.coding == SoundCoding::kTransform) {
      // A codec that will not open leaves differential PCM.
      plan.coding = SoundCoding::kDpcm;
      file = OpenTrackSound(input.get(), plan, error);
    }
    // From here the record owns the input. Until then the smart pointer closes it on every way
    // out, exceptions included.
    if (file) input.release();
    return file;
  } catch (...) {
    return nullptr;
  }
}

extern "C" ORV_API void CSFileSetOutput(CSFile *file, ORVFile *output) noexcept {
  if (!file) return;
  auto *f = reinterpret_cast<CompressedSound *>(file);
  file->output = output;
  // The output is kept twice: CSFilePut tests the record's copy, while the coder is told
  // separately.
  f->coder->SetOutput(output);
}

extern "C" ORV_API uint32_t CSFilePut(CSFile *file, uint32_t bytes) noexcept {
  if (!file || !file->output || bytes == 0) return 0;
  try {
    // Without repeat, a request for 4096 bytes with 1000 left asks the coder for 1000.
    if (!file->repeat) bytes = std::min(bytes, file->length_left);
    ChunkSizes sizes;
    return PutTrackChunk(file, bytes, sizes) ? sizes.decoded : 0;
  } catch (...) {
    return 0;
  }
}

// Closes the input as well, so a caller must not close it separately once CSFileOpen or
// OpenTrackSound has succeeded.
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
  // Level and pass are stored only where the caller gave a pointer; the remaining switches are
  // left to SFileCommandLine.
  if (level) *level = static_cast<uint32_t>(l);
  if (p) *p = pass ? 1 : 0;
  SFileCommandLine(command_line, rate, bits, channels, start, end, track, raw_format, raw_offset);
}
