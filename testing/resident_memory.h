// The process's peak resident memory, for tests that bound what hostile input
// may make the process hold. Each test case runs in its own process, so the
// peak is that test's.
#pragma once

#include <cstddef>
#include <fstream>
#include <string>

namespace corvane::testing {

// A line "<key>: <n> kB" of /proc/<pid>/status in bytes; 0 when it cannot be read.
inline std::size_t statusBytes(const std::string& key, const std::string& pid = "self") {
    std::ifstream status("/proc/" + pid + "/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind(key + ":", 0) == 0) return static_cast<std::size_t>(std::stoull(line.substr(key.size() + 1))) * 1024;
    }
    return 0;
}

// VmHWM of /proc/self/status in bytes; 0 when it cannot be read.
inline std::size_t peakResidentBytes() { return statusBytes("VmHWM"); }
// VmRSS, what the process holds now.
inline std::size_t residentBytes() { return statusBytes("VmRSS"); }

inline constexpr std::size_t kMiB = std::size_t{1} << 20;

// Under the address or thread sanitizer the process holds the sanitizer's
// shadow memory and freed-block quarantine besides its own, so a ceiling on
// the resident peak says nothing there.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
inline constexpr bool kResidentCeilingsHold = false;
#else
inline constexpr bool kResidentCeilingsHold = true;
#endif
inline constexpr const char* kResidentCeilingSkipped =
    "the resident-memory ceiling is not checked under a sanitizer: its shadow memory and quarantine count too";

}  // namespace corvane::testing
