/*
 * Builds the sign-in settings from compile-time macros, whose defaults here give way to values set
 * by the build, lets two environment variables change the endpoint base and the CA file under test
 * storage, and cuts the host out of a URL.
 */
#include "app/signin/OAuthConfig.h"

#include <cstdlib>

#include "shared/storage/CorvaneStorageContext.h"

#ifndef CORVANE_OPENAI_AUTH_HOST
#define CORVANE_OPENAI_AUTH_HOST "auth.openai.com"
#endif
#ifndef CORVANE_OPENAI_CLIENT_ID
#define CORVANE_OPENAI_CLIENT_ID ""
#endif
#ifndef CORVANE_OPENAI_AUTH_CLAIM
#define CORVANE_OPENAI_AUTH_CLAIM "https://api.openai.com/auth"
#endif
#ifndef CORVANE_PROJECT_PAGE_URL
#define CORVANE_PROJECT_PAGE_URL "https://fennory.dev/corvane"
#endif

namespace corvane {

namespace {
// An unset and an empty variable look the same to the caller.
std::string envValue(const char* key) {
    const char* raw = std::getenv(key);
    return raw ? std::string(raw) : std::string();
}
}  // namespace

OAuthConfig OAuthConfig::fromBuild() {
    OAuthConfig c;
    c.baseURL = std::string("https://") + CORVANE_OPENAI_AUTH_HOST;
    c.clientID = CORVANE_OPENAI_CLIENT_ID;
    c.authClaimName = CORVANE_OPENAI_AUTH_CLAIM;
    c.projectURL = CORVANE_PROJECT_PAGE_URL;
    if (CorvaneStorageContext::current().mode() == CorvaneStorageContext::Mode::test) {
        if (auto base = envValue(testBaseUrlEnvironmentKey); !base.empty()) {
            while (!base.empty() && base.back() == '/') base.pop_back();
            // authorizeURL() and tokenURL() add their own leading slash, so the base must not end
            // in one.
            c.baseURL = base;
        }
        c.caFile = envValue(testCaFileEnvironmentKey);
    }
    return c;
}

std::string urlHost(const std::string& url) {
    auto start = url.find("://");
    start = start == std::string::npos ? 0 : start + 3;
    auto end = url.find_first_of("/?#", start);
    std::string authority = url.substr(start, end == std::string::npos ? std::string::npos : end - start);
    if (auto at = authority.rfind('@'); at != std::string::npos) authority.erase(0, at + 1);
    if (!authority.empty() && authority.front() == '[') {
        auto close = authority.find(']');
        return authority.substr(1, close == std::string::npos ? std::string::npos : close - 1);
    }
    // Only reached without brackets, where the first colon starts the port.
    if (auto colon = authority.find(':'); colon != std::string::npos) authority.erase(colon);
    return authority;
}

}  // namespace corvane
