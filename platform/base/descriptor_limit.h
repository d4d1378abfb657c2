#pragma once
// The process's limit on open descriptors. A desktop session usually starts
// programs with a soft limit of 1,024 and a far higher hard limit; the
// program serves the local network (every connection a descriptor) beside
// its own files, sockets and the libraries', so it takes the hard limit at
// start. Nothing in it uses select(), whose sets end at 1,024.

#include <cstdint>

namespace corvane::platform {

// Raises the soft RLIMIT_NOFILE to the hard one; returns the soft limit in
// force afterwards (unchanged when the raise is refused, 0 when unreadable).
std::uint64_t raiseOpenFileLimit();

}  // namespace corvane::platform
