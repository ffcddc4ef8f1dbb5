// The kit's AVI layer needs no start-up; the call stays for callers that make it.
#include "orvutil.h"

extern "C" ORV_API void ORVAVIInit(void) noexcept {}
