/*
 * Checks how a run of canonical notification decisions compares with the legacy engine's records,
 * matched by key digest. A small helper builds the decisions, a run is constructed from them, and
 * compare() takes the legacy side and returns counts plus a list of divergences. The first test
 * pairs post, another outcome and nothing with posted, not posted and nothing; the second covers
 * empty input, shadow posts and result order.
 */
#include <gtest/gtest.h>

#include "core/models/notifications/shadow.h"
#include "rules_test_support.h"

namespace {

using namespace rules_test;
using Outcome = cn::NotificationDecisionOutcomeV2;
using Kind = cn::ShadowDivergenceKindV2;

// All decisions share one event key, so the tests tell them apart by digest alone.
cn::NotificationDecisionV2 decision(const std::string& digest, Outcome outcome, bool shadow = false) {
    auto key = cn::NotificationEventKeyV2::account(account(), Ev::DigestDaily, cn::NotificationInstanceV2::none()).value();
    return cn::NotificationDecisionV2{key, digest, Instant{}, std::move(outcome), shadow};
}

TEST(ShadowComparison, KeyByKeyTable) {
    const std::string k[] = {"a1", "a2", "a3", "a4", "a5", "a6", "a7", "a8"};
    std::vector<cn::NotificationDecisionV2> canonical = {
        decision(k[7], {Outcome::Post{0}}),      // post vs none -> CanonicalOnly
        decision(k[0], {Outcome::Post{2}}),      // post vs posted -> agreement
        decision(k[1], {Outcome::Post{3}}),      // post vs not posted -> CanonicalOnly
        decision(k[2], {Outcome::Capped{}}),     // other vs posted -> LegacyOnly with outcome
        decision(k[3], {Outcome::Deduped{}}),    // other vs not posted -> agreement
        decision(k[4], {Outcome::Stale{}}),      // other vs none -> agreement
    };
    std::vector<cn::LegacyEngineDecisionV2> legacy = {
        {Ev::UsageThreshold, k[0], true},  {Ev::UsageThreshold, k[1], false}, {Ev::UsageThreshold, k[2], true},
        {Ev::UsageThreshold, k[3], false}, {Ev::WalletCreditLow, k[5], true},  // none vs posted -> LegacyOnly
        {Ev::UsageThreshold, k[6], true},  {Ev::UsageThreshold, k[6], false},  // the later record counts
    };
    auto result = cn::NotificationShadowRunV2(canonical).compare(legacy);
    // Eight is the union of the digests: six canonical ones plus a6 and a7 from the legacy side.
    // The two a7 records count once.
    EXPECT_EQ(result.compared, 8u);
    EXPECT_EQ(result.agreements, 4u);  // a1, a4, a5, a7
    ASSERT_EQ(result.divergences.size(), 4u);
    const auto& d = result.divergences;
    EXPECT_EQ(d[0].keyDigest, "a2");
    EXPECT_EQ(d[0].kind, Kind::CanonicalOnly);
    EXPECT_EQ(d[0].canonicalOutcome, (Outcome{Outcome::Post{3}}));
    EXPECT_EQ(d[1].keyDigest, "a3");
    EXPECT_EQ(d[1].kind, Kind::LegacyOnly);
    EXPECT_EQ(d[1].canonicalOutcome, (Outcome{Outcome::Capped{}}));
    EXPECT_EQ(d[2].keyDigest, "a6");
    EXPECT_EQ(d[2].kind, Kind::LegacyOnly);
    EXPECT_EQ(d[2].event, Ev::WalletCreditLow);
    // With no canonical decision for a6, the outcome stays empty and the event comes from the
    // legacy record.
    EXPECT_FALSE(d[2].canonicalOutcome);
    EXPECT_EQ(d[3].keyDigest, "a8");
    EXPECT_EQ(d[3].kind, Kind::CanonicalOnly);
    // a8 has no legacy record, so its event comes from the helper's key.
    EXPECT_EQ(d[3].event, Ev::DigestDaily);
}

TEST(ShadowComparison, EmptySidesAndShadowPosts) {
    auto none = cn::NotificationShadowRunV2({}).compare({});
    EXPECT_EQ(none.compared, 0u);
    EXPECT_EQ(none.agreements, 0u);
    EXPECT_TRUE(none.divergences.empty());

    // A shadow post is not deliverable, yet compare() still treats it as a canonical post, so both
    // keys diverge.
    cn::NotificationShadowRunV2 run({decision("b", {Outcome::Post{0}}, true), decision("a", {Outcome::Post{0}}, true)});
    EXPECT_EQ(run.deliverableCount(), 0u);
    auto r = run.compare({});
    EXPECT_EQ(r.compared, 2u);
    ASSERT_EQ(r.divergences.size(), 2u);
    EXPECT_EQ(r.divergences[0].keyDigest, "a");  // by key digest, not input order
    EXPECT_EQ(cn::NotificationShadowRunV2({decision("c", {Outcome::Post{0}})}).deliverableCount(), 1u);
}

}  // namespace
