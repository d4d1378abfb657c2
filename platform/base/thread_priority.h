#pragma once

// Background work that must not compete with the interface: the calling
// thread's nice value is raised (Linux keeps it per thread).

namespace corvane::platform {

// Nice 10 for the calling thread; a refusal leaves it as it was.
void lowerCurrentThreadToUtilityPriority();

}  // namespace corvane::platform
