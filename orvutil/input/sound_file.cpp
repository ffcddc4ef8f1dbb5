// SFile: opening an input of any kind, trimming, and the exported calls.
#include "orvutil/input/sound_file.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>

#include "orvutil/input/program_movie.h"
#include "orvutil/input/sound_texts.h"
#include "platform/ticks.h"

namespace orv::input {
namespace {

using orv::platform::kTicksPerMillisecond;

// The text is copied into a string because a string_view need not end in a zero byte, which the
// callback's C string needs.
void Report(ORVMessageFn callback, std::string_view text, int32_t kind = kMessageError) {
  if (callback) callback(std::string(text).c_str(), kind);
}

std::string WithExtension(const std::string &name, const char *extension) {
  return HasExtension(name.c_str()) ? name : name + extension;
}

// Frame numbers (-n) become milliseconds through the movie's frame time; raw and WAV
// input drop the sign.
uint64_t RangeMillis(int32_t value, bool is_end, uint32_t frame_time) {
  // Frames count from 1: a start means the beginning of its frame and an end means the close of
  // its frame. With a frame time of 5000 units (50 ms), -3 is 100 ms as a start and 150 ms as an
  // end, so the third frame is included whole. The widening before the negation keeps the lowest
  // int32_t value from overflowing.
  if (value >= 0) return static_cast<uint64_t>(value);
  const uint64_t frame = static_cast<uint64_t>(-static_cast<int64_t>(value));
  if (frame_time == 0) return frame;
  return (is_end ? frame : frame - 1) * frame_time / kTicksPerMillisecond;
}

// Rounds down to a frame boundary, so that a cut never splits a sample or swaps the channels.
// frame_bytes must not be zero.
uint64_t WholeFrames(uint64_t bytes, uint32_t frame_bytes) { return bytes - bytes % frame_bytes; }

// Turns the asked range into source bytes; pub.total must already hold the whole input's size. For
// 16-bit mono at 22050, a range of 1000 to 3000 ms skips 44100 bytes and keeps at most 88200.
void Trim(SoundFile &f, const OpenedSound &opened, int32_t start, int32_t end) {
  const uint32_t frame_bytes = opened.format.bytes_per_frame();
  const uint64_t per_second = uint64_t{opened.format.rate} * frame_bytes;
  const uint64_t s = RangeMillis(start, false, opened.frame_time);
  const uint64_t e = RangeMillis(end, true, opened.frame_time);
  const uint64_t skip = WholeFrames(per_second * s / 1000, frame_bytes);
  uint64_t total = f.pub.total;
  // A start at or past the end of the sound is ignored and the total stays as it was.
  if (skip < total) {
    total -= skip;
    // Sources that cannot move their start have the bytes dropped by Refill instead; skip_at_start
    // keeps the amount for a later reset.
    if (!f.source->MoveStart(static_cast<uint32_t>(skip))) f.skip = f.skip_at_start = static_cast<uint32_t>(skip);
  }
  // An end of 0 means no end, and an end before the start is ignored. A real end turns on
  // cap_reads even for movie tracks, which would otherwise be read to the end of their sound.
  if (e >= s && !(start == 0 && end == 0) && end != 0) {
    total = std::min(total, WholeFrames(per_second * (e - s) / 1000, frame_bytes));
    f.cap_reads = true;
  }
  f.pub.total = f.pub.remaining = static_cast<uint32_t>(total);
}

// Longer names are cut to fit the fixed fields. The kind name is printed with an explicit length
// because a string_view need not be terminated.
void SetName(SFile &pub, const std::string &name, std::string_view kind_name) {
  std::snprintf(pub.name, sizeof pub.name, "%s", name.c_str());
  std::snprintf(pub.kind_name, sizeof pub.kind_name, "%.*s", static_cast<int>(kind_name.size()), kind_name.data());
}

// A rate of 0, or a bit depth or channel count that is not supported, falls back to the source's
// value: asking for 12 bits from an 8-bit source gives 8.
void SetFormats(SFile &pub, const SoundFormat &source, uint32_t rate, uint32_t bits, uint32_t channels) {
  pub.source_rate = source.rate;
  pub.source_bits = source.bits;
  pub.source_channels = source.channels;
  pub.source_bytes_per_frame = source.bytes_per_frame();
  pub.rate = rate ? rate : source.rate;
  pub.bits = bits == 8 || bits == 16 ? bits : source.bits;
  pub.channels = channels == 1 || channels == 2 ? channels : source.channels;
  pub.bytes_per_frame = pub.bits * pub.channels / 8;
}

// The input kinds in their order; the first that takes the input wins.
std::optional<OpenedSound> OpenAnyKind(const std::string &name, uint32_t track, uint32_t raw_format,
                                       uint32_t raw_offset, ORVMessageFn callback, std::string *opened_name) {
  const std::string wav_name = WithExtension(name, ".wav");
  if (auto pcm = OpenPcmSound(wav_name, raw_format, raw_offset)) {
    *opened_name = wav_name;
    return pcm;
  }
  // A raw format commits the caller to PCM, so no other kind is tried.
  if (raw_format) return std::nullopt;
  bool refused = false;
  const std::string vxr_name = WithExtension(name, ".vxr");
  const VexOpener open_vxr = [&vxr_name](uint32_t track_flags) { return VexOpen(vxr_name.c_str(), track_flags, -1); };
  if (auto vex = OpenVexorSound(open_vxr, track, callback, &refused)) {
    *opened_name = vxr_name;
    return vex;
  }
  // A refusal means the kind was certain but the input unusable. It has been reported already, so
  // stopping here avoids a second message and pointless probing.
  if (refused) return std::nullopt;
  const std::string zlm_name = WithExtension(name, ".zlm");
  const ZelmOpener open_zlm = [&zlm_name](uint32_t flags) { return CVOpen(zlm_name.c_str(), flags); };
  if (auto zelm = OpenZelmSound(open_zlm, track, callback, &refused)) {
    *opened_name = zlm_name;
    return zelm;
  }
  if (refused) return std::nullopt;
  // A packaged player holds either kind of movie; one that fails here may still be
  // read by the kinds below.
  if (auto offset = FindProgramMovie(name)) {
    if (auto movie = OpenProgramVexorSound(name, *offset, track, callback, &refused)) {
      *opened_name = name;
      return movie;
    }
    if (refused) return std::nullopt;
    if (auto movie = OpenProgramZelmSound(name, *offset, track, callback, &refused)) {
      *opened_name = name;
      return movie;
    }
    if (refused) return std::nullopt;
  }
  const std::string avi_name = WithExtension(name, ".avi");
  ORVAVIInit();
  if (auto avi = OpenAviSound(avi_name, track, callback, &refused)) {
    *opened_name = avi_name;
    return avi;
  }
  if (refused) return std::nullopt;
  const std::string mov_name = WithExtension(name, ".mov");
  if (auto movie = OpenQuickTimeSound(mov_name, track)) {
    *opened_name = mov_name;
    return movie;
  }
  // Reached when no kind took the input and none refused it; the QuickTime opener has no refusal
  // to pass on, so its failures end here too.
  Report(callback, kErrorOpeningAudio);
  return std::nullopt;
}

// Takes ownership of f, which is deleted here when the list yields no sound. Each entry is opened
// once just to learn its size and format, then closed; GetFromList opens it again for reading.
SFile *OpenList(SoundFile *f, const std::string &name, uint32_t rate, uint32_t bits, uint32_t channels) {
  f->kind = SoundKind::kList;
  SetName(f->pub, name, kListKindName);
  f->entries = ReadListEntries(name);
  // The output format is the caller's, or the first entry's where the caller leaves it.
  uint64_t total = 0;
  bool format_known = false;
  for (const ListEntry &entry : f->entries) {
    // An entry's own start or end wins over the list's, with 0 meaning not given. The null
    // callback keeps entries from sending their own messages.
    SFile *one = SFileOpen(entry.name.c_str(), rate, bits, channels, entry.start ? entry.start : f->start,
                           entry.end ? entry.end : f->end, f->track, 0, 0, nullptr);
    if (!one) continue;
    if (!format_known) {
      // The first entry that opens fixes the output format, and later entries are then opened with
      // the same rate, bits and channels, so their sound can be joined.
      rate = one->rate, bits = one->bits, channels = one->channels;
      const SoundFormat source{one->source_rate, one->source_bits, one->source_channels};
      SetFormats(f->pub, source, rate, bits, channels);
      format_known = true;
    }
    // A list's total is in output bytes, since its entries may differ in source format; for other
    // kinds it is in source bytes.
    total += ConvertedBytes(one->total, {one->source_rate, one->source_bits, one->source_channels},
                            {one->rate, one->bits, one->channels});
    SFileClose(one);
  }
  if (total == 0) {
    Report(f->callback, kNoFilesInList);
    delete f;
    return nullptr;
  }
  f->pub.total = f->pub.remaining = static_cast<uint32_t>(std::min<uint64_t>(total, UINT32_MAX));
  f->list_total_out = f->pub.total;
  return &f->pub;
}

// The next list entry's sound into destination; false when the list has ended.
uint32_t GetFromList(SoundFile &f, uint8_t *destination, uint32_t bytes) {
  uint32_t done = 0;
  // One request may run across several entries, so the caller hears no gap where one ends and the
  // next begins.
  while (done < bytes) {
    if (!f.entry) {
      if (f.entry_index >= f.entries.size()) {
        f.pub.end_reached = 1;
        break;
      }
      const ListEntry &e = f.entries[f.entry_index++];
      f.entry = SFileOpen(e.name.c_str(), f.pub.rate, f.pub.bits, f.pub.channels, e.start ? e.start : f.start,
                          e.end ? e.end : f.end, f.track, 0, 0, nullptr);
      if (!f.entry) {
        f.entry_index = f.entries.size();  // an entry that cannot be opened ends the list
        continue;
      }
    }
    const uint32_t got = SFileGet(f.entry, destination + done, bytes - done);
    done += got;
    // Closing on an empty read as well as on the end flag ensures that the loop moves on to the
    // next entry.
    if (got == 0 || f.entry->end_reached) {
      SFileClose(f.entry);
      f.entry = nullptr;
    }
  }
  f.pub.remaining -= std::min(f.pub.remaining, done);
  return done;
}

}  // namespace

// Works because pub is the first member of SoundFile, so both share one address. It must stay
// first, and the pointer must come from SFileOpen.
SoundFile *FromPublic(SFile *file) { return reinterpret_cast<SoundFile *>(file); }

}  // namespace orv::input

using namespace orv::input;

// Exceptions are caught and become a null result, as none may leave this noexcept C function. With
// a raw format given, even a list name is opened as sound data.
extern "C" ORV_API SFile *SFileOpen(const char *name, uint32_t rate, uint32_t bits, uint32_t channels, int32_t start,
                                    int32_t end, uint32_t track, uint32_t raw_format, uint32_t raw_offset,
                                    ORVMessageFn callback) noexcept {
  if (!name) return nullptr;
  try {
    auto f = std::make_unique<SoundFile>();
    f->callback = callback;
    f->start = start;
    f->end = end;
    f->track = track;
    const std::string asked(name);
    if (!raw_format && IsListName(asked)) return OpenList(f.release(), asked, rate, bits, channels);
    std::string opened_name;
    auto opened = OpenAnyKind(asked, f->track, raw_format, raw_offset, callback, &opened_name);
    if (!opened) return nullptr;
    f->kind = opened->kind;
    f->source = std::move(opened->source);
    // Must be set before Trim, which may turn the cap on for a movie with an explicit end.
    f->cap_reads = f->kind != SoundKind::kVexorTrack && f->kind != SoundKind::kZelmTrack;
    SetName(f->pub, opened_name, opened->kind_name);
    SetFormats(f->pub, opened->format, rate, bits, channels);
    f->pub.total = f->pub.remaining = opened->total;
    Trim(*f, *opened, start, end);
    if (f->pub.total == 0) f->pub.end_reached = 1;
    return &f.release()->pub;
  } catch (...) {
    return nullptr;
  }
}

extern "C" ORV_API uint32_t SFileGet(SFile *file, void *destination, uint32_t bytes) noexcept {
  if (!file || !destination || file->end_reached || file->bytes_per_frame == 0) return 0;
  SoundFile &f = *FromPublic(file);
  try {
    if (f.callback) {
      // Progress follows the source bytes already taken into the buffer: with a total of 88200 and
      // 66150 remaining, it shows 25 percent.
      const uint64_t done = uint64_t{file->total} - file->remaining;
      char text[64];
      std::snprintf(text, sizeof text, kProcessingFormat, file->total ? static_cast<int>(done * 100 / file->total) : 100);
      f.callback(text, f.reported ? kMessageProgress : kMessageFirstProgress);
      f.reported = true;
    }
    auto *out = static_cast<uint8_t *>(destination);
    // Only whole output frames are delivered: a request for 1002 bytes at 4 bytes per frame yields
    // at most 1000.
    const uint32_t whole = bytes - bytes % file->bytes_per_frame;
    if (f.kind == SoundKind::kList) return GetFromList(f, out, whole);
    return ConvertFrames(f, out, whole / file->bytes_per_frame) * file->bytes_per_frame;
  } catch (...) {
    // Marks the sound as ended, so that later calls return 0 until a reset.
    file->end_reached = 1;
    return 0;
  }
}

// Brings the sound back to the start of its trimmed range. A list closes its open entry and begins
// again at the first one.
extern "C" ORV_API void SFileReset(SFile *file) noexcept {
  if (!file) return;
  SoundFile &f = *FromPublic(file);
  if (f.kind == SoundKind::kList) {
    SFileClose(f.entry);
    f.entry = nullptr;
    f.entry_index = 0;
  } else {
    f.source->Rewind();
    ResetConversion(f);
    // After rewinding, a source that could not move its start delivers the unwanted front again,
    // so the drop count must be restored.
    f.skip = f.skip_at_start;
  }
  file->remaining = file->total;
  file->end_reached = file->total == 0 ? 1 : 0;
  f.reported = false;
}

extern "C" ORV_API void SFileClose(SFile *file) noexcept {
  if (!file) return;
  SoundFile *f = FromPublic(file);
  // Closes the list entry still open, if there is one; the null check above ends the recursion.
  SFileClose(f->entry);
  delete f;
}

extern "C" ORV_API void SFileCommandLine(char *command_line, uint32_t *rate, uint32_t *bits, uint32_t *channels,
                                         int32_t *start, int32_t *end, uint32_t *track, uint32_t *raw_format,
                                         uint32_t *raw_offset) noexcept {
  if (!command_line) return;
  constexpr int32_t kDefaultRawRate = 11025;
  const int32_t r = GetSwitchNum(command_line, 'R', 0);
  const int32_t b = GetSwitchNum(command_line, 'B', 0);
  const int32_t c = GetSwitchNum(command_line, 'C', 0);
  const int32_t s = GetSwitchNum(command_line, 'S', 0);
  const int32_t e = GetSwitchNum(command_line, 'E', 0);
  const int32_t t = GetSwitchNum(command_line, 'T', 0);
  const int32_t y = GetSwitchNum(command_line, 'Y', 0);
  uint32_t format = 0, offset = 0;
  if (y >= 1 && y <= 5) {
    const int32_t d = GetSwitchNum(command_line, 'D', kDefaultRawRate);
    // Packs the format number 0 to 4 into the low three bits with the sample rate above them: Y 3
    // with D 22050 gives 2 + 176400 = 176402. Without a Y from 1 to 5 the format stays 0, which
    // SFileOpen takes as not raw.
    format = static_cast<uint32_t>(y - 1) + 8u * static_cast<uint32_t>(d);
    offset = static_cast<uint32_t>(GetSwitchNum(command_line, 'K', 0));
  }
  // Callers may pass null for values they do not want. Start and end stay signed because negative
  // values are frame numbers.
  if (rate) *rate = static_cast<uint32_t>(r);
  if (bits) *bits = static_cast<uint32_t>(b);
  if (channels) *channels = static_cast<uint32_t>(c);
  if (start) *start = s;
  if (end) *end = e;
  if (track) *track = static_cast<uint32_t>(t);
  if (raw_format) *raw_format = format;
  if (raw_offset) *raw_offset = offset;
}
