#include "platform/base/freed_heap.h"

#include <malloc.h>

namespace corvane::platform {

void returnFreedHeap() { ::malloc_trim(0); }

}  // namespace corvane::platform
