// The exported graphics input family. Until the readers are in place every open
// fails cleanly, after reporting through the caller's callback.
#include <cstdio>

#include "orvutil.h"

extern "C" ORV_API GFile *GFileOpen(const char *name, uint32_t, int32_t, int32_t, int32_t, int32_t, int32_t,
                                    int32_t, int32_t, int32_t, int32_t, int32_t, uint32_t, uint32_t, uint32_t,
                                    uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, const char *, const char *,
                                    ORVMessageFn callback) noexcept {
  if (callback) {
    char text[300];
    std::snprintf(text, sizeof text, "Error opening: %s", name ? name : "");
    callback(text, 2);
  }
  return nullptr;
}

extern "C" ORV_API uint8_t GFileGet(GFile *, uint32_t, uint32_t, uint32_t, float, uint32_t) noexcept { return 0; }
extern "C" ORV_API void GFileReset(GFile *) noexcept {}
extern "C" ORV_API void GFileClose(GFile *) noexcept {}
extern "C" ORV_API void GFileCommandLine(char *, uint32_t *, int32_t *, int32_t *, int32_t *, int32_t *, int32_t *,
                                         int32_t *, uint32_t *, float *, int32_t *, int32_t *, int32_t *, int32_t *,
                                         int32_t *, int32_t *, int32_t *, uint32_t *, uint32_t *, uint32_t *,
                                         uint32_t *, uint32_t *, int32_t *, uint8_t *, uint8_t *, char *) noexcept {}
