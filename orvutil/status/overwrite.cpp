// The overwrite question and the same-name check of the front ends.
#include <strings.h>

#include <cstring>
#include <string>

#include "orvutil.h"
#include "orvutil/status/status_texts.h"
#include "orvutil/status/text_fit.h"

namespace {

constexpr size_t kDupNameChars = 127;
constexpr size_t kExpandedNameSize = 256;

}  // namespace

using namespace orv::status;

extern "C" ORV_API int32_t overwrite(const char *name, int32_t dialog) noexcept {
  if (!name) return 1;
  ORVFile *file = ORVFileOpen(0, name, ORVFILE_READ);
  if (!file) return 1;
  ORVFileClose(file);
  try {
    const std::string question =
        FitText(std::string(kOverwritePrefix) + name + std::string(kOverwriteSuffix), kStatusLineChars);
    if (dialog == 0) return StatusAsk(question.c_str(), 1);
    return ORVDialogAsk(question.c_str(), 0) == 1 ? 1 : 0;
  } catch (...) {
    return 0;
  }
}

extern "C" ORV_API int32_t CheckForDup(const char *input, const char *output) noexcept {
  if (!input || !output) return 1;
  char in[kExpandedNameSize] = {};
  char out[kExpandedNameSize] = {};
  // Longer names are cut to their field, as the comparison has always seen them.
  std::strncpy(in, FitText(input, kDupNameChars).c_str(), kDupNameChars);
  std::strncpy(out, FitText(output, kDupNameChars).c_str(), kDupNameChars);
  ExpandFileName(in);
  ExpandFileName(out);
  if (::strcasecmp(in, out) != 0) return 1;
  StatusMessage(std::string(kSameInputAndOutput).c_str(), 1);
  return 0;
}
