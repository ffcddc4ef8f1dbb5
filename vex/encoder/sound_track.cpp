// The interleaving rule and the chunk of each frame. Chunks are coded one at a time
// by the compressed sound writer into a scratch file (it writes files) and read back
// for the frame.
#include "vex/encoder/sound_track.h"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include "orvutil/output/compressed_sound.h"
#include "vex/format/file_layout.h"

namespace vexenc {

using orv::media::SoundFormat;

// Cuts a sound input into the coded chunk of each frame. FromInput works out how many bytes the
// movie needs, opens the writer on the input and points it at a scratch file. Each Next call asks
// the writer for the bytes that fell due since the last call and reads the coded chunk back. next_
// and delivered_ carry the position between calls, so Next must be called once per frame, in
// order.
constexpr int32_t kScratchBuffer = 1 << 16;

uint64_t SoundDueBy(uint32_t index, uint32_t frame_count, uint32_t frame_time, uint32_t rate) {
  using Wide = unsigned __int128;
  // Three 32-bit factors can need 96 bits, hence the wide type. Rounding down the running total,
  // not each share, keeps the error from adding up: at 22050 Hz and 6667 ticks a frame, frame 0
  // gives 22050 + 1470 = 23520.
  const auto length = static_cast<uint64_t>(Wide{frame_count} * frame_time * rate / vexor::kTicksPerSecond);
  const auto played = static_cast<uint64_t>((Wide{index} + 1) * frame_time * rate / vexor::kTicksPerSecond);
  return std::min<uint64_t>(length, uint64_t{rate} + played);
}

namespace {

// An unnamed read-write file: created under a unique name that is removed at once.
ORVFile *OpenScratch(std::string &error) {
  std::error_code ec;
  const std::filesystem::path dir = std::filesystem::temp_directory_path(ec);
  std::string name = (ec ? std::filesystem::path(".") : dir).string() + "/vexenc-sound-XXXXXX";
  if (name.size() >= ORVFILE_NAME_SIZE) {
    error = "the temporary directory's name is too long: " + dir.string();
    return nullptr;
  }
  const int fd = mkstemp(name.data());
  if (fd < 0) {
    error = "cannot create a temporary file in " + dir.string();
    return nullptr;
  }
  close(fd);
  ORVFile *f = ORVFileCreateWithRead(kScratchBuffer, name.c_str());
  // The open handle keeps the data reachable after the name is gone. Erasing before the null check
  // also removes the file when opening failed.
  ORVFileErase(name.c_str());
  if (!f) error = "cannot open a temporary file in " + dir.string();
  return f;
}

}  // namespace

std::unique_ptr<SoundTrack> SoundTrack::FromInput(SFile *input, orv::media::SoundCoding coding, uint32_t quality,
                                                  int32_t frame_rate, uint32_t frame_count, std::string &error) {
  // Closes the input on every early return until the writer has taken it over.
  std::unique_ptr<SFile, decltype(&SFileClose)> owned(input, &SFileClose);
  const uint32_t frame_time = vexor::FrameTimeOf(frame_rate);
  if (frame_time == 0) {
    error = "sound needs a frame rate (the movie has no timing)";
    return nullptr;
  }
  const SoundFormat format{input->rate, input->channels, input->bits};
  auto track = std::make_unique<SoundTrack>(Key{}, frame_count, frame_time);
  track->format_ = format;
  orv::media::TrackPlan plan;
  plan.coding = coding;
  plan.quality = quality;
  // The writer adds silence after the input up to the movie's length; longer sound is
  // cut there.
  const uint64_t length = SoundDueBy(frame_count, frame_count, frame_time, format.rate) * format.FrameBytes();
  // Index frame_count always yields the full length. The cap is rounded down to whole sample
  // frames: with 4-byte frames it is 4294967292.
  plan.length_bytes = static_cast<uint32_t>(std::min<uint64_t>(length, UINT32_MAX / format.FrameBytes() * format.FrameBytes()));
  track->writer_ = orv::media::OpenTrackSound(input, plan, error);
  if (!track->writer_) return nullptr;
  owned.release();
  track->scratch_ = OpenScratch(error);
  if (!track->scratch_) return nullptr;
  CSFileSetOutput(track->writer_, track->scratch_);
  return track;
}

SoundTrack::SoundTrack(Key, uint32_t frame_count, uint32_t frame_time)
    : frame_count_(frame_count), frame_time_(frame_time) {}

SoundTrack::~SoundTrack() {
  CSFileClose(writer_);
  ORVFileClose(scratch_);
}

uint32_t SoundTrack::track_info() const { return orv::media::TrackInfoOf(writer_); }

bool SoundTrack::Next(std::vector<uint8_t> &body, std::string &error) {
  body.clear();
  if (next_ >= frame_count_) return true;
  const SoundFormat &f = format_;
  const uint64_t due = SoundDueBy(next_++, frame_count_, frame_time_, f.rate) * f.FrameBytes();
  if (due <= delivered_) return true;
  // A request cut by this limit, or one the writer meets only in part, leaves a remainder that the
  // next call asks for, since delivered_ counts decoded bytes.
  const auto request = static_cast<uint32_t>(std::min<uint64_t>(due - delivered_, 0x7FFFFFF0u));
  // Each chunk overwrites the one before.
  ORVFileSetPos(scratch_, 0);
  orv::media::ChunkSizes sizes;
  if (!orv::media::PutTrackChunk(writer_, request, sizes)) {
    error = scratch_->write_error ? "cannot write the temporary sound file" : "sound chunk could not be coded";
    return false;
  }
  delivered_ += sizes.decoded;
  if (sizes.decoded == 0) return true;
  ORVFileFlush(scratch_, 0);
  // sizes.chunk includes the length word, which the body leaves out.
  ORVFileSetPos(scratch_, orv::media::kLengthWordBytes);
  body.resize(sizes.chunk - orv::media::kLengthWordBytes);
  if (ORVFileGet(scratch_, body.data(), static_cast<uint32_t>(body.size())) != body.size()) {
    error = "cannot read the temporary sound file";
    return false;
  }
  return true;
}

}  // namespace vexenc
