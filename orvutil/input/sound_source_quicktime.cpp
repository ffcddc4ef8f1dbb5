// QuickTime sound tracks, through the exported QuickTime sound reader.
#include <algorithm>
#include <vector>

#include "orvutil.h"
#include "orvutil/input/sound_source.h"
#include "orvutil/input/sound_texts.h"

namespace orv::input {
namespace {

// Reads one sound track of a QuickTime file and reports its format, its whole-frame byte count
// and, where the file has video, the time of one video frame. Opening refuses a zero rate and odd
// sample shapes before a source is made, and the divisions in Rewind rely on that. Read passes
// straight through to the reader, while MoveStart stores a byte offset and lets Rewind do the
// seeking.
constexpr uint64_t kTicksPerSecond = 100000;  // frame times are in 10-microsecond units
constexpr uint64_t kMillisPerSecond = 1000;
constexpr uint32_t kDropChunk = 4096;

struct QtCloser {
  void operator()(QTSFile *file) const { QTSFileClose(file); }
};
using QtPtr = std::unique_ptr<QTSFile, QtCloser>;

class QuickTimeSource final : public SoundSource {
 public:
  explicit QuickTimeSource(QtPtr file) : file_(std::move(file)) {}

  uint32_t Read(uint8_t *destination, uint32_t max) override { return QTSFileGet(file_.get(), destination, max); }

  // The reader moves by milliseconds: it goes to the last one at or before the start
  // and the sound up to the exact sample frame is read and dropped.
  void Rewind() override {
    const uint64_t rate = file_->rate;
    const uint64_t frames = start_ / file_->bytes_per_frame;
    // At 44100 Hz with 4-byte frames, a start of 4000 bytes is frame 1000, or 22 ms rounded down.
    // That millisecond is frame 970, so 30 frames, 120 bytes, are dropped.
    const uint64_t millis = frames * kMillisPerSecond / rate;
    QTSFileGoto(file_.get(), static_cast<uint32_t>(std::min<uint64_t>(millis, UINT32_MAX)));
    uint64_t drop = (frames - millis * rate / kMillisPerSecond) * file_->bytes_per_frame;
    std::vector<uint8_t> scratch(std::min<uint64_t>(drop, kDropChunk));
    while (drop > 0) {
      const uint32_t got = QTSFileGet(file_.get(), scratch.data(), static_cast<uint32_t>(std::min<uint64_t>(drop, kDropChunk)));
      // A start past the end of the sound would otherwise loop for ever.
      if (got == 0) break;
      drop -= std::min<uint64_t>(got, drop);
    }
  }
  bool MoveStart(uint32_t skip) override {
    start_ = skip;
    Rewind();
    return true;
  }

 private:
  QtPtr file_;
  uint32_t start_ = 0;
};

}  // namespace

std::optional<OpenedSound> OpenQuickTimeSound(const std::string &name, uint32_t track) {
  QtPtr file(QTSFileOpen(name.c_str(), track));
  if (!file || file->rate == 0 || (file->bits != 8 && file->bits != 16) ||
      (file->channels != 1 && file->channels != 2)) {
    return std::nullopt;
  }
  const SoundFormat format{file->rate, file->bits, file->channels};
  uint32_t total = file->total_bytes;
  total -= total % format.bytes_per_frame();
  uint64_t frame_time = 0;
  if (file->video_frame_count && file->time_scale > 0 && file->duration > 0) {
    // A duration of 6000 at time scale 600 with 300 frames gives 3333, or 33.33 ms a frame. Files
    // without video keep zero.
    frame_time = static_cast<uint64_t>(file->duration) * kTicksPerSecond /
                 (static_cast<uint64_t>(file->time_scale) * file->video_frame_count);
  }
  OpenedSound opened{std::make_unique<QuickTimeSource>(std::move(file)), SoundKind::kQuickTime, std::string(kQuickTimeKindName), format,
                     total, static_cast<uint32_t>(std::min<uint64_t>(frame_time, UINT32_MAX))};
  return opened;
}

}  // namespace orv::input
