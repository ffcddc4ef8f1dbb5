// ZelmMix: a compressed-video file rewritten with a new set of audio tracks. The
// video packets are copied unchanged, so the output keeps the input's revision.
#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <new>
#include <string>

#include "zelm/encoder/messages.h"
#include "zelm/encoder/mix_frame.h"
#include "zelm/encoder/mix_input.h"
#include "zelm/encoder/mix_output.h"
#include "zelm/encoder/mix_silence.h"
#include "zelm/encoder/mix_tracks.h"
#include "zelm/format/messages.h"
#include "zelmmake.h"

namespace zelm::mix {
namespace {

using encoder::kFmtCannotOverwrite;
using encoder::kMsgCannotRename;
using encoder::kMsgMixNoInput;
using encoder::kMsgMixNoTempFile;

// Callers read the record by these offsets.
static_assert(sizeof(ZelmMixProgress) == 48 && offsetof(ZelmMixProgress, track) == 24 &&
              offsetof(ZelmMixProgress, frames) == 32 && offsetof(ZelmMixProgress, rate_den) == 40);

constexpr int32_t kKindProgress = 1;
constexpr int32_t kKindError = 2;

// ZelmMix fills this by position, so reordering members changes what they receive. Names and
// descriptors are borrowed from the caller and must outlive Run.
struct MixArguments {
  const char *input, *output;
  uint32_t input_offset, rate_num, rate_den;
  int32_t audio_delay;
  std::span<ZelmTrackDesc> descriptors;
  ZelmMixProgressFn progress;
};

// Carries one mix from start to end: Run opens the input, plans the tracks and reserves the
// layout, CopyFrames writes the records and fills index_, and Finish writes the real layout over
// the reserved one.
class Mixer {
 public:
  explicit Mixer(const MixArguments &args) : args_(args) {}
  uint32_t Run();

 private:
  void Report(const char *text) {
    if (args_.progress) args_.progress(kKindError, &record_, text);
  }
  // A nonzero answer stops the mix; without a callback it goes on.
  bool AskToGoOn() { return !args_.progress || args_.progress(kKindProgress, &record_, "") == 0; }
  // The frames; false when the input turned out malformed or memory ran out.
  bool CopyFrames(bool *cancelled);
  uint32_t Finish(bool cancelled);

  MixArguments args_;
  ZelmMixProgress record_{};
  MixInput input_;
  MixOutput output_;
  TrackPlan plan_;
  FileHeader header_;  // the output's
  encoder::OrvVector<uint32_t> index_;
};

uint32_t Mixer::Run() {
  switch (input_.Open(args_.input, args_.input_offset)) {
    case InputStatus::kCannotOpen: Report(kMsgMixNoInput); return 0;
    case InputStatus::kNotMovie: Report(kMsgMixNotZelm); return 0;
    case InputStatus::kOk: break;
  }
  header_ = input_.header();
  // The new rate counts only when both halves are given; 30 with a denominator of 0 keeps the
  // input's rate whole.
  if (args_.rate_num != 0 && args_.rate_den != 0) {
    header_.rate_num = args_.rate_num;
    header_.rate_den = args_.rate_den;
  }
  // Audio is timed by the rate; a movie without one cannot take new audio.
  if (header_.rate_num == 0 || header_.rate_den == 0) {
    Report(kMsgMixNotZelm);
    return 0;
  }
  if (!args_.output || !output_.Create(args_.output)) {
    Report(kMsgMixNoTempFile);
    return 0;
  }
  record_.input_size = input_.file_size();
  record_.width = header_.width;
  record_.height = header_.height;
  record_.frames = header_.frame_count;
  record_.rate_num = header_.rate_num;
  record_.rate_den = header_.rate_den;

  // Sized by capacity, not by frame count, to match the space the layout reserves. With capacity
  // 10 and 8 frames there are 11 entries, and the frames fill 0 to 8.
  index_.resize(static_cast<size_t>(header_.index_capacity) + 1);
  if (!PlanTracks(input_, args_.descriptors, header_.frame_count, header_.rate_num, header_.rate_den, plan_))
    return 0;
  for (auto &track : plan_.output)
    if (track.coder) DelayTrack(*track.coder, args_.audio_delay, header_.rate_num, header_.rate_den);
  record_.track = plan_.first_coded();

  // A placeholder until the frames are in: no magic, no largest frame.
  header_.track_count = static_cast<uint32_t>(plan_.output.size());
  FileHeader placeholder = header_;
  placeholder.largest_frame = 0;
  // The input's index is only filler of the right length here; Finish replaces it with index_.
  output_.WriteLayout(placeholder, plan_, input_.index());
  ORVFileSetPos(output_.file(), 0);
  ORVFilePut32(output_.file(), 0);
  // Clearing the first word moved the position to the start, so it must return to where the first
  // record belongs.
  ORVFileSetPos(output_.file(),
                static_cast<uint32_t>(FirstFrameOffset(header_.track_count, header_.index_capacity)));

  bool cancelled = false;
  if (!CopyFrames(&cancelled)) {
    plan_.CloseCoders();
    Report(kMsgMixNotZelm);
    return 0;
  }
  return Finish(cancelled);
}

bool Mixer::CopyFrames(bool *cancelled) {
  uint32_t largest = 0;
  // The stop request is tested only here, so the frame it arrives on is still written whole: a
  // stop at frame 5 leaves frames 0 to 5.
  for (uint32_t k = 0; k < header_.frame_count && !*cancelled; ++k) {
    record_.frame = k;
    record_.output_pos = output_.position();
    *cancelled = !AskToGoOn();
    std::span<const uint8_t> record;
    if (!input_.ReadRecord(k, &record)) return false;
    const uint32_t start = output_.position();
    // Replaces the end offset that the previous frame stored here with the same offset plus the
    // key bit, which is free because offsets are multiples of 4.
    index_[k] = start | (input_.IsKeyFrame(k) ? kIndexKeyFrame : 0);
    const FrameTiming timing{k, header_.rate_num, header_.rate_den, &record_};
    if (MixFrame(record, plan_, timing, output_.file()) != FrameResult::kWritten) return false;
    const uint32_t end = output_.position();
    if (end < start) return false;  // past what the index's 32-bit offsets can hold
    // After the last frame this entry stays as it is and marks the end of the records.
    index_[k + 1] = end;
    largest = std::max(largest, end - start);
  }
  header_.largest_frame = largest;
  return true;
}

uint32_t Mixer::Finish(bool cancelled) {
  // All records are copied by now, and closing first keeps this handle out of the way if the
  // output replaces the input.
  input_.Close();
  // Taken before the layout is written, since that moves the position.
  const uint32_t size = output_.position();
  // The field leaves out the first 8 bytes: a file of 1008 bytes stores 1000.
  header_.size_after_magic = size - 8;
  output_.WriteLayout(header_, plan_, index_);
  // The layout takes the plan, so the coders stay open until it is written.
  plan_.CloseCoders();
  const bool whole = output_.Close();
  record_.output_pos = size;
  if (cancelled || !whole) {
    output_.Discard();
    // A cancelled mix returns the size it had reached although its file is discarded; 0 here means
    // the close failed.
    return whole ? size : 0;
  }
  switch (output_.MoveOverOutput()) {
    case MixOutput::Outcome::kMoved: break;
    // The finished movie stays under its temporary name, which still counts as success.
    case MixOutput::Outcome::kKeptTemporary: {
      char text[2 * ORVFILE_NAME_SIZE + 128];
      std::snprintf(text, sizeof text, kFmtCannotOverwrite, args_.output, output_.temp_name().c_str());
      Report(text);
      break;
    }
    case MixOutput::Outcome::kRenameFailed: Report(kMsgCannotRename); break;
  }
  return size;
}

}  // namespace
}  // namespace zelm::mix

ORV_API uint32_t ZelmMix(const char *input, const char *output, uint32_t input_offset, uint32_t rate_num,
                         uint32_t rate_den, int32_t audio_delay, uint32_t descriptor_count,
                         ZelmTrackDesc *descriptors, ZelmMixProgressFn progress) noexcept {
  // Without descriptors there is nothing to mix, and the callback is not told.
  if (descriptor_count == 0 || !descriptors) return 0;
  try {
    zelm::mix::Mixer mixer({input, output, input_offset, rate_num, rate_den, audio_delay,
                            std::span<ZelmTrackDesc>(descriptors, descriptor_count), progress});
    return mixer.Run();
  } catch (const std::bad_alloc &) {
    return 0;
  }
}
