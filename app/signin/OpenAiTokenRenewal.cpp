#include "app/signin/OpenAiTokenRenewal.h"

#include "shared/shell/AppLog.h"

namespace corvane {

std::optional<RefreshTokenResult> OpenAiTokenRenewal::renew(const std::string& refreshToken) {
    try {
        auto result = OpenAiOAuth::refresh(environment_, refreshToken);
        return RefreshTokenResult{std::move(result.accessToken), std::move(result.refreshToken),
                                  std::move(result.accountId)};
    } catch (const std::exception& e) {
        AppLog::error("token refresh failed: " + logDescription(e), "oauth");
        return std::nullopt;
    }
}

}  // namespace corvane
