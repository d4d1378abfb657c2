// The legacy bridge, the shadow record and the small outcome and timestamp
// helpers: pure tables (the catalogue look-up uses the real core).
#include <gtest/gtest.h>

#include "shared/rules/NotificationsV2LegacyBridge.h"

namespace corvane {
namespace {

using E = NotificationsV2Event;
using Post = NotificationsV2LegacyPost;
namespace Bridge = NotificationsV2LegacyBridge;

// The date is a fixed Date{}, so results cannot depend on the time of the run. Leaving out the
// percentage gives an observation that has none.
LegacyShadowObservation observation(NotificationCategory category, std::optional<std::string> slug,
                                    std::optional<double> percent = std::nullopt) {
    return {category, std::move(slug), percent, Date{}};
}

// Value initialisation gives the fields not set here a defined value. Callers vary only what the
// bridge compares or copies: event, event id, digest and provider key.
NotificationsV2Decision dedupedDecision(E event, std::string eventID, std::string digest,
                                        std::optional<std::string> providerKey) {
    NotificationsV2Decision d{};
    d.event = event;
    d.eventId = std::move(eventID);
    d.keyDigest = std::move(digest);
    d.outcome = NotificationsV2Outcome::Deduped{};
    d.providerKey = std::move(providerKey);
    return d;
}

// Each category gives one post or none. An unknown provider does not suppress the post, it only
// leaves the provider empty.
TEST(LegacyBridgeTest, ObservationsBecomeAtMostOnePost) {
    using C = NotificationCategory;
    struct Case {
        LegacyShadowObservation in;
        std::vector<Post> out;
    };
    const std::string claude = "claude-subscription";
    // The percentage is a fraction: 1.0 gives usageLimitReached, while 0.999 or no value gives
    // usageThreshold. A slug is trimmed and then matched by exact case, so " claude-max " becomes
    // "claude-subscription" but "Claude-Max" resolves to nothing. A budget post drops its provider
    // even when the slug is known.
    const std::vector<Case> cases{
        {observation(C::windowThreshold, claude, 1.0), {{E::usageLimitReached, claude}}},
        {observation(C::windowThreshold, claude, 0.999), {{E::usageThreshold, claude}}},
        {observation(C::windowThreshold, claude), {{E::usageThreshold, claude}}},
        {observation(C::budgetThreshold, claude), {{E::spendBudgetThreshold, std::nullopt}}},
        {observation(C::limitRenewed, claude), {{E::usageLimitRenewed, claude}}},
        {observation(C::unexpectedReset, claude), {{E::usageProviderReset, claude}}},
        {observation(C::bankedResetGranted, claude), {{E::walletResetGranted, claude}}},
        {observation(C::windowThreshold, " claude-max "), {{E::usageThreshold, claude}}},
        {observation(C::windowThreshold, "Claude-Max"), {{E::usageThreshold, std::nullopt}}},
        {observation(C::limitRenewed, "openrouter-api"), {{E::usageLimitRenewed, "openrouter-api"}}},
        {observation(C::limitRenewed, "no-such-provider"), {{E::usageLimitRenewed, std::nullopt}}},
        {observation(C::staleWarning, claude), {}},
        {observation(C::dailySummary, std::nullopt), {}},
        {observation(C::refreshError, claude), {}},
        {observation(C::connectionExpired, claude), {}},
        {observation(C::pairDisconnected, std::nullopt), {}},
    };
    // The category's raw value names the failing row, since the rows have no labels of their own.
    for (const auto& c : cases) EXPECT_EQ(Post::posts(c.in), c.out) << NotificationCategories::rawValue(c.in.category);
    // In the list's order; nothing for an empty list.
    EXPECT_EQ(Post::posts(std::vector<LegacyShadowObservation>{observation(C::budgetThreshold, std::nullopt),
                                                              observation(C::staleWarning, std::nullopt),
                                                              observation(C::limitRenewed, claude)}),
              (std::vector<Post>{{E::spendBudgetThreshold, std::nullopt}, {E::usageLimitRenewed, claude}}));
    EXPECT_TRUE(Post::posts(std::vector<LegacyShadowObservation>{}).empty());
}

// A post maps when exactly one decision has both its event and its provider key. No match and
// several matches both count as unmapped, because a post carries no digest that could settle the
// choice.
TEST(LegacyBridgeTest, PostsMapOnlyOntoExactlyOneCanonicalDecision) {
    const std::string claude = "claude-subscription";
    const auto budget = dedupedDecision(E::spendBudgetThreshold, "spend.budgetThreshold", "budget-digest", std::nullopt);
    // These two decisions differ only in their digest, so a usageThreshold post for this provider
    // cannot tell them apart.
    const auto sessionWindow = dedupedDecision(E::usageThreshold, "usage.threshold", "session-digest", claude);
    const auto weeklyWindow = dedupedDecision(E::usageThreshold, "usage.threshold", "weekly-digest", claude);
    const auto renewed = dedupedDecision(E::usageLimitRenewed, "usage.limitRenewed", "renewed-digest", claude);

    // Three posts, one exact match: one decision, two unmapped.
    const auto mapping = Bridge::map({{E::usageThreshold, claude}, {E::usageLimitRenewed, claude},
                                      {E::walletResetGranted, claude}},
                                     {sessionWindow, weeklyWindow, renewed});
    // The usageThreshold post finds two candidates and the walletResetGranted post none, which
    // makes two unmapped. The renewal finds one and takes over its digest.
    EXPECT_EQ(mapping.decisions, (std::vector<NotificationsV2LegacyDecision>{{E::usageLimitRenewed, "renewed-digest", true}}));
    EXPECT_EQ(mapping.unmapped, 2);

    // Two windows of one provider: the post stays unmapped.
    EXPECT_EQ(Bridge::map({{E::usageThreshold, claude}}, {sessionWindow, weeklyWindow}), (Bridge::Mapping{{}, 1}));
    // Absent keys match only absent keys.
    EXPECT_EQ(Bridge::map({{E::spendBudgetThreshold, std::nullopt}}, {budget}),
              (Bridge::Mapping{{{E::spendBudgetThreshold, "budget-digest", true}}, 0}));
    // An absent key is not a wildcard on either side: a post with a provider misses a decision
    // without one, and the reverse on the next line.
    EXPECT_EQ(Bridge::map({{E::spendBudgetThreshold, claude}}, {budget}).unmapped, 1);
    EXPECT_EQ(Bridge::map({{E::usageLimitRenewed, std::nullopt}}, {renewed}).unmapped, 1);
    // Only posts are counted. A decision that no post refers to leaves the unmapped count at zero.
    EXPECT_EQ(Bridge::map({}, {budget}), Bridge::Mapping{});
}

// An event id is looked up by digest among the decisions first; the catalogue id of the
// divergence's own event is used only when the digest is not found.
TEST(LegacyBridgeTest, ShadowRecordsTakeEventIDsFromTheDecisionsThenTheCatalogue) {
    const std::string claude = "claude-subscription";
    // Both decisions share one digest on purpose. The earlier one in the list keeps the entry, so
    // the order of the decisions matters.
    auto first = dedupedDecision(E::usageThreshold, "usage.threshold", "same-digest-0123456789", claude);
    auto second = dedupedDecision(E::walletResetGranted, "wallet.resetGranted", "same-digest-0123456789", claude);
    EXPECT_EQ(Bridge::eventIDsByKeyDigest({first, second}).at("same-digest-0123456789"), "usage.threshold");

    NotificationsV2ShadowComparison comparison{};
    comparison.compared = 4;
    comparison.agreements = 2;
    // The first divergence names walletResetGranted but carries the shared digest, so its id shows
    // whether the digest look-up comes first. The second has a digest that belongs to no decision
    // and must fall back on the catalogue.
    comparison.divergences = {
        {E::walletResetGranted, "same-digest-0123456789", NotificationsV2DivergenceKind::legacyOnly, std::nullopt},
        {E::walletResetGranted, "elsewhere-digest", NotificationsV2DivergenceKind::canonicalOnly,
         NotificationsV2Outcome{NotificationsV2Outcome::Capped{}}},
    };
    const Date at = dateFromSecondsSince1970(1740812709);
    // The unmapped count comes from the caller and is copied unchanged, as are the comparison's
    // totals.
    const auto record = Bridge::shadowRecord(comparison, {first, second}, 3, at);
    EXPECT_EQ(record.recordedAt, at);
    EXPECT_EQ(record.compared, 4);
    EXPECT_EQ(record.agreements, 2);
    EXPECT_EQ(record.unmappedLegacy, 3);
    ASSERT_EQ(record.divergences.size(), 2u);
    using D = NotificationsV2ShadowRecord::Divergence;
    // Digests are cut to their first 12 characters, so "same-digest-0123456789" becomes
    // "same-digest-". The last field agrees with isComparable for the resolved id: true for
    // usage.threshold, false for wallet.resetGranted.
    EXPECT_EQ(record.divergences[0], (D{"usage.threshold", D::Kind::legacyOnly, "same-digest-", std::nullopt, true}));
    EXPECT_EQ(record.divergences[1], (D{"wallet.resetGranted", D::Kind::canonicalOnly, "elsewhere-di",
                                        NotificationsV2AuditRow::Outcome::capped, false}));

    EXPECT_TRUE(NotificationsV2ShadowComparability::isComparable("usage.threshold"));
    // This event can come out of the legacy mapping and still not be comparable; producing a post
    // is not enough.
    EXPECT_FALSE(NotificationsV2ShadowComparability::isComparable("wallet.resetGranted"));
    EXPECT_FALSE(NotificationsV2ShadowComparability::isComparable(""));
    EXPECT_EQ(NotificationsV2ShadowComparability::comparableEventIDs().size(), 5u);
    EXPECT_EQ(Bridge::eventID(E::digestWeekly), "digest.weekly");
}

// Escalation level and deferral time exist only for the outcome that carries them; the other
// outcome gives nullopt, not zero.
TEST(LegacyBridgeTest, OutcomesAndTimestamps) {
    using O = NotificationsV2Outcome;
    using A = NotificationsV2AuditRow::Outcome;
    namespace Outcomes = NotificationsV2Outcomes;
    const O post = O::Post{3};
    const O quiet = O::QuietHours{"2025-03-01T22:00:00Z"};
    // Text that cannot be parsed gives no deferral time and does not throw.
    const O badQuiet = O::QuietHours{"tomorrow evening"};
    EXPECT_EQ(Outcomes::auditOutcome(post), A::posted);
    EXPECT_EQ(Outcomes::escalationLevel(post), 3);
    EXPECT_EQ(Outcomes::deferredUntil(post), std::nullopt);
    EXPECT_EQ(Outcomes::auditOutcome(quiet), A::quietHours);
    EXPECT_EQ(Outcomes::escalationLevel(quiet), std::nullopt);
    // This is 22:00:00Z on 2025-03-01, the same instant as the text in the outcome.
    EXPECT_EQ(Outcomes::deferredUntil(quiet), dateFromSecondsSince1970(1740866400));
    EXPECT_EQ(Outcomes::deferredUntil(badQuiet), std::nullopt);
    EXPECT_EQ(Outcomes::auditOutcome(O::Deduped{}), A::deduped);
    EXPECT_EQ(Outcomes::auditOutcome(O::Stale{}), A::stale);
    EXPECT_EQ(Outcomes::auditOutcome(O::PermissionDenied{}), A::permissionDenied);
    EXPECT_EQ(Outcomes::auditOutcome(O::Capped{}), A::capped);
    EXPECT_EQ(Outcomes::auditOutcome(O::SuppressedByLimitReached{}), A::suppressedByLimitReached);

    namespace T = NotificationsV2Timestamps;
    // Writing drops the fraction and does not round: 9.75 seconds is written as 09, not 10.
    const Date withFraction = dateFromSecondsSince1970(1740812709.75);
    EXPECT_EQ(T::isoString(withFraction), "2025-03-01T07:05:09Z");
    EXPECT_EQ(T::isoString(dateFromSecondsSince1970(0)), "1970-01-01T00:00:00Z");
    // Reading keeps the fraction, so 09.250 stays a quarter of a second past 09. Writing such a
    // date and reading it back therefore loses precision.
    EXPECT_EQ(T::date("2025-03-01T07:05:09.250Z"), dateFromSecondsSince1970(1740812709.25));
    EXPECT_EQ(T::date("2025-03-01T07:05:09Z"), dateFromSecondsSince1970(1740812709));
    // A date without a time is refused, not taken as midnight.
    EXPECT_EQ(T::date("2025-03-01"), std::nullopt);
    EXPECT_EQ(T::date(""), std::nullopt);
}

}  // namespace
}  // namespace corvane
