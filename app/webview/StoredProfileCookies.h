#pragma once
// The embedded browser profile's cookies as the engine stored them on disk,
// read without starting the engine: a refresh after a restart sees the
// session the user signed in with (and any cookie the service rotated since)
// without starting the browser process, and that process, closing the
// profile, sees when the engine has written it out.

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

namespace corvane {

struct ProfileCookie {
    std::string name;
    std::string value;
    std::string domain;
    std::string path = "/";
    bool secure = false;
};

struct StoredProfileCookies {
    std::vector<ProfileCookie> cookies;
    // Empty when read; else why not (no profile yet, busy, unknown shape).
    std::string problem;
};

// The unexpired cookies of the profile folder's cookie database, opened read
// only and given up after a short wait when the engine holds it. Values the
// engine encrypted are left out.
StoredProfileCookies readStoredProfileCookies(const std::filesystem::path& profileFolder,
                                              std::chrono::system_clock::time_point now);

}  // namespace corvane
