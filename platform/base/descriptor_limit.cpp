/*
 * Reads the process's open-file limits, lifts the soft one as far as the hard one or the kernel's
 * ceiling permits, and reports what is in force.
 */
#include "platform/base/descriptor_limit.h"

#include <sys/resource.h>

#include <fstream>

namespace corvane::platform {

std::uint64_t raiseOpenFileLimit() {
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0) return 0;
    if (limit.rlim_cur == limit.rlim_max) return limit.rlim_cur;
    rlimit raised = limit;
    raised.rlim_cur = limit.rlim_max;
    if (raised.rlim_cur == RLIM_INFINITY) {
        // The kernel takes no more than its own ceiling for descriptors.
        std::uint64_t ceiling = 0;
        std::ifstream("/proc/sys/fs/nr_open") >> ceiling;
        // Without a readable ceiling there is no finite value to ask for, so the limit stays.
        if (ceiling == 0) return limit.rlim_cur;
        raised.rlim_cur = ceiling;
    }
    if (::setrlimit(RLIMIT_NOFILE, &raised) != 0) return limit.rlim_cur;
    return raised.rlim_cur;
}

}  // namespace corvane::platform
