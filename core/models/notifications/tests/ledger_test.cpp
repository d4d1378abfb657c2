/*
 * Checks the notification decision ledger from outside: its JSON text, what it records for posts,
 * groups and samples, and what it drops when full or old. Small builders at the top assemble
 * ledger text by hand, so the reader meets input the writer would not produce, such as a 513th
 * post. Other tests start from an empty ledger, call the record functions with fixed instants and
 * look the entries up again by digest. Entries are named by number through `hex`, and no test
 * reads the real clock.
 */
#include <string>

#include <gtest/gtest.h>

#include "core/models/notifications/decision_ledger.h"
#include "rules_test_support.h"

namespace {

using namespace rules_test;
using cn::NotificationDecisionLedgerV2;
using cn::NotificationsV2Error;

// The same number gives the same digest on each call, so a test can record under hex(1) and later
// look up hex(1).
std::string hex(int n) {
    // A distinct digest per number.
    return cn::engine_digest("item-" + std::to_string(n));
}

// Compared byte for byte with the output of `toJson`, so member order and spacing matter here, and
// the three empty lists must be written out.
std::string empty_text() {
    return R"({"schemaVersion":1,"ruleVersion":3,"deviceDigest":")" + device_digest() +
           R"(","posts":[],"groups":[],"samples":[]})";
}

// Makes a post with the required members only; the level is left out. Adding 100000 keeps the
// group digest apart from the key digests of other small numbers. Two cases below edit this text
// by position, so `keyDigest` must stay the first member.
std::string post_json(int n, std::string_view postedAt = "2026-03-01T09:00:00Z") {
    return R"({"keyDigest":")" + hex(n) + R"(","groupDigest":")" + hex(n + 100000) +
           R"(","event":"usageThreshold","escalationLevel":0,"postedAt":")" + std::string(postedAt) + R"("})";
}
std::string sample_json(int n, int bp = 100) {
    return R"({"windowDigest":")" + hex(n) + R"(","basisPoints":)" + std::to_string(bp) +
           R"(,"observedAt":"2026-03-01T09:00:00Z"})";
}
// Joins `count` items with commas, putting none before the first, so the result can go straight
// between list brackets. A count of 0 gives an empty string, which is an empty list there.
template <class F>
std::string many(int count, F&& item) {
    std::string out;
    for (int i = 0; i < count; ++i) out += (i ? "," : "") + item(i);
    return out;
}
std::string doc(std::string_view posts, std::string_view groups = "", std::string_view samples = "") {
    return R"({"schemaVersion":1,"ruleVersion":3,"deviceDigest":")" + device_digest() + R"(","posts":[)" +
           std::string(posts) + R"(],"groups":[)" + std::string(groups) + R"(],"samples":[)" + std::string(samples) +
           "]}";
}

TEST(DecisionLedger, EmptyLedgerTextAndDigestRule) {
    auto ledger = NotificationDecisionLedgerV2::empty(device_digest());
    ASSERT_TRUE(ledger.ok());
    EXPECT_EQ(ledger->toJson().value(), empty_text());

    // Three ways to miss the digest form: an upper-case letter, one character too few, and the
    // right length of 64 but with a letter outside a to f.
    std::string upper = device_digest();
    upper[0] = 'A';
    for (const std::string& bad : {upper, device_digest().substr(1), std::string(63, 'a') + "g"}) {
        auto refused = NotificationDecisionLedgerV2::empty(bad);
        ASSERT_FALSE(refused.ok()) << bad;
        EXPECT_EQ(refused.error(), NotificationsV2Error::InvalidLedger);
    }

    // The reader takes the expected device digest as its second argument. Text that is well formed
    // but belongs to another device is refused.
    EXPECT_TRUE(NotificationDecisionLedgerV2::fromJson(empty_text(), device_digest()).ok());
    EXPECT_FALSE(NotificationDecisionLedgerV2::fromJson(empty_text(), cn::engine_digest("other")).ok());
}

// Each case is a whole ledger text read for the same device. Limits are tested on both sides where
// they matter: 512 posts pass and 513 fail, 256 samples pass and 257 fail.
TEST(DecisionLedger, ReaderAcceptsAndRefuses) {
    const std::string d = device_digest();
    const std::string head = R"({"schemaVersion":1,"ruleVersion":3,"deviceDigest":")" + d + "\"";
    struct Case {
        const char* name;
        std::string text;
        bool accepted;
    };
    // A post level of 10001 is accepted while a sample of 10001 is refused, so the two fields have
    // different ranges. A null level reads like a missing one, and a date may carry an offset but
    // not lack a zone. In the upper-case case, index 14 is the first digest character, because the
    // text before it, from the brace to the opening quote of the value, takes up 0 to 13.
    const std::vector<Case> cases = {
        {"lists may be missing", head + "}", true},
        {"trailing whitespace and newline", empty_text() + "  \n", true},
        {"members in any order", R"({"posts":[],"deviceDigest":")" + d + R"(","ruleVersion":3,"schemaVersion":1})",
         true},
        {"rule version is kept", R"({"schemaVersion":1,"ruleVersion":2,"deviceDigest":")" + d + "\"}", true},
        {"512 posts", doc(many(512, [](int i) { return post_json(i); })), true},
        {"256 samples", doc("", "", many(256, [](int i) { return sample_json(i); })), true},
        {"post level above 10000", doc(R"({"keyDigest":")" + hex(1) + R"(","groupDigest":")" + hex(2) +
                                       R"(","event":"usageThreshold","levelBasisPoints":10001,"escalationLevel":0,)"
                                       R"("postedAt":"2026-03-01T10:00:00+01:00"})"),
         true},
        {"null optional", doc(R"({"keyDigest":")" + hex(1) + R"(","groupDigest":")" + hex(2) +
                              R"(","event":"digestDaily","levelBasisPoints":null,"escalationLevel":0,)"
                              R"("postedAt":"2026-03-01T09:00:00Z"})"),
         true},
        {"trailing characters", empty_text() + "x", false},
        {"not JSON", "{", false},
        {"duplicate member", R"({"schemaVersion":1,"schemaVersion":1,"ruleVersion":3,"deviceDigest":")" + d + "\"}",
         false},
        {"unknown top member", head + R"(,"extra":1})", false},
        {"unknown nested member", doc(post_json(1).insert(1, R"("x":1,)")), false},
        {"missing required member", R"({"schemaVersion":1,"deviceDigest":")" + d + "\"}", false},
        {"schema version 2", R"({"schemaVersion":2,"ruleVersion":3,"deviceDigest":")" + d + "\"}", false},
        {"fractional number", R"({"schemaVersion":1.0,"ruleVersion":3,"deviceDigest":")" + d + "\"}", false},
        {"513 posts", doc(many(513, [](int i) { return post_json(i); })), false},
        {"257 samples", doc("", "", many(257, [](int i) { return sample_json(i); })), false},
        {"sample at 10001 basis points", doc("", "", sample_json(1, 10001)), false},
        {"escalation above 255", doc(R"({"keyDigest":")" + hex(1) + R"(","groupDigest":")" + hex(2) +
                                     R"(","event":"usageThreshold","escalationLevel":256,"postedAt":"2026-03-01T09:00:00Z"})"),
         false},
        {"unknown event", doc(R"({"keyDigest":")" + hex(1) + R"(","groupDigest":")" + hex(2) +
                              R"(","event":"usage.threshold","escalationLevel":0,"postedAt":"2026-03-01T09:00:00Z"})"),
         false},
        {"upper-case key digest", doc(post_json(1).replace(14, 1, "A")), false},
        {"date without zone", doc(post_json(1, "2026-03-01T09:00:00")), false},
    };
    for (const auto& c : cases) {
        auto r = NotificationDecisionLedgerV2::fromJson(c.text, d);
        // Not fatal, so one wrong case is reported by name and the rest of the table still runs.
        EXPECT_EQ(r.ok(), c.accepted) << c.name;
        // The error is read only when there is one; a wrongly accepted text has already failed the
        // check above.
        if (!c.accepted && !r.ok()) {
            EXPECT_EQ(r.error(), NotificationsV2Error::InvalidLedger) << c.name;
        }
    }

    // Reading keeps rule version 2 as stored. Pruning then raises it to 3, and the lists that were
    // missing from the input come out as empty ones, so the text equals that of a new ledger.
    auto old = NotificationDecisionLedgerV2::fromJson(
        R"({"schemaVersion":1,"ruleVersion":2,"deviceDigest":")" + d + "\"}", d).value();
    EXPECT_EQ(old.ruleVersion(), 2);
    old.prune(at("2026-03-01T00:00:00Z"));
    EXPECT_EQ(old.toJson().value(), empty_text());
}

TEST(DecisionLedger, WritesOptionalMembersOnlyWhenPresentAndOrdersPosts) {
    auto ledger = empty_ledger();
    const Instant t = at("2026-03-01T09:00:00.250Z");
    // Both posts share a group but have different keys, so two posts are stored. The list is
    // ordered by key digest, not by the order of recording.
    ledger.recordPost(hex(2), hex(10), Ev::DigestDaily, std::nullopt, 0, t, std::nullopt);
    ledger.recordPost(hex(1), hex(10), Ev::DigestDaily, std::nullopt, 0, t, std::nullopt);
    ASSERT_EQ(ledger.posts().size(), 2u);
    EXPECT_LT(ledger.posts()[0].keyDigest, ledger.posts()[1].keyDigest);
    const std::string text = ledger.toJson().value();
    EXPECT_EQ(text.find("levelBasisPoints"), std::string::npos);
    // The quarter second must survive writing, otherwise the ledger read back below would not
    // equal this one.
    EXPECT_NE(text.find(R"("postedAt":"2026-03-01T09:00:00.250Z")"), std::string::npos);
    // With no level and no episode start given, `lastPostedAt` follows `armed` directly in the
    // group's text.
    EXPECT_NE(text.find(R"("armed":false,"lastPostedAt")"), std::string::npos) << text;

    auto back = NotificationDecisionLedgerV2::fromJson(text, device_digest());
    ASSERT_TRUE(back.ok());
    EXPECT_EQ(back.value(), ledger);

    auto fresh = empty_ledger();
    // Rearming a group that has never posted creates it without a post time, and the writer then
    // omits the member instead of writing null.
    fresh.rearmGroup(hex(3), Ev::UsageForecastRisk);
    EXPECT_EQ(fresh.toJson().value().find("lastPostedAt"), std::string::npos);
}

TEST(DecisionLedger, GroupLevelsRearmAndEpisodes) {
    auto ledger = empty_ledger();
    const Instant t = at("2026-03-01T09:00:00Z");
    ledger.openEpisode(hex(9), Ev::UsageThreshold, plus(t, -60));
    ledger.openEpisode(hex(9), Ev::UsageThreshold, t);  // a present start stays
    EXPECT_EQ(ledger.group(hex(9))->episodeStartedAt, plus(t, -60));

    // The second post has a lower level but a higher escalation. The group keeps 9000, the highest
    // level since it was last armed, takes escalation 1, and is disarmed by posting.
    ledger.recordPost(hex(1), hex(8), Ev::UsageThreshold, 9000, 0, t, plus(t, -5));
    ledger.recordPost(hex(2), hex(8), Ev::UsageThreshold, 8000, 1, plus(t, 1), plus(t, -5));
    const auto* g = ledger.group(hex(8));
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->lastLevelBasisPoints, 9000);
    EXPECT_EQ(g->escalationLevel, 1);
    EXPECT_FALSE(g->armed);

    ledger.rearmGroup(hex(8), Ev::UsageThreshold);
    // Looked up again after the change, so the checks do not depend on the earlier pointer still
    // being valid. Rearming clears the level and the post time but leaves the episode start alone.
    g = ledger.group(hex(8));
    EXPECT_FALSE(g->lastLevelBasisPoints);
    EXPECT_TRUE(g->armed);
    EXPECT_FALSE(g->lastPostedAt);
    EXPECT_EQ(g->episodeStartedAt, plus(t, -5));

    // Unlike `openEpisode`, recording a post replaces the stored start with its argument, so
    // passing none clears it.
    ledger.recordPost(hex(3), hex(8), Ev::UsageThreshold, 9500, 0, plus(t, 2), std::nullopt);
    EXPECT_FALSE(ledger.group(hex(8))->episodeStartedAt);
}

TEST(DecisionLedger, SamplesKeepTheNewestAndEvictTheOldest) {
    auto ledger = empty_ledger();
    const Instant t = at("2026-03-01T09:00:00Z");
    ledger.recordSample(hex(1), 5000, t, std::nullopt);
    // An older observation is ignored, even by one second. One with an equal time replaces the
    // stored sample, reset time included, as the next call shows.
    ledger.recordSample(hex(1), 100, plus(t, -1), plus(t, 9));
    EXPECT_EQ(ledger.sample(hex(1))->basisPoints, 5000);
    ledger.recordSample(hex(1), 200, t, plus(t, 9));
    EXPECT_EQ(ledger.sample(hex(1))->basisPoints, 200);
    EXPECT_EQ(ledger.sample(hex(1))->resetAt, plus(t, 9));

    // Window 1 is already stored at t, so adding windows 2 to 256 fills the ledger to exactly 256,
    // with window 1 the earliest.
    for (int i = 2; i <= 256; ++i) ledger.recordSample(hex(i), 1, plus(t, i), std::nullopt);
    ASSERT_EQ(ledger.samples().size(), 256u);
    // The 257th window, observed earliest of all, is itself the one evicted.
    ledger.recordSample(hex(1000), 1, plus(t, -100), std::nullopt);
    EXPECT_EQ(ledger.samples().size(), 256u);
    EXPECT_EQ(ledger.sample(hex(1000)), nullptr);
    // A later one evicts the earliest stored (window 1).
    ledger.recordSample(hex(1001), 1, plus(t, 1000), std::nullopt);
    EXPECT_EQ(ledger.sample(hex(1)), nullptr);
    EXPECT_NE(ledger.sample(hex(1001)), nullptr);
}

TEST(DecisionLedger, PruneAgesOutAtFortyFiveDaysAndHoldsTheGroupLimit) {
    const Instant now = at("2026-04-15T12:00:00Z");
    auto ledger = empty_ledger();
    // 45 days of 86400 seconds make 3888000. A post exactly that old stays; one second older goes,
    // and the sample follows the same limit.
    ledger.recordPost(hex(1), hex(50), Ev::DigestDaily, std::nullopt, 0, plus(now, -3888000), std::nullopt);
    ledger.recordPost(hex(2), hex(51), Ev::DigestDaily, std::nullopt, 0, plus(now, -3888001), std::nullopt);
    ledger.recordSample(hex(3), 1, plus(now, -3888001), std::nullopt);
    ledger.rearmGroup(hex(52), Ev::UsageForecastRisk);
    ledger.prune(now);
    ASSERT_EQ(ledger.posts().size(), 1u);
    EXPECT_EQ(ledger.posts()[0].keyDigest, hex(1));
    EXPECT_TRUE(ledger.samples().empty());
    EXPECT_EQ(ledger.groups().size(), 3u);  // groups are not aged

    auto crowded = empty_ledger();
    // 300 armed groups and 300 posted ones make 600, which is 88 over the limit of 512, so 300 -
    // 88 = 212 unposted groups should remain.
    for (int i = 0; i < 300; ++i) crowded.rearmGroup(hex(i), Ev::UsageForecastRisk);  // never posted
    for (int i = 300; i < 600; ++i)
        crowded.recordPost(hex(i + 5000), hex(i), Ev::UsageThreshold, 8000, 0, plus(now, i), std::nullopt);
    crowded.prune(now);
    ASSERT_EQ(crowded.groups().size(), 512u);
    // The 88 that go are all never posted; every posted group survives.
    int neverPosted = 0;
    for (const auto& g : crowded.groups()) neverPosted += g.lastPostedAt ? 0 : 1;
    EXPECT_EQ(neverPosted, 212);
    // Among the posted groups this one has the earliest post time, so it would be the first of
    // them to go.
    EXPECT_NE(crowded.group(hex(300)), nullptr);
    // What pruning leaves must be within the limits the reader enforces.
    EXPECT_TRUE(NotificationDecisionLedgerV2::fromJson(crowded.toJson().value(), device_digest()).ok());
}

TEST(DecisionLedger, PostsOnLocalDayFollowTheOffset) {
    auto ledger = empty_ledger();
    ledger.recordPost(hex(1), hex(9), Ev::DigestDaily, std::nullopt, 0, at("2026-03-01T23:30:00Z"), std::nullopt);
    ledger.recordPost(hex(2), hex(9), Ev::DigestDaily, std::nullopt, 0, at("2026-03-02T03:00:00Z"), std::nullopt);
    // The offset is in minutes, and the first argument picks the local day: 10:00 UTC is 11:00 on
    // 2 March at +60.
    EXPECT_EQ(ledger.postsOnLocalDay(at("2026-03-02T10:00:00Z"), 60), 2u);   // 23:30 UTC is 00:30 local
    // Both posts are later than the given instant and still count, so the whole calendar day is
    // matched, not just the part already passed.
    EXPECT_EQ(ledger.postsOnLocalDay(at("2026-03-01T20:00:00Z"), -300), 2u);  // 03:00 UTC is 22:00 the day before
    EXPECT_EQ(ledger.postsOnLocalDay(at("2026-03-02T10:00:00Z"), 0), 1u);
}

}  // namespace
