/*
 * Wraps two glibc allocator calls that act on the whole process.
 */
#include "platform/base/freed_heap.h"

#include <malloc.h>

namespace corvane::platform {

void returnFreedHeap() { ::malloc_trim(0); }

void shareHeaps(int heaps) { ::mallopt(M_ARENA_MAX, heaps); }

}  // namespace corvane::platform
