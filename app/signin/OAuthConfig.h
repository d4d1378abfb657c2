#pragma once
// Settings of the OpenAI sign-in. The identity host, the public client id,
// the namespaced claim and the project address are build settings; test
// builds may point the endpoints at a loopback server.

#include <cstdint>
#include <string>

namespace corvane {

struct OAuthConfig {
    static constexpr const char* scope = "openid profile email offline_access";
    static constexpr const char* redirectURI = "http://localhost:1455/auth/callback";
    static constexpr const char* callbackPath = "/auth/callback";
    static constexpr std::uint16_t port = 1455;

    static constexpr const char* testBaseUrlEnvironmentKey = "CORVANE_TEST_OPENAI_AUTH_BASE_URL";
    static constexpr const char* testCaFileEnvironmentKey = "CORVANE_TEST_CA_FILE";

    // "https://" + the identity host, without a trailing slash.
    std::string baseURL;
    std::string clientID;
    // The identity service's namespaced authentication claim (a URL-form name).
    std::string authClaimName;
    // The project's web address named in the User-Agent.
    std::string projectURL;
    // Extra trusted CA bundle (test builds only); empty: the system store.
    std::string caFile;

    std::string authorizeURL() const { return baseURL + "/oauth/authorize"; }
    std::string tokenURL() const { return baseURL + "/oauth/token"; }
    std::string userAgent() const { return "codex-cli/0.131.0 Corvane/0.1 (+" + projectURL + ")"; }

    // The build's settings; with isolated test storage the two environment
    // overrides above are honoured.
    static OAuthConfig fromBuild();
};

// Host of an absolute URL ("auth.example.com" for "https://auth.example.com/x").
std::string urlHost(const std::string& url);

}  // namespace corvane
