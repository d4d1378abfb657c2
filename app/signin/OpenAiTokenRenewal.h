#pragma once
// The usage refresh's silent renewal of a ChatGPT session through the
// refresh-token grant.

#include <atomic>
#include <memory>

#include "app/refresh/RefreshServices.h"
#include "app/signin/OpenAiOAuth.h"

namespace corvane {

class OpenAiTokenRenewal final : public ChatGptTokenRenewal {
public:
    explicit OpenAiTokenRenewal(OpenAiOAuth::Environment environment) : environment_(std::move(environment)) {}
    // Blocking. A failed grant is logged by its kind and gives no result.
    std::optional<RefreshTokenResult> renew(const std::string& refreshToken) override;
    void cancel() override { cancelled_ = true; }

private:
    OpenAiOAuth::Environment environment_;
    std::atomic<bool> cancelled_{false};
};

}  // namespace corvane
