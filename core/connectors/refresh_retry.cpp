#include "core/connectors/refresh_retry.h"

#include <algorithm>

#include "core/connectors/provider_http.h"

namespace corvane_connectors::refresh_retry {

void sleep_on_thread(std::chrono::milliseconds delay) { wait_unless_cancelled(delay); }

std::chrono::milliseconds SubscriptionRefreshRetryPolicy::backoff_delay(std::uint64_t attempt) {
    const std::uint64_t exponent = std::min<std::uint64_t>(attempt == 0 ? 0 : attempt - 1, maxExponent);
    const auto shifted = std::chrono::milliseconds(baseDelay.count() << exponent);
    return std::min(shifted, maxDelay);
}

bool SubscriptionRefreshRetryPolicy::is_retryable_kind(ConnectorErrorKind kind) {
    switch (kind) {
    case ConnectorErrorKind::ProviderError:
    case ConnectorErrorKind::Network:
    case ConnectorErrorKind::RateLimited:
    case ConnectorErrorKind::ProviderUnavailable:
        return true;
    default:
        return false;
    }
}

bool SubscriptionRefreshRetryPolicy::is_retryable(std::uint64_t attempt, const ConnectorError& error) {
    return attempt < maxAttempts && is_retryable_kind(error.kind()) && !provider_requests_cancelled();
}

}  // namespace corvane_connectors::refresh_retry
