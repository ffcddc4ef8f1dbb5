// LogString: appends a text to a log file through the buffered file layer.
#include <cstring>

#include "orvutil.h"

namespace {

constexpr int32_t kLogBufferSize = 1024;

}  // namespace

extern "C" ORV_API void LogString(const char *file_name, const char *text) noexcept {
  if (!file_name || !text) return;
  ORVFile *file = ORVFileOpen(kLogBufferSize, file_name, ORVFILE_READWRITE);
  if (file) {
    ORVFileSetPos(file, ORVFileSize(file));
  } else {
    file = ORVFileCreate(kLogBufferSize, file_name);
    if (!file) return;
  }
  ORVFilePutNB(file, text, static_cast<uint32_t>(std::strlen(text)));
  ORVFileClose(file);
}
