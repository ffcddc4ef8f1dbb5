/*
 * Serves an AVI stream by position on top of AviReader: pictures by frame number, PCM by byte.
 * Opening finds the stream and checks its format; for video it also sets up the decoder, for sound
 * it builds a table of chunk start positions. A frame request picks the frame to start from, then
 * for each frame up to the wanted one brings the palette up to date and decodes the chunk into the
 * shared picture. That picture, the number of the frame it shows and the count of palette changes
 * applied to it must move together, since each request continues from where the last one ended.
 */
#include "orvutil/formats/avi/avi_streams.h"

#include <algorithm>
#include <cstdio>

#include "orvutil/formats/avi/avi_format.h"

namespace orv::avi {

std::unique_ptr<AviVideo> AviVideo::Open(const char *name, std::string &error) {
  auto reader = AviReader::Open(name, error);
  if (!reader) return nullptr;
  const int stream = reader->FindStream(kStreamVideo, 0);
  if (stream < 0) {
    error = kErrorNoVideo;
    return nullptr;
  }
  auto video = std::make_unique<AviVideo>(std::move(reader), static_cast<uint32_t>(stream));
  video->decoder_ = CreateVideoDecoder(video->info().format, video->reader_->pixel_limit(), video->picture_, error);
  if (!video->decoder_) return nullptr;
  // Kept so that a jump backwards can rebuild the palette from its state before any change.
  video->first_palette_ = video->picture_.palette;
  return video;
}

// Brings the palette to the one in force at the frame: the stream's own, changed by
// every palette change before the frame. True when it changed.
bool AviVideo::ApplyPaletteChanges(uint32_t frame) {
  // The counting loop stops at the first change beyond the frame, so the list has to be in frame
  // order.
  const std::vector<PaletteChange> &changes = reader_->palette_changes(stream_);
  if (picture_.indices.empty() || changes.empty()) return false;
  size_t wanted = 0;
  while (wanted < changes.size() && changes[wanted].from_frame <= frame) ++wanted;
  if (wanted == changes_applied_) return false;
  // A change overwrites entries without keeping the old ones, so going back means starting again
  // from the first palette.
  if (wanted < changes_applied_) {
    picture_.palette = first_palette_;
    changes_applied_ = 0;
  }
  for (; changes_applied_ < wanted; ++changes_applied_) {
    const PaletteChange &change = changes[changes_applied_];
    // A change of impossible size, or one that cannot be read, is skipped but still counts as
    // applied, so it is not tried again for each frame.
    if (change.size < kPaletteChangeHeaderBytes || change.size > kPaletteChangeHeaderBytes + 256 * 4) continue;
    uint8_t data[kPaletteChangeHeaderBytes + 256 * 4];
    if (!reader_->ReadAt(change.offset, data, change.size)) continue;
    const uint32_t first = data[0];
    uint32_t count = data[1] == 0 ? 256 : data[1];
    // Held to the end of the palette and to the entries really present: first 250 with a count
    // byte of 0 asks for 256 and gets at most 6.
    count = std::min({count, 256 - first, (change.size - kPaletteChangeHeaderBytes) / 4});
    for (uint32_t i = 0; i < count; ++i) {
      const uint8_t *e = &data[kPaletteChangeHeaderBytes + 4 * i];
      picture_.palette[first + i] = static_cast<uint32_t>(e[0]) << 16 | static_cast<uint32_t>(e[1]) << 8 | e[2];
    }
  }
  return true;
}

bool AviVideo::DecodeChunk(uint32_t frame) {
  const ChunkEntry &entry = reader_->chunk(stream_, frame);
  if (entry.size == 0) return true;  // a dropped frame: the one before stands
  if (!reader_->ReadChunk(stream_, frame, chunk_)) return false;
  return decoder_->Decode(std::span<const uint8_t>(chunk_.data(), entry.size), picture_);
}

bool AviVideo::ReadFrame(uint32_t frame) {
  if (frame >= frame_count()) return false;
  if (decoded_ == static_cast<int64_t>(frame)) return true;
  uint32_t first = frame;
  // The next frame in order needs no search; decoded_ starts at -1, so frame 0 counts as next at
  // first. Showing 12 and wanting 20 with a key frame at 10, decoding goes on from 13; with the
  // key frame at 15 it starts afresh there.
  if (decoder_->needs_previous() && decoded_ + 1 != static_cast<int64_t>(frame)) {
    // Back to the key frame at or before the wanted one, unless the picture already
    // shows a frame between that key frame and the wanted one.
    while (first > 0 && !is_key(first)) --first;
    if (decoded_ >= static_cast<int64_t>(first) && decoded_ < static_cast<int64_t>(frame)) {
      first = static_cast<uint32_t>(decoded_ + 1);
    } else {
      std::fill(picture_.indices.begin(), picture_.indices.end(), 0);
    }
  }
  bool ok = true;
  for (uint32_t f = first; f <= frame; ++f) {
    const bool recolour = ApplyPaletteChanges(f);
    ok = DecodeChunk(f) && ok;
    // An empty chunk runs no decoder, so the standing indices must be turned into pixels again
    // under the new palette.
    if (recolour && reader_->chunk(stream_, f).size == 0) ExpandIndices(picture_);
  }
  decoded_ = frame;
  return ok;
}

std::unique_ptr<AviSound> AviSound::Open(const char *name, uint32_t nth, std::string &error) {
  auto reader = AviReader::Open(name, error);
  if (!reader) return nullptr;
  const int stream = reader->FindStream(kStreamAudio, nth);
  if (stream < 0) {
    error = kErrorNoSound;
    return nullptr;
  }
  const std::vector<uint8_t> &format = reader->info(static_cast<uint32_t>(stream)).format;
  // The fixed offsets read below, up to the bits at 14, rely on this length check.
  if (format.size() < kPcmFormatBytes) {
    error = kErrorReading;
    return nullptr;
  }
  const uint16_t tag = LoadLe16(&format[0]);
  const uint32_t channels = LoadLe16(&format[2]);
  const uint32_t rate = LoadLe32(&format[4]);
  const uint32_t bits = LoadLe16(&format[14]);
  if (tag != kWaveFormatPcm) {
    char line[96];
    std::snprintf(line, sizeof line, kUnsupportedSound, tag);
    error = line;
    return nullptr;
  }
  if (channels == 0 || channels > 8 || (bits != 8 && bits != 16 && bits != 24 && bits != 32) || rate == 0) {
    error = kErrorReading;
    return nullptr;
  }
  auto sound = std::make_unique<AviSound>(std::move(reader), static_cast<uint32_t>(stream));
  sound->rate_ = rate;
  sound->bits_ = bits;
  sound->channels_ = channels;
  sound->block_align_ = channels * bits / 8;
  const uint32_t chunks = sound->reader_->chunk_count(sound->stream_);
  sound->starts_.reserve(chunks);
  // Running sum of chunk sizes: sizes 100, 0 and 50 give starts 0, 100 and 100 and a total of 150.
  for (uint32_t i = 0; i < chunks; ++i) {
    sound->starts_.push_back(sound->total_bytes_);
    sound->total_bytes_ += sound->reader_->chunk(sound->stream_, i).size;
  }
  error.clear();
  return sound;
}

size_t AviSound::Read(uint64_t position, uint8_t *destination, size_t count) {
  if (position >= total_bytes_) return 0;
  // The last chunk starting at or before the position. With starts 0, 100, 100, position 120 finds
  // chunk 2, passing the empty one. The first start is 0, so the subtraction cannot go below zero.
  size_t chunk = static_cast<size_t>(std::upper_bound(starts_.begin(), starts_.end(), position) - starts_.begin()) - 1;
  size_t copied = 0;
  while (copied < count && chunk < starts_.size()) {
    const ChunkEntry &entry = reader_->chunk(stream_, static_cast<uint32_t>(chunk));
    const uint64_t inside = position - starts_[chunk];
    if (inside < entry.size) {
      const size_t take = static_cast<size_t>(std::min<uint64_t>(entry.size - inside, count - copied));
      // A failed read ends the copy; the bytes of earlier chunks still count.
      if (!reader_->ReadAt(entry.offset + inside, destination + copied, take)) break;
      copied += take;
      position += take;
    }
    ++chunk;
  }
  return copied;
}

}  // namespace orv::avi
