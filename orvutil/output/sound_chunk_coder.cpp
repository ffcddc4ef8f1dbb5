// The three chunk forms and their common framing.
#include "orvutil/output/sound_chunk_coder.h"

#include <algorithm>

namespace orv::media {
namespace {

// The rate shares the TrackInfo word with the flag bits, so it may not exceed its mask.
constexpr uint32_t kMaxRate = kTrackRateMask;

bool Check(const SoundFormat &f, SoundCoding coding, uint32_t quality, std::string &error) {
  if (f.bits != 8 && f.bits != 16) {
    error = std::to_string(f.bits) + "-bit samples are not supported (8 or 16)";
  } else if (f.channels != 1 && f.channels != 2) {
    error = std::to_string(f.channels) + " channels are not supported (1 or 2)";
  } else if (f.rate == 0 || f.rate > kMaxRate) {
    error = "a rate of " + std::to_string(f.rate) + " Hz is not supported (1 to " + std::to_string(kMaxRate) + ")";
  } else if (quality > kMaxSoundQuality) {
    error = "sound quality " + std::to_string(quality) + " is above " + std::to_string(kMaxSoundQuality);
  } else if (coding == SoundCoding::kTransform && (f.bits != 16 || f.rate < kTransformMinRate)) {
    error = "transform audio needs 16-bit sound at " + std::to_string(kTransformMinRate) + " Hz or more";
  } else {
    return true;
  }
  return false;
}

}  // namespace

// Raw coding opens nothing, differential PCM opens the byte coders and transform audio opens the
// codec. When an open fails, the early return destroys the half-built coder, and its destructor
// closes what was already opened.
std::unique_ptr<SoundChunkCoder> SoundChunkCoder::Create(const SoundFormat &format, SoundCoding coding,
                                                         uint32_t quality, std::string &error) {
  if (!Check(format, coding, quality, error)) return nullptr;
  auto coder = std::make_unique<SoundChunkCoder>(Key{}, format, coding, quality);
  if (coding == SoundCoding::kTransform) {
    coder->transform_ = TAEncOpen(format.rate, format.channels);
    if (!coder->transform_) {
      error = "out of memory";
      return nullptr;
    }
  } else if (coding == SoundCoding::kDpcm) {
    for (Huff *&h : coder->coders_) {
      h = HuffOpen(1);
      if (!h) {
        error = "out of memory";
        return nullptr;
      }
    }
  }
  return coder;
}

SoundChunkCoder::SoundChunkCoder(Key, const SoundFormat &format, SoundCoding coding, uint32_t quality)
    : format_(format), coding_(coding), quality_(quality), rule_(DeltaRuleFor(quality, format.bits)) {}

SoundChunkCoder::~SoundChunkCoder() {
  for (Huff *h : coders_) HuffClose(h);
  TAEncClose(transform_);
}

// The byte coders hold the output themselves, so they must change file together with output_. The
// transform codec needs no such call: it returns its frames in memory and PutTransform writes
// them.
void SoundChunkCoder::SetOutput(ORVFile *output) {
  output_ = output;
  for (Huff *h : coders_) HuffSetOutput(h, output);
}

// Transform audio sets two flags, compressed and transform. A 16-bit stereo transform track at
// 44100 Hz thus has all five flags set and 44100 in the rate bits.
uint32_t SoundChunkCoder::TrackInfo() const {
  uint32_t info = kTrackPresent | (format_.rate & kTrackRateMask);
  if (format_.bits == 16) info |= kTrack16Bit;
  if (format_.channels == 2) info |= kTrackStereo;
  if (coding_ != SoundCoding::kRaw) info |= kTrackCompressed;
  if (coding_ == SoundCoding::kTransform) info |= kTrackTransform;
  return info;
}

// Clearing sizes first makes an empty request read as "no chunk". With 16-bit stereo a sample
// frame is 4 bytes, so a request for 1003 becomes 1000, and one for 3 succeeds without writing.
bool SoundChunkCoder::Put(SoundSource &source, uint32_t bytes, ChunkSizes &sizes) {
  sizes = {};
  if (!output_) return false;
  bytes -= bytes % format_.FrameBytes();
  if (bytes == 0) return true;
  switch (coding_) {
    case SoundCoding::kRaw: return PutRaw(source, bytes, sizes);
    case SoundCoding::kDpcm: return PutDpcm(source, bytes, sizes);
    case SoundCoding::kTransform: return PutTransform(source, bytes, sizes);
  }
  return false;
}

// The buffer only grows, so its size says nothing about the current chunk; use the returned count.
// The count is capped at the request and loses any partial sample frame at its end.
uint32_t SoundChunkCoder::Fill(SoundSource &source, uint32_t bytes) {
  if (buffer_.size() < bytes) buffer_.resize(bytes);
  uint32_t got = std::min(source.Read({buffer_.data(), bytes}), bytes);
  return got - got % format_.FrameBytes();
}

// The length is known only now, so it replaces the placeholder at start. It counts itself and the
// padding: 17 bytes from start get 3 zeros and the word becomes 20. The outer modulo keeps an
// aligned chunk from gaining 4 more. Alignment is relative to the chunk, not the file.
bool SoundChunkCoder::Finish(uint32_t start, bool pad, ChunkSizes &sizes, uint32_t decoded) {
  if (pad) {
    static constexpr uint8_t kZeros[kChunkAlign] = {};
    const uint32_t length = ORVFileGetPos(output_) - start;
    ORVFilePut(output_, kZeros, (kChunkAlign - length % kChunkAlign) % kChunkAlign);
  }
  const uint32_t end = ORVFileGetPos(output_);
  ORVFileSetPos(output_, start);
  ORVFilePut32(output_, end - start);
  // Back to the end, or the next chunk would overwrite this one's data.
  ORVFileSetPos(output_, end);
  sizes.decoded = decoded;
  sizes.chunk = end - start;
  return output_->write_error == 0;
}

bool SoundChunkCoder::PutRaw(SoundSource &source, uint32_t bytes, ChunkSizes &sizes) {
  const uint32_t got = Fill(source, bytes);
  if (got == 0) return true;
  const uint32_t start = ORVFileGetPos(output_);
  ORVFilePut32(output_, 0);
  ORVFilePut(output_, buffer_.data(), got);
  return Finish(start, false, sizes, got);
}

// Layout: length word, decoded byte count, then the packet. The count can go out at once because
// Fill has already fixed it.
bool SoundChunkCoder::PutDpcm(SoundSource &source, uint32_t bytes, ChunkSizes &sizes) {
  const uint32_t got = Fill(source, bytes);
  if (got == 0) return true;
  // One delta per sample of each channel: 4000 bytes of 16-bit stereo need 2000.
  const size_t samples = got / (format_.bits / 8);
  if (deltas_.size() < samples) deltas_.resize(samples);
  const uint32_t start = ORVFileGetPos(output_);
  ORVFilePut32(output_, 0);
  ORVFilePut32(output_, got);
  if (!WriteDpcmPacket({buffer_.data(), got}, format_, rule_, coders_, output_, deltas_)) return false;
  return Finish(start, true, sizes, got);
}

// Codes frames while the next one still fits the request. The codec's input area
// keeps what was read for a frame that did not fit, for the next chunk.
bool SoundChunkCoder::PutTransform(SoundSource &source, uint32_t bytes, ChunkSizes &sizes) {
  uint32_t start = 0;
  uint32_t decoded = 0;
  bool started = false;
  for (;;) {
    void *where = nullptr;
    uint32_t capacity = 0;
    TAEncGetInput(transform_, &where, &capacity);
    // Bytes staged by an earlier call are topped up, not read again. A short read marks the end of
    // the source for good, so it is not asked again.
    if (staged_ < capacity && !source_ended_) {
      auto *area = static_cast<uint8_t *>(where);
      const uint32_t want = capacity - staged_;
      uint32_t got = std::min(source.Read({area + staged_, want}), want);
      got -= got % format_.FrameBytes();
      if (got < want) source_ended_ = true;
      staged_ += got;
    }
    // Input the codec has taken but its frames do not yet stand for. After the source ends, frames
    // with no new input go on until this reaches 0.
    const uint64_t waiting = coded_input_ - represented_;
    if (staged_ == 0 && waiting == 0) break;  // all of the sound is coded
    // A frame stands for at most what is waiting plus what it takes, and for no more
    // than its own step (the capacity of a frame after the first).
    const uint64_t most = first_frame_ ? staged_ : std::min<uint64_t>(capacity, waiting + staged_);
    // If each frame can stand for 4096 bytes, a request for 10000 takes two: a third would make
    // 12288. A request below one frame writes nothing, and the staged input stays for the next
    // call.
    if (decoded + most > bytes) break;
    // The two placeholder words are written only once a frame is certain to follow, so no empty
    // chunk is left behind.
    if (!started) {
      start = ORVFileGetPos(output_);
      ORVFilePut32(output_, 0);
      ORVFilePut32(output_, 0);
      started = true;
    }
    uint32_t length = 0, represented = 0;
    const void *frame = TAEncFrame(transform_, quality_, staged_, &length, &represented);
    ORVFilePut(output_, frame, length);
    coded_input_ += staged_;
    represented_ += represented;
    // The codec has consumed its input area, so the next pass fills it from the start.
    staged_ = 0;
    first_frame_ = false;
    decoded += represented;
    // A frame that stands for nothing changes neither decoded nor the waiting count; with no input
    // left the loop would never end.
    if (represented == 0) break;
  }
  if (!started) return true;
  const uint32_t end = ORVFileGetPos(output_);
  // The decoded count sits right after the length word. The position must return to the end before
  // Finish, which measures the chunk from it.
  ORVFileSetPos(output_, start + kLengthWordBytes);
  ORVFilePut32(output_, decoded);
  ORVFileSetPos(output_, end);
  return Finish(start, true, sizes, decoded);
}

}  // namespace orv::media
