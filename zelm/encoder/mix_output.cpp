// Writing the mix's temporary file and putting it in place.
#include "zelm/encoder/mix_output.h"

#include <vector>

namespace zelm::mix {
namespace {

constexpr int32_t kOutputBufferBytes = 0x40000;
// Result of ORVFileErase that MoveOverOutput accepts as "there was no old output".
constexpr uint32_t kEraseNotFound = 1;

}  // namespace

// An empty name means there is nothing to erase: Create failed or was never called, or Discard has
// run.
MixOutput::~MixOutput() {
  if (file_) ORVFileClose(file_);
  if (!keep_ && !temp_name_.empty()) ORVFileErase(temp_name_.c_str());
}

bool MixOutput::Create(const char *output) {
  output_name_ = output;
  temp_name_ = output_name_ + ".tmp";
  file_ = ORVFileCreate(kOutputBufferBytes, temp_name_.c_str());
  if (!file_) temp_name_.clear();  // nothing of ours to erase
  return file_ != nullptr;
}

void MixOutput::WriteLayout(const FileHeader &header, const TrackPlan &plan, std::span<const uint32_t> index) {
  TrackTable table;
  for (const auto &track : plan.output) {
    table.largest_decoded.push_back(track.table_largest_decoded());
    table.format.push_back(track.table_format());
    table.id.push_back(track.table_id());
  }
  const std::vector<uint8_t> layout = SerializeLayout(header, table, index);
  const uint32_t end = ORVFileGetPos(file_);
  ORVFileSetPos(file_, 0);
  ORVFilePut(file_, layout.data(), static_cast<uint32_t>(layout.size()));
  // Called at position 0, this leaves the position just behind the layout, ready for what follows;
  // called later, it returns to the saved end.
  if (end > layout.size()) ORVFileSetPos(file_, end);
}

bool MixOutput::Close() {
  ORVFileFlush(file_, 0);
  // The error field lives in the file object, so it is read after the flush and before the close.
  const bool whole = file_->write_error == 0;
  ORVFileClose(file_);
  file_ = nullptr;
  return whole;
}

MixOutput::Outcome MixOutput::MoveOverOutput() {
  // Set before anything can fail, so that the destructor leaves the temporary file alone whichever
  // outcome is returned.
  keep_ = true;
  const uint32_t erased = ORVFileErase(output_name_.c_str());
  if (erased != 0 && erased != kEraseNotFound) return Outcome::kKeptTemporary;
  return ORVFileRename(output_name_.c_str(), temp_name_.c_str()) == 0 ? Outcome::kMoved : Outcome::kRenameFailed;
}

void MixOutput::Discard() {
  keep_ = false;
  if (file_) ORVFileClose(file_);
  file_ = nullptr;
  ORVFileErase(temp_name_.c_str());
  temp_name_.clear();
}

}  // namespace zelm::mix
