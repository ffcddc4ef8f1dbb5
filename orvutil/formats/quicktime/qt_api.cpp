// The exported QuickTime readers on the kit's own movie reader. The records keep the
// fields callers read; the "movie" fields point at the reader objects behind them.
// QuickTime's service state survives as a flag: started by the first open, ended by
// ORVQTShutdown; with nothing to start it can never fail.
#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>

#include "orvutil.h"
#include "orvutil/formats/quicktime/qt_sound.h"
#include "orvutil/formats/quicktime/qt_video.h"

namespace orv::qt {
namespace {

// Offers the frames and sound of QuickTime movies as C calls on plain records. An open call builds
// a QtVideo or a SoundSession, copies its properties into a zeroed record and hands it to the
// movie field, which owns it until the matching close. The video calls render one whole frame at
// frame_number and step on. The sound calls hand out bytes from a buffer refilled block by block,
// so next_frame runs ahead of the caller by the frames still in bytes_left.
enum class ServiceState : int { kNotStarted = 0, kRunning = 1, kFailed = 2 };
std::atomic<ServiceState> g_service{ServiceState::kNotStarted};

bool StartService() {
  ServiceState expected = ServiceState::kNotStarted;
  // Changes the state only from kNotStarted, so simultaneous or later opens find it running, while
  // a kFailed state would stay and refuse them.
  g_service.compare_exchange_strong(expected, ServiceState::kRunning);
  return g_service.load() == ServiceState::kRunning;
}

// The state behind a QTSFile: the track and the next sample frame to convert.
struct SoundSession {
  std::unique_ptr<QtSound> sound;
  uint64_t next_frame = 0;
  uint32_t buffer_frames = 0;
};

// The memory comes from orvmalloc and goes back through orvfree, not delete. No constructor runs,
// so Record must be a plain struct for which zero bytes are a valid start.
template <typename Record>
Record *NewRecord() {
  auto *record = static_cast<Record *>(orvmalloc(static_cast<int32_t>(sizeof(Record))));
  if (record) std::memset(record, 0, sizeof(Record));
  return record;
}

int32_t ClampTime(uint64_t t) { return static_cast<int32_t>(std::min<uint64_t>(t, INT32_MAX)); }

// The movie's rate as time scale x frames over duration, brought within 32 bits.
void SetRate(QTFile *file, uint64_t numerator, uint64_t denominator) {
  // Halving both keeps the ratio but for lost low bits: 6000000000 / 200000000 becomes 3000000000
  // / 100000000, still 30.
  while (numerator > UINT32_MAX || denominator > UINT32_MAX) {
    numerator >>= 1;
    denominator >>= 1;
  }
  file->rate_numerator = static_cast<uint32_t>(numerator);
  file->rate_denominator = static_cast<uint32_t>(std::max<uint64_t>(denominator, 1));
}

void UpdateTimes(QTSFile *file, const SoundSession &session) {
  // Frames become movie time units: 44100 frames at 22050 Hz with a scale of 600 give 1200, two
  // seconds. After a refill this is the end of the converted block, which the caller has not taken
  // yet.
  const uint64_t time = session.next_frame * static_cast<uint64_t>(file->time_scale) / session.sound->rate();
  file->current_time = ClampTime(time);
  file->time_left = std::max<int32_t>(0, file->duration - file->current_time);
}

}  // namespace
}  // namespace orv::qt

using orv::qt::QtSound;
using orv::qt::QtVideo;
using orv::qt::SoundSession;

extern "C" ORV_API QTFile *QTFileOpen(const char *name) noexcept {
  if (!orv::qt::StartService()) return nullptr;
  try {
    std::string error;
    std::unique_ptr<QtVideo> video = QtVideo::Open(name, error);
    if (!video) return nullptr;
    QTFile *file = orv::qt::NewRecord<QTFile>();
    if (!file) return nullptr;
    file->width = video->width();
    file->height = video->height();
    file->depth = video->depth();
    // Rows are padded to 4 bytes: 101 pixels of 24 bits take 303 bytes and get a pitch of 304.
    file->pitch = (file->width * file->depth / 8 + 3) & ~3u;
    file->frame_count = video->frame_count();
    orv::qt::SetRate(file, static_cast<uint64_t>(video->movie().time_scale) * file->frame_count, video->movie().duration);
    file->has_sound = video->has_sound() ? 1 : 0;
    if (file->depth == 8) std::memcpy(file->palette, video->palette().data(), QTFILE_PALETTE_BYTES);
    file->duration = orv::qt::ClampTime(video->movie().duration);
    const uint64_t buffer_bytes = static_cast<uint64_t>(file->pitch) * file->height;
    file->frame_buffer = static_cast<uint8_t *>(orvmalloc(static_cast<int32_t>(std::min<uint64_t>(buffer_bytes, INT32_MAX))));
    if (!file->frame_buffer) {
      orvfree(file);
      return nullptr;
    }
    std::memset(file->frame_buffer, 0, static_cast<size_t>(buffer_bytes));
    // Ownership moves only past the last failure return, so the earlier ones still destroy the
    // reader. video_track is a second pointer to the same object and must not be freed on its own.
    file->movie = video.release();
    file->video_track = file->movie;
    return file;
  } catch (...) {
    return nullptr;
  }
}

extern "C" ORV_API uint32_t QTFileGet(QTFile *file) noexcept {
  if (!file || !file->movie) return 0;
  auto *video = static_cast<QtVideo *>(file->movie);
  const uint32_t frame = file->frame_number;
  try {
    // A frame whose rendering throws is passed over: time, data size and frame_number still move
    // on.
    video->Render(frame, file->frame_buffer, file->pitch);
  } catch (...) {
  }
  file->current_time = orv::qt::ClampTime(video->FrameTime(frame));
  file->frame_data_size = video->FrameDataSize(frame);
  ++file->frame_number;
  return 0;
}

extern "C" ORV_API void QTFileGoto(QTFile *file, uint32_t frame) noexcept {
  if (file) file->frame_number = frame;
}

extern "C" ORV_API void QTFileClose(QTFile *file) noexcept {
  if (!file) return;
  // The void pointer has to be cast back to the type stored at open for the right destructor to
  // run. The buffer is freed before the record is cleared, as its pointer lives there.
  std::unique_ptr<QtVideo>(static_cast<QtVideo *>(file->movie)).reset();
  orvfree(file->frame_buffer);
  std::memset(file, 0, sizeof *file);
  orvfree(file);
}

extern "C" ORV_API QTSFile *QTSFileOpen(const char *name, uint32_t track) noexcept {
  if (!orv::qt::StartService()) return nullptr;
  try {
    std::string error;
    auto session = std::make_unique<SoundSession>();
    // Callers count tracks from 1, QtSound from 0. Track 0 also means the first, so 0 and 1 both
    // give 0, and 2 gives 1.
    session->sound = QtSound::Open(name, track == 0 ? 0 : track - 1, error);
    if (!session->sound) return nullptr;
    const QtSound &sound = *session->sound;
    QTSFile *file = orv::qt::NewRecord<QTSFile>();
    if (!file) return nullptr;
    file->rate = sound.rate();
    file->bits = sound.output_bits();
    file->channels = sound.channels();
    file->bytes_per_frame = sound.output_frame_bytes();
    file->total_bytes = static_cast<uint32_t>(std::min<uint64_t>(sound.total_frames() * file->bytes_per_frame, UINT32_MAX));
    file->video_frame_count = sound.video_frame_count();
    file->duration = orv::qt::ClampTime(sound.movie().duration);
    file->time_scale = orv::qt::ClampTime(sound.movie().time_scale);
    file->time_left = file->duration;
    // Two seconds of converted sound, but never more than the whole track.
    const uint64_t two_seconds = static_cast<uint64_t>(file->rate) * 2;
    session->buffer_frames = static_cast<uint32_t>(std::max<uint64_t>(std::min(two_seconds, sound.total_frames()), 16));
    file->buffer = static_cast<uint8_t *>(orvmalloc(static_cast<int32_t>(session->buffer_frames * file->bytes_per_frame)));
    if (!file->buffer) {
      orvfree(file);
      return nullptr;
    }
    file->read_pointer = file->buffer;
    file->sound_track = session.get();
    file->movie = session.release();
    return file;
  } catch (...) {
    return nullptr;
  }
}

extern "C" ORV_API uint32_t QTSFileGet(QTSFile *file, void *destination, uint32_t bytes) noexcept {
  if (!file || !file->movie || !destination) return 0;
  auto &session = *static_cast<SoundSession *>(file->movie);
  auto *out = static_cast<uint8_t *>(destination);
  uint32_t copied = 0;
  // Alternates between draining the buffer and refilling it. At 22050 Hz and 4 bytes a frame, a
  // first request for 100000 bytes takes one block of 88200 and 11800 of the next, leaving 76400
  // in bytes_left for the next call.
  while (copied < bytes) {
    if (file->bytes_left > 0) {
      const uint32_t take = std::min(file->bytes_left, bytes - copied);
      std::memcpy(out + copied, file->read_pointer, take);
      file->read_pointer += take;
      file->bytes_left -= take;
      copied += take;
      continue;
    }
    // The next block: one second of sound, or what is left of it.
    const QtSound &sound = *session.sound;
    // Either limit ends the sound, the movie's duration or the track's last frame, and what was
    // copied so far is returned.
    if (file->time_left <= 0 || session.next_frame >= sound.total_frames()) break;
    const uint64_t frames = std::min<uint64_t>({sound.rate(), sound.total_frames() - session.next_frame, session.buffer_frames});
    size_t made = 0;
    try {
      made = session.sound->Read(session.next_frame, file->buffer, static_cast<size_t>(frames));
    } catch (...) {
    }
    if (made == 0) {
      if (copied == 0) {  // the caller must still see progress
        const uint32_t silence = std::min<uint32_t>(16, bytes);
        // 8-bit sound is unsigned with its middle at 0x80; wider sound is signed with silence at
        // 0.
        std::memset(out, file->bits == 8 ? 0x80 : 0, silence);
        return silence;
      }
      break;
    }
    session.next_frame += made;
    orv::qt::UpdateTimes(file, session);
    file->read_pointer = file->buffer;
    file->bytes_left = static_cast<uint32_t>(made * file->bytes_per_frame);
  }
  return copied;
}

extern "C" ORV_API void QTSFileGoto(QTSFile *file, uint32_t milliseconds) noexcept {
  if (!file || !file->movie) return;
  auto &session = *static_cast<SoundSession *>(file->movie);
  // 1500 ms at 22050 Hz is frame 33075; with a time scale of 600, current_time becomes 900.
  session.next_frame = static_cast<uint64_t>(milliseconds) * session.sound->rate() / 1000;
  file->current_time = orv::qt::ClampTime(static_cast<uint64_t>(milliseconds) * static_cast<uint64_t>(file->time_scale) / 1000);
  // A target past the end gives 0, and QTSFileGet then returns no data.
  file->time_left = std::max<int32_t>(0, file->duration - file->current_time);
  // Bytes already converted belong to the old position and would be heard first if kept.
  file->bytes_left = 0;
  file->read_pointer = file->buffer;
}

extern "C" ORV_API void QTSFileClose(QTSFile *file) noexcept {
  if (!file) return;
  std::unique_ptr<SoundSession>(static_cast<SoundSession *>(file->movie)).reset();
  orvfree(file->buffer);
  std::memset(file, 0, sizeof *file);
  orvfree(file);
}

extern "C" ORV_API void ORVQTShutdown(void) noexcept {
  // Only a running service goes back to not started. The next open starts it again, and records
  // still open are not touched.
  orv::qt::ServiceState running = orv::qt::ServiceState::kRunning;
  orv::qt::g_service.compare_exchange_strong(running, orv::qt::ServiceState::kNotStarted);
}
