/*
 * Addresses setpriority by kernel thread id, so the process's other threads keep their nice value.
 */
#include "platform/base/thread_priority.h"

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace corvane::platform {

void lowerCurrentThreadToUtilityPriority() {
    const auto thread = static_cast<id_t>(::syscall(SYS_gettid));
    ::setpriority(PRIO_PROCESS, thread, 10);
}

}  // namespace corvane::platform
