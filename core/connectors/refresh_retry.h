// Bounded retry of the subscription usage reads: at most three attempts with a
// short, growing pause between them.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <type_traits>

#include "core/connectors/connector_error.h"

namespace corvane_connectors::refresh_retry {

// Waits between attempts; tests record instead of sleeping.
using RetrySleeper = std::function<void(std::chrono::milliseconds)>;
// Ends early when the requests are cancelled (cancel_provider_requests).
void sleep_on_thread(std::chrono::milliseconds delay);

struct SubscriptionRefreshRetryPolicy {
    static constexpr std::uint64_t maxAttempts = 3;
    static constexpr std::chrono::milliseconds baseDelay{250};
    static constexpr std::chrono::milliseconds maxDelay{2000};
    static constexpr std::uint64_t maxExponent = 8;

    static std::chrono::milliseconds backoff_delay(std::uint64_t attempt);
    static bool is_retryable_kind(ConnectorErrorKind kind);
    // Never once the requests are cancelled.
    static bool is_retryable(std::uint64_t attempt, const ConnectorError& error);

    // Runs attempt() up to maxAttempts times. A non-retryable error, or the
    // error of the last attempt, is returned unchanged.
    template <class Attempt>
    static auto run(Attempt&& attempt, const RetrySleeper& sleep = sleep_on_thread) -> std::invoke_result_t<Attempt&> {
        for (std::uint64_t n = 1;; ++n) {
            auto result = attempt();
            if (result.ok() || !is_retryable(n, result.error())) return result;
            sleep(backoff_delay(n));
        }
    }
};

}  // namespace corvane_connectors::refresh_retry
