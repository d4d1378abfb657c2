/*
 * Checks how a sharp fall in a window's used share becomes a renewal event, and how the list of
 * such events is kept. L::updated() takes the existing events, the current providers, the previous
 * shares and the time, and returns a new list, so the tests feed one result into the next call to
 * imitate successive refreshes. Times are fixed values handed in, which makes the age limits and
 * identities exact.
 */
#include <gtest/gtest.h>

#include <chrono>

#include "shared/store/LimitRenewalLedger.h"
#include "shared/store/tests/test_support.h"

namespace corvane {
namespace {

using namespace std::chrono_literals;
using store_test::at;
namespace L = CorvaneLimitRenewalLedger;

// The bound on the new share depends on the old one: from 0.5 a fall to 0.15 counts and 0.16 does
// not, while from 0.8 even 0.3 counts. A low start never qualifies here, as 0.4 to 0.0 shows.
// Shares above 1 or below 0 are accepted as input too.
TEST(LimitRenewalLedgerTest, DetectionThresholds) {
    struct Case {
        double previous, current;
        bool renewal;
    } cases[] = {
        {0.9, 0.1, true},   {0.5, 0.15, true},  {0.5, 0.16, false}, {0.8, 0.3, true},  {0.8, 0.36, false},
        {1.4, 0.2, true},   {0.6, -0.1, true},  {0.4, 0.0, false},  {0.9, 1.2, false}, {0.5, 0.35, false},
        {0.0, 0.0, false},  {-1, -2, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(L::isRenewal(c.previous, c.current), c.renewal) << c.previous << " -> " << c.current;
}

// An event exactly 86'400 seconds old is still active and one second more drops it. An event
// observed after now is not active either.
TEST(LimitRenewalLedgerTest, RetentionWindowIsInclusive) {
    const Date now = at("2026-01-05T12:00:00Z");
    auto event = [&](Date observed) { return CorvaneLimitRenewalEvent{"s", "S", "w", 0.9, 0.1, observed, {}}; };
    EXPECT_TRUE(L::active(event(now - 86'400s), now));
    EXPECT_FALSE(L::active(event(now - 86'401s), now));
    EXPECT_FALSE(L::active(event(now + 1s), now));
    EXPECT_TRUE(L::active(event(now), now));

    // updated() applies the same window to existing events.
    auto kept = L::updated({event(now - 86'400s), event(now - 86'401s), event(now + 1s)}, {}, {}, now);
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(kept[0].observedAt, now - 86'400s);
}

// Each window or provider that must stay silent has a reason of its own, so a wrongly dropped
// condition adds an event and breaks the count of one.
TEST(LimitRenewalLedgerTest, DetectsOncePerIdentityAndSkipsApiAndDisabled) {
    const Date t1 = at("2026-01-05T12:00:00Z");
    auto claude = store_test::subscription("claude-subscription");
    claude.displayName = "Claude";
    claude.windowStates["five_hour"] = store_test::window(0.05, t1, at("2026-01-05T17:00:00Z"));
    claude.windowStates["weekly"] = store_test::window(0.6, t1);            // no drop
    claude.windowStates["unseen"] = store_test::window(0.0, t1);            // no previous share
    // Its fall from 0.99 to 0.0 would count as a renewal if the provider were enabled; the API
    // account below has the same fall.
    auto disabled = store_test::subscription("chatgpt-subscription");
    disabled.enabled = false;
    disabled.windowStates["five_hour"] = store_test::window(0.0, t1);
    auto apiAccount = store_test::api("openai-api");
    apiAccount.windowStates["five_hour"] = store_test::window(0.0, t1);
    // Keys are slug|window. The unseen window is left out on purpose: with no earlier share there
    // is nothing to fall from.
    std::map<std::string, double> previous{{"claude-subscription|five_hour", 0.95},
                                           {"claude-subscription|weekly", 0.7},
                                           {"chatgpt-subscription|five_hour", 0.99},
                                           {"openai-api|five_hour", 0.99}};

    auto first = L::updated({}, {claude, disabled, apiAccount}, previous, t1);
    ASSERT_EQ(first.size(), 1u);
    const auto& e = first[0];
    EXPECT_EQ(e.slug, "claude-subscription");
    EXPECT_EQ(e.providerName, "Claude");
    EXPECT_EQ(e.window, "five_hour");
    EXPECT_EQ(e.previousPercent, 0.95);
    EXPECT_EQ(e.currentPercent, 0.05);
    EXPECT_EQ(e.observedAt, t1);
    EXPECT_EQ(e.resetAt, at("2026-01-05T17:00:00Z"));

    // A minute later, same reset time: the same renewal.
    auto second = L::updated(first, {claude}, previous, t1 + 60s);
    // The previous shares still say 0.95, so the fall is detected again; the shared reset time is
    // what makes it the known event.
    EXPECT_EQ(second.size(), 1u);

    // Without a reset time, detections in different minutes are different.
    claude.windowStates["five_hour"].resetAt.reset();
    auto a = L::updated({}, {claude}, previous, t1);
    auto b = L::updated(a, {claude}, previous, t1 + 60s);
    EXPECT_EQ(b.size(), 2u);
    EXPECT_EQ(b[0].observedAt, t1 + 60s);  // newest first
}

// 30 existing and 5 new events exceed the limit. The new ones lead and the existing ones follow in
// their old order, so the oldest fall off the end.
TEST(LimitRenewalLedgerTest, KeepsTheNewest32) {
    const Date now = at("2026-01-05T12:00:00Z");
    std::vector<CorvaneLimitRenewalEvent> existing;
    // Built newest first, one minute apart, which is what allows result[i] to be compared with
    // existing[i - 5].
    for (int i = 0; i < 30; ++i)
        existing.push_back({"old", "Old", "w" + std::to_string(i), 0.9, 0.1, now - std::chrono::minutes(i + 1), {}});
    auto p = store_test::subscription("new");
    std::map<std::string, double> previous;
    for (int i = 0; i < 5; ++i) {
        p.windowStates["n" + std::to_string(i)] = store_test::window(0.0, now);
        previous["new|n" + std::to_string(i)] = 1.0;
    }
    auto result = L::updated(existing, {p}, previous, now);
    ASSERT_EQ(result.size(), L::maximumEvents);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(result[i].slug, "new");
    for (std::size_t i = 5; i < result.size(); ++i) EXPECT_EQ(result[i], existing[i - 5]);
}

TEST(LimitRenewalLedgerTest, EventJsonRoundTripAndRequiredKeys) {
    CorvaneLimitRenewalEvent e{"s", "S", "w", 0.9, 0.1, at("2026-01-05T12:00:00Z"), std::nullopt};
    auto j = e.toJson();
    EXPECT_FALSE(j.contains("resetAt"));
    EXPECT_EQ(j["observedAt"], "2026-01-05T12:00:00Z");
    EXPECT_EQ(CorvaneLimitRenewalEvent::fromJson(j), e);
    // A null reset time reads the same as a missing one, and an unknown key is ignored.
    j["resetAt"] = nullptr;
    j["extra"] = 1;
    EXPECT_EQ(CorvaneLimitRenewalEvent::fromJson(j), e);
    for (const char* key : {"slug", "providerName", "window", "previousPercent", "currentPercent", "observedAt"}) {
        // Starts from a full document each time, so exactly one key is missing when the decoder
        // throws.
        auto broken = e.toJson();
        broken.erase(key);
        EXPECT_THROW(CorvaneLimitRenewalEvent::fromJson(broken), DecodingError) << key;
    }
    // The event has no reset time, so its identity uses the observed time in whole minutes:
    // milliseconds divided by 60000.
    EXPECT_EQ(e.identityKey(), "s|w|" + std::to_string(at("2026-01-05T12:00:00Z").time_since_epoch().count() / 60000));
}

}  // namespace
}  // namespace corvane
