// Recognising the kind of an input and opening its frame source.
#pragma once

#include <string>

#include "orvutil/input/gfile_source.h"

namespace orv::gfile {

struct Detection {
  OpenedSource opened;
  bool failed = false;  // no kind took the input, or it cannot be opened at all
};

// Tries the kinds in the reader's order; with quicktime_first, QuickTime comes before
// the still pictures.
Detection DetectInput(const std::string &name, bool quicktime_first);

}  // namespace orv::gfile
