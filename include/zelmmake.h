/* zelmmake: the compressed-video encoder library.
 *
 * Memory of the library comes from orvmalloc, which first asks the allocation hooks
 * installed with ORVSetMemory. */
#ifndef ZELMMAKE_H
#define ZELMMAKE_H

#include "orvdefs.h"

ORV_BEGIN_C

/* An allocation hook returns a block of the given size, null to let the run-time heap
 * serve the request, or ORV_ALLOC_FAILED to make the request fail. */
typedef void *(*ORVAllocFunc)(uint32_t size);
typedef void (*ORVFreeFunc)(void *block);
#define ORV_ALLOC_FAILED ((void *)~(uintptr_t)0)

/* Installs (or, with nulls, removes) the allocation hooks. A block remembers the free
 * function that was current when it was allocated and goes back to it. */
ORV_API void ORVSetMemory(ORVAllocFunc allocate, ORVFreeFunc release) ORV_NOEXCEPT;
ORV_API void *orvmalloc(int32_t size) ORV_NOEXCEPT;
ORV_API void orvfree(void *block) ORV_NOEXCEPT;
ORV_API uint32_t ORVTimerRead(void) ORV_NOEXCEPT;

ORV_END_C

#endif
