#pragma once
// The embedded browser profile's cookies as the engine stored them on disk,
// read without starting the engine: a refresh after a restart sees the
// session the user signed in with (and any cookie the service rotated since)
// without showing a window or loading the web view library.

#include <filesystem>
#include <string>
#include <vector>

#include "app/refresh/RefreshServices.h"

namespace corvane {

struct StoredProfileCookies {
    std::vector<WebViewCookie> cookies;
    // Empty when read; else why not (no profile yet, busy, unknown shape).
    std::string problem;
};

// The unexpired cookies of the profile folder's cookie database, opened read
// only and given up after a short wait when the engine holds it. Values the
// engine encrypted are left out.
StoredProfileCookies readStoredProfileCookies(const std::filesystem::path& profileFolder, Date now);

}  // namespace corvane
