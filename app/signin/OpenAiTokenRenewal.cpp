/*
 * Turns one refresh-token grant into an optional result and logs a failed grant instead of
 * throwing. cancelled_ is read before the request and, through the lambda, during it; nothing in
 * the class clears it, so a renewal after cancel() returns at once.
 */
#include "app/signin/OpenAiTokenRenewal.h"

#include "shared/shell/AppLog.h"

namespace corvane {

std::optional<RefreshTokenResult> OpenAiTokenRenewal::renew(const std::string& refreshToken) {
    if (cancelled_) return std::nullopt;
    try {
        auto result = OpenAiOAuth::refresh(environment_, refreshToken, [this] { return cancelled_.load(); });
        return RefreshTokenResult{std::move(result.accessToken), std::move(result.refreshToken),
                                  std::move(result.accountId)};
    } catch (const OAuthCancelled&) {
        return std::nullopt;  // the process is ending; nobody reads the answer
    } catch (const std::exception& e) {
        AppLog::error("token refresh failed: " + logDescription(e), "oauth");
        return std::nullopt;
    }
}

}  // namespace corvane
