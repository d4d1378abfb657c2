#pragma once
// The ChatGPT subscription: usage windows, credits and banked resets from
// the OpenAI session, with one silent token renewal when the token is
// refused.

#include <functional>
#include <string>

#include "app/refresh/ProviderFamily.h"
#include "shared/bindings/BridgeMirrors.h"

namespace corvane {

class ChatGptSubscriptionRefresh final : public ProviderFamily {
public:
    // The core's usage call, blocking; runs in a hop.
    using FetchUsage = std::function<ChatGptUsageFetchResult(const std::string& accessToken, const std::string& accountId)>;

    ChatGptSubscriptionRefresh();  // the bindings' call
    explicit ChatGptSubscriptionRefresh(FetchUsage fetchUsage) : fetchUsage_(std::move(fetchUsage)) {}

    refresh::Task<Provider> refresh(Provider provider, Date now, RefreshContext& context) override {
        return refreshChatGPT(std::move(provider), now, context);
    }
    refresh::Task<Provider> refreshChatGPT(Provider provider, Date now, RefreshContext& context);

private:
    FetchUsage fetchUsage_;
};

}  // namespace corvane
