#pragma once
// The OpenAI browser sign-in (authorization code with PKCE, loopback
// callback) and the refresh-token grant. It stores nothing: the caller keeps
// the tokens. Logs and audit entries carry hosts and presence flags only.
//
// startLogin() and refresh() block; run them off the main thread. cancel()
// may come from any thread.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "app/signin/CallbackListener.h"
#include "app/signin/OAuthConfig.h"
#include "app/signin/OAuthError.h"
#include "shared/privacy/ConnectionAudit.h"

namespace corvane {

class OpenAiOAuth {
public:
    struct RefreshTokenResult {
        std::string accessToken;
        std::optional<std::string> refreshToken;
        // After a sign-in always present (empty when none was found); after a
        // refresh absent in that case.
        std::optional<std::string> accountId;
        bool operator==(const RefreshTokenResult&) const = default;
    };

    struct TokenResponse {
        std::string accessToken;
        std::optional<std::string> refreshToken;
        std::optional<std::string> idToken;
        std::optional<std::int64_t> expiresIn;
        std::optional<std::string> tokenType;
    };

    // What the identity service calls need around them.
    struct Environment {
        OAuthConfig config = OAuthConfig::fromBuild();
        std::shared_ptr<ConnectionAuditRecorder> audit = noConnectionAudit();
    };

    // Opens the address in the user's browser; false when that failed.
    using BrowserOpener = std::function<bool(const std::string& url)>;

    struct Options {
        std::uint16_t port = OAuthConfig::port;  // tests pass 0 for any free port
        std::chrono::seconds callbackTimeout{300};
        std::chrono::milliseconds idleLimit{10'000};
        BrowserOpener openBrowser;  // empty: opening fails
    };

    OpenAiOAuth(Environment environment, Options options);
    ~OpenAiOAuth();
    OpenAiOAuth(const OpenAiOAuth&) = delete;
    OpenAiOAuth& operator=(const OpenAiOAuth&) = delete;

    // One whole sign-in. Throws OAuthError, OAuthCancelled, or OAuthJsonError
    // when the identity token's payload is not JSON.
    RefreshTokenResult startLogin();
    // The same in two halves: beginLogin() ends any earlier sign-in of this
    // object and returns the new one's ticket (call it where cancel() is
    // called, so no cancel can fall between the two); startLogin(ticket)
    // then does the blocking rest.
    std::uint64_t beginLogin();
    RefreshTokenResult startLogin(std::uint64_t ticket);
    // Closes the listener and makes a running sign-in end with OAuthCancelled.
    void cancel();

    // The refresh-token grant. Throws OAuthError; OAuthCancelled once
    // `cancelled` says so (looked at every 50 ms while the request waits).
    static RefreshTokenResult refresh(const Environment& environment, const std::string& refreshToken,
                                      const std::function<bool()>& cancelled = {});

    // The port listened on, 0 when none.
    std::uint16_t listeningPort() const;

    // ---- stateless helpers ----
    static std::vector<std::uint8_t> randomBytes(std::size_t count);
    static std::string base64URL(const std::vector<std::uint8_t>& bytes);
    static std::string makeCodeVerifier();
    static std::string codeChallenge(const std::string& verifier);
    static std::string makeState();
    static std::string authorizeURL(const OAuthConfig& config, const std::string& challenge, const std::string& state);
    static std::string formField(const std::string& name, const std::string& value);
    static std::string exchangeFormBody(const OAuthConfig& config, const std::string& code,
                                        const std::string& verifier);
    static std::string refreshFormBody(const OAuthConfig& config, const std::string& refreshToken);
    // Throws std::runtime_error with the reader's description.
    static TokenResponse readTokenResponse(const std::string& body);
    // Throws OAuthError::jwtDecodeFailed or OAuthJsonError.
    static nlohmann::json decodeJWTClaims(const std::string& token);
    static std::optional<std::string> accountIDFromClaims(const nlohmann::json& claims, const std::string& claimName);
    static std::optional<std::string> accountIDFromIdToken(const std::string& token, const std::string& claimName);
    static std::optional<std::string> accountIDFromResponse(const TokenResponse& response, const std::string& claimName);

private:
    using Result = CallbackListener::Result;
    void startListener(std::uint64_t login, const std::string& expectedState);
    OAuthCallback waitForCallback(std::uint64_t login, std::chrono::steady_clock::time_point deadline);
    TokenResponse exchangeCode(std::uint64_t login, const std::string& code, const std::string& verifier);
    void complete(std::uint64_t login, Result result);
    void stopListening(bool failCallbackWait);
    void stopListening(bool failCallbackWait, std::optional<std::uint64_t> login);
    void reset();
    bool cancelledSince(std::uint64_t login) const;

    Environment environment_;
    Options options_;

    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::unique_ptr<CallbackListener> listener_;
    bool listening_ = false;  // from startListener until stopped
    std::optional<Result> completedCallback_;
    std::uint64_t generation_ = 0;
    bool cancelled_ = false;
};

}  // namespace corvane
