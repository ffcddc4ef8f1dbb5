// AVI output through the kit's AVI writer: uncompressed bitmaps (8 or 24 bits) or
// Motion-JPEG, and a PCM sound track kept a lead ahead of the video.
#include <algorithm>
#include <cstring>

#include "orvutil/output/ogfile_state.h"
#include "orvutil/output/ogfile_texts.h"

namespace orv::output {
namespace {

// Low byte first, whatever the host's byte order; bits above 16 are dropped. 0x1234 is stored as
// 34 12.
void Put16(uint8_t *at, uint32_t v) {
  at[0] = static_cast<uint8_t>(v);
  at[1] = static_cast<uint8_t>(v >> 8);
}
void Put32(uint8_t *at, uint32_t v) {
  Put16(at, v);
  Put16(at + 2, v >> 16);
}

// The 40-byte header of the frame bitmap, as the video stream's format carries it.
void FillBitmapHeader(const OGFile &file, std::array<uint8_t, 40> &header) {
  // Rows are padded to 4 bytes: 5 pixels of 24 bits are 120 bits, (120 + 31) / 32 = 4 words, so 16
  // bytes for 15 bytes of pixels.
  const uint32_t pitch = (file.output_bits * file.width + 31) / 32 * 4;
  header.fill(0);
  Put32(&header[0], kBitmapHeaderBytes);
  Put32(&header[4], file.width);
  Put32(&header[8], file.height);
  Put16(&header[12], 1);
  Put16(&header[14], file.output_bits);
  Put32(&header[20], pitch * file.height);
  Put32(&header[32], file.output_bits == 8 ? 256 : 0);
}

// The 18-byte PCM wave format record.
void FillWaveFormat(OGFile &file, uint32_t channels, uint32_t rate, uint32_t bytes_per_second, uint32_t align,
                    uint32_t bits) {
  uint8_t *f = file.sound_format;
  Put16(f, kWaveFormatPcm);
  Put16(f + 2, channels);
  Put32(f + 4, rate);
  Put32(f + 8, bytes_per_second);
  Put16(f + 12, align);
  Put16(f + 14, bits);
  Put16(f + 16, 0);
}

void UpdateBytesWritten(OGFile &file, const OGFileState &state) {
  // The record's counter has 32 bits, so a larger file holds it at UINT32_MAX instead of letting
  // it wrap.
  file.bytes_written = static_cast<uint32_t>(std::min<uint64_t>(state.avi->bytes_written(), UINT32_MAX));
}

}  // namespace

// Nothing is created until MayWrite has agreed. On false the caller, CreateOutput, frees the
// record and the state, so there is no cleanup here. The refusal of an overwrite is reported by
// MayWrite itself, the other failures by this function.
bool CreateAvi(OGFile &file, OGFileState &state, const char *name, uint32_t flags) {
  std::snprintf(file.name, sizeof file.name, "%s", name);
  std::snprintf(file.summary, sizeof file.summary, "%s", name);
  if (!MayWrite(file, name, flags)) return false;
  ORVAVIInit();
  if (!SizesFit(file.width, file.height, file.source_pitch)) {
    Report(file, kErrorCreatingAvi);
    return false;
  }
  // The writer builds the file under a temporary name and replaces the old file only
  // when it is complete, so an existing file survives a failed conversion.
  const avi::VideoFormat video{file.width, file.height, file.output_bits, file.rate_numerator, file.rate_denominator};
  avi::WriterOptions options;
  options.codec = state.choices.avi_codec;
  options.quality = state.choices.avi_quality;
  std::string error;
  state.avi = avi::AviWriter::Create(name, video, options, error);
  if (!state.avi) {
    Report(file, kErrorCreatingAvi);
    return false;
  }
  FillBitmapHeader(file, state.frame_header);
  // Widening before the multiplication keeps the product from wrapping at 32 bits.
  const size_t pixels = static_cast<size_t>(file.width) * file.height;
  if (file.output_bits == 8)
    state.frame8.resize(pixels);
  else
    state.frame32.resize(pixels);
  // These are borrowed views of what the state owns. One writer object serves as both file and
  // video stream, and CloseAvi clears the pointers when it destroys it. The frame buffer must not
  // be resized after this point, or frame_start would dangle.
  file.avi_file = state.avi.get();
  file.video_stream = state.avi.get();
  file.frame_header = state.frame_header.data();
  file.frame_palette = file.output_bits == 8 ? state.frame_palette.data() : nullptr;
  // A 24-bit output still keeps its frame as 32-bit words, so the pitch is 4 bytes per pixel: 1280
  // for a width of 320. This is not the padded pitch in the bitmap header.
  file.frame_pitch = static_cast<int32_t>(file.width * (file.output_bits == 8 ? 1 : 4));
  file.frame_start = file.output_bits == 8 ? state.frame8.data() : reinterpret_cast<uint8_t *>(state.frame32.data());
  file.avi_open = 1;
  return true;
}

// Brings the frame to rows of exactly w pixels, the form the frame buffers have, and passes it on.
// source_pitch counts pixels, not bytes: one byte each for indexed frames, one 32-bit word each
// for true colour.
void PutAvi(OGFile &file, OGFileState &state, const void *pixels, const uint8_t *palette) {
  const uint32_t w = file.width, h = file.height, pitch = file.source_pitch;
  bool ok = false;
  if (file.output_bits == 8) {
    const auto *in = static_cast<const uint8_t *>(pixels);
    for (uint32_t y = 0; y < h; ++y)
      std::memcpy(&state.frame8[static_cast<size_t>(y) * w], in + static_cast<size_t>(y) * pitch, w);
    // The incoming palette has 3 bytes per colour, red first; the record's copy has 4 per colour,
    // blue first, with the fourth byte left alone. The writer below is given the incoming form.
    for (int i = 0; i < 256; ++i) {
      state.frame_palette[4 * i] = palette[3 * i + 2];
      state.frame_palette[4 * i + 1] = palette[3 * i + 1];
      state.frame_palette[4 * i + 2] = palette[3 * i];
    }
    ok = state.avi->PutFrame8(state.frame8.data(), palette);
  } else {
    // A true-colour frame whose pitch equals the width goes to the writer straight from the
    // caller's memory, without a copy.
    const uint32_t *frame = static_cast<const uint32_t *>(pixels);
    if (!file.true_colour) {  // 8-bit frames into 24-bit output: through the palette
      const auto *in = static_cast<const uint8_t *>(pixels);
      for (uint32_t y = 0; y < h; ++y) {
        for (uint32_t x = 0; x < w; ++x) {
          const uint8_t *rgb = palette + 3 * in[static_cast<size_t>(y) * pitch + x];
          // Packs red, green and blue downwards from bit 16: 255, 128, 0 becomes 0x00FF8000.
          state.frame32[static_cast<size_t>(y) * w + x] = static_cast<uint32_t>(rgb[0] << 16 | rgb[1] << 8 | rgb[2]);
        }
      }
      frame = state.frame32.data();
    } else if (pitch != w) {
      for (uint32_t y = 0; y < h; ++y)
        std::memcpy(&state.frame32[static_cast<size_t>(y) * w], frame + static_cast<size_t>(y) * pitch, w * 4u);
      frame = state.frame32.data();
    }
    ok = state.avi->PutFrame32(frame);
  }
  // The error flag is only ever set here, so one failed frame marks the whole output. The frame is
  // counted either way.
  if (!ok || state.avi->write_error()) file.write_error = 1;
  ++file.frames_written;
  UpdateBytesWritten(file, state);
}

// Returns how many bytes of sound the caller should supply next. The first successful call also
// opens the sound stream and fixes its format; later calls go by the stored rate and ignore the
// arguments.
uint32_t AviSoundAmount(OGFile &file, OGFileState &state, uint32_t samples_per_second, uint32_t bits,
                        uint32_t channels) {
  if (!state.avi) return 0;
  if (!file.sound_stream) {
    const uint32_t align = bits * channels / 8;
    const uint64_t bytes_per_second = static_cast<uint64_t>(samples_per_second) * align;
    // AddSound comes last, so no stream is added for a format that fails the other tests.
    // Rejecting a zero align and a zero rate_numerator here also protects the divisions below,
    // which run only once the stream exists.
    if (align == 0 || bytes_per_second > UINT32_MAX || file.rate_numerator == 0 ||
        !state.avi->AddSound({samples_per_second, bits, channels})) {
      Report(file, kErrorCreatingSound);
      return 0;
    }
    state.block_align = align;
    state.bytes_per_second = static_cast<uint32_t>(bytes_per_second);
    // The lead is three quarters of a second, rounded up to a multiple of 4 samples: 44100 Hz
    // gives 33075, then 33076, which is 132304 bytes at 4 bytes per sample.
    const uint32_t initial_frames = (samples_per_second * 3 / 4 + 3) & ~3u;
    file.sound_preload = initial_frames * align;
    FillWaveFormat(file, channels, samples_per_second, state.bytes_per_second, align, bits);
    // The length of the video in bytes of sound: 176400 bytes per second, 100 frames at 10/1 per
    // second give 1764000.
    const uint64_t total = bytes_per_second * file.rate_denominator * file.frame_count / file.rate_numerator;
    // Both the total and its 32-bit cap are rounded down to whole blocks, so the track can't end
    // inside a sample.
    file.sound_total = static_cast<uint32_t>(std::min<uint64_t>(total / align * align, UINT32_MAX / align * align));
    file.sound_remaining = file.sound_total;
    file.sound_stream = state.avi.get();
  }
  // Enough to keep the sound a preload ahead of the frames written so far.
  const int64_t due = static_cast<int64_t>(static_cast<uint64_t>(state.bytes_per_second) * file.sound_chunks *
                                           file.rate_denominator / file.rate_numerator) +
                      file.sound_preload - file.sound_written;
  // Elapsed time is counted in sound_chunks, one frame's duration for each PutAviSound call. With
  // the figures above, the first call is due 132304 bytes; once those are written, the next is due
  // 17640, a tenth of a second. Sound already ahead gives 0, and the end of the track limits the
  // rest.
  return static_cast<uint32_t>(std::min<int64_t>(file.sound_remaining, std::max<int64_t>(0, due)));
}

// Data is ignored until AviSoundAmount has opened the stream, so that call must come first.
void PutAviSound(OGFile &file, OGFileState &state, const void *data, uint32_t bytes) {
  if (!file.sound_stream || !data || state.block_align == 0) return;
  // Only whole blocks are written: with 4-byte blocks, 10 bytes count as 2 samples and the last 2
  // bytes are dropped.
  const uint32_t samples = bytes / state.block_align;
  const uint32_t whole = samples * state.block_align;
  if (whole != 0) {
    if (!state.avi->PutSound(static_cast<const uint8_t *>(data), whole) || state.avi->write_error())
      file.write_error = 1;
    UpdateBytesWritten(file, state);
  }
  file.sound_position += samples;
  file.sound_written += whole;
  // The minimum keeps the unsigned remainder from wrapping when the caller supplies more than was
  // left.
  file.sound_remaining -= std::min(file.sound_remaining, whole);
  // Counted even when no whole block came, because the next amount due depends on it.
  ++file.sound_chunks;
}

uint32_t CloseAvi(OGFile &file, OGFileState &state) {
  if (!state.avi) return 0;
  const uint64_t size = state.avi->Close();
  state.avi.reset();
  // These pointed at the writer just destroyed. With sound_stream null, PutAviSound ignores
  // further data.
  file.avi_file = file.video_stream = file.sound_stream = nullptr;
  return static_cast<uint32_t>(std::min<uint64_t>(size, UINT32_MAX));
}

}  // namespace orv::output
