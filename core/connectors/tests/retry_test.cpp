#include <gtest/gtest.h>

#include <vector>

#include "core/connectors/refresh_retry.h"

using namespace corvane_connectors;
using corvane_connectors::refresh_retry::SubscriptionRefreshRetryPolicy;
using std::chrono::milliseconds;

namespace {

TEST(Backoff, DelaysByAttempt) {
    const std::pair<std::uint64_t, int> rows[] = {{0, 250}, {1, 250}, {2, 500}, {3, 1000}, {4, 2000},
                                                  {9, 2000}, {60, 2000}, {UINT64_MAX, 2000}};
    for (auto [attempt, ms] : rows) EXPECT_EQ(SubscriptionRefreshRetryPolicy::backoff_delay(attempt), milliseconds(ms)) << attempt;
}

TEST(Retryable, OnlyTransientVariantsBeforeTheLastAttempt) {
    const std::pair<ConnectorError, bool> rows[] = {
        {ConnectorError::missingCredential("x"), false}, {ConnectorError::providerError("x"), true},
        {ConnectorError::responseParse("x"), false},     {ConnectorError::network("x"), true},
        {ConnectorError::authExpired("x"), false},       {ConnectorError::authInsufficient("x"), false},
        {ConnectorError::rateLimited("x"), true},        {ConnectorError::providerUnavailable("x"), true},
        {ConnectorError::notImplemented("x"), false},
    };
    for (const auto& [e, retry] : rows) {
        EXPECT_EQ(SubscriptionRefreshRetryPolicy::is_retryable(1, e), retry) << e.display();
        EXPECT_EQ(SubscriptionRefreshRetryPolicy::is_retryable(2, e), retry) << e.display();
        EXPECT_FALSE(SubscriptionRefreshRetryPolicy::is_retryable(3, e)) << e.display();
    }
}

struct Script {
    explicit Script(std::vector<ConnectorResult<int>> a) : answers(std::move(a)) {}
    std::vector<ConnectorResult<int>> answers;
    int calls = 0;
    std::vector<milliseconds> waits;
    ConnectorResult<int> run() {
        return SubscriptionRefreshRetryPolicy::run(
            [&]() { return answers[static_cast<size_t>(calls++)]; }, [&](milliseconds d) { waits.push_back(d); });
    }
};

TEST(BoundedRefresh, Sequences) {
    {
        Script s({ConnectorError::rateLimited("a"), 7});
        auto r = s.run();
        ASSERT_TRUE(r.ok());
        EXPECT_EQ(r.value(), 7);
        EXPECT_EQ(s.calls, 2);
        EXPECT_EQ(s.waits, (std::vector<milliseconds>{milliseconds(250)}));
    }
    {
        Script s({ConnectorError::providerUnavailable("1"), ConnectorError::providerUnavailable("2"),
                  ConnectorError::providerUnavailable("3"), 99});
        auto r = s.run();
        ASSERT_FALSE(r.ok());
        EXPECT_EQ(r.error(), ConnectorError::providerUnavailable("3"));
        EXPECT_EQ(s.calls, 3);
        EXPECT_EQ(s.waits, (std::vector<milliseconds>{milliseconds(250), milliseconds(500)}));
    }
    {
        Script s({ConnectorError::authExpired("x"), 1});
        auto r = s.run();
        EXPECT_EQ(r.error(), ConnectorError::authExpired("x"));
        EXPECT_EQ(s.calls, 1);
        EXPECT_TRUE(s.waits.empty());
    }
    {
        Script s({ConnectorError::network("down"), ConnectorError::responseParse("not json"), 1});
        auto r = s.run();
        EXPECT_EQ(r.error(), ConnectorError::responseParse("not json"));
        EXPECT_EQ(s.calls, 2);
    }
}

}  // namespace
