// ZelmMakeFlush and ZelmMakeClose: making the file written so far playable, and
// finishing it under the output name (or discarding it).
#include <cstdio>
#include <cstring>
#include <memory>

#include "platform/clock.h"
#include "zelm/encoder/encoder_state.h"
#include "zelm/encoder/messages.h"

namespace zelm::encoder {
namespace {

constexpr uint32_t kSizeFieldOffset = 4;
constexpr uint32_t kMagicBytes = 8;  // the magic and the size field itself

// Waits until no frame is being written and no other flush runs; false after the
// flush's patience ran out.
bool WaitForWriter(EncoderState &s) {
  for (uint32_t waited = 0;; ++waited) {
    if (s.busy.load() == 0 && s.flushing.load() == 1) return true;
    if (waited >= kFlushPatienceMillis) return false;
    orv::platform::SleepMillis(1);
  }
}

int32_t Flush(ZelmMakeHandle *h) {
  EncoderState &s = *BlockOf(h)->state;
  s.flushing.fetch_add(1);
  if (!WaitForWriter(s)) {
    s.flushing.fetch_sub(1);
    return 0;
  }
  RewriteLayout(h);
  s.flushing.fetch_sub(1);
  AcquireBusy(s);
  ORVFileFlush(s.file, 1);
  ReleaseBusy(s);
  return 1;
}

// Moves the finished temporary file over the output name; reports why it could not.
void Publish(ZelmMakeHandle *h) {
  if (ORVFileErase(h->output_name) == 2) {
    char message[sizeof h->output_name + sizeof h->temp_name + 128];
    std::snprintf(message, sizeof message, kFmtCannotOverwrite, h->output_name, h->temp_name);
    Report(h, 2, message);
    return;
  }
  if (ORVFileRename(h->output_name, h->temp_name) != 0) Report(h, 2, kMsgCannotRename);
}

uint32_t Close(ZelmMakeHandle *h, bool discard) {
  EncoderState &s = *BlockOf(h)->state;
  discard = discard || h->error;
  if (!discard) {
    if (!s.cancel.load()) CompressWindow(h, true);
    Flush(h);
    // A frame that failed while draining, or a disk that refused the last bytes.
    discard = h->error || s.file->write_error;
    if (discard) h->error = 1;
  }
  for (uint32_t t = 0; t < s.track_count; ++t) s.tracks[t].Close();
  AcquireBusy(s);
  // A movie thrown away because it failed has no size: answering with the bytes of the
  // deleted file would read as success to a caller that checks the result.
  const uint32_t size = h->error ? 0 : ORVFileSize(s.file);
  ORVFileClose(s.file);
  s.file = nullptr;
  if (discard) {
    ORVFileErase(h->temp_name);
  } else {
    Publish(h);
  }
  ReleaseBusy(s);

  const size_t bytes = s.block_bytes;
  for (uint32_t t = 0; t < s.track_count; ++t) std::destroy_at(&s.tracks[t]);
  std::destroy_at(&s);
  std::memset(static_cast<void *>(h), 0, bytes);
  orvfree(h);
  return size;
}

}  // namespace

void RewriteLayout(ZelmMakeHandle *h) {
  EncoderState &s = *BlockOf(h)->state;
  const uint32_t end = ORVFileSize(s.file);
  ORVFileSetPos(s.file, kSizeFieldOffset);
  ORVFilePut32(s.file, end - kMagicBytes);
  ORVFilePut32(s.file, h->frames_done);
  ORVFilePut32(s.file, s.largest_frame);
  ORVFileSetPos(s.file, kTrackTableOffset);
  for (uint32_t t = 0; t < s.track_count; ++t) ORVFilePut32(s.file, s.tracks[t].largest_decoded());
  for (uint32_t t = 0; t < s.track_count; ++t) ORVFilePut32(s.file, s.tracks[t].format());
  for (uint32_t t = 0; t < s.track_count; ++t) ORVFilePut32(s.file, s.tracks[t].id());
  ORVFilePut(s.file, s.index, (h->frames_declared + 1) * 4);
  ORVFileSetPos(s.file, end);
}

}  // namespace zelm::encoder

extern "C" ORV_API int32_t ZelmMakeFlush(ZelmMakeHandle *h) noexcept {
  return h ? zelm::encoder::Flush(h) : 0;
}

extern "C" ORV_API uint32_t ZelmMakeClose(ZelmMakeHandle *h, uint32_t discard) noexcept {
  return h ? zelm::encoder::Close(h, discard != 0) : 0;
}
