// The file a mix writes: a temporary file beside the output name, its header, track
// table and index, and the move over the output name at the end. A mix that stops
// early leaves no temporary file behind.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "orvutil.h"
#include "zelm/encoder/mix_tracks.h"
#include "zelm/format/container.h"

namespace zelm::mix {

class MixOutput {
 public:
  MixOutput() = default;
  ~MixOutput();  // erases the temporary file unless Finish kept it
  MixOutput(const MixOutput &) = delete;
  MixOutput &operator=(const MixOutput &) = delete;

  // Creates output + ".tmp"; false when it cannot be created.
  bool Create(const char *output);
  ORVFile *file() { return file_; }
  uint32_t position() { return ORVFileGetPos(file_); }
  const std::string &temp_name() const { return temp_name_; }

  // Header, track table and index at offset 0, then back to where the writing was.
  void WriteLayout(const FileHeader &header, const TrackPlan &plan, std::span<const uint32_t> index);
  // Writes out the buffer and closes the file; false when any write came up short.
  bool Close();

  enum class Outcome { kMoved, kKeptTemporary, kRenameFailed };
  // Replaces the output name with the closed temporary file; when the old output cannot
  // be deleted (or the move fails) the temporary file stays as the result.
  Outcome MoveOverOutput();
  // Deletes the temporary file (a cancelled or failed mix).
  void Discard();

 private:
  ORVFile *file_ = nullptr;
  std::string output_name_, temp_name_;
  bool keep_ = false;
};

}  // namespace zelm::mix
