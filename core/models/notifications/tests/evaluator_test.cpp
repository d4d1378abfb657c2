/*
 * Feeds hand-built snapshots through the notification evaluator and checks which events it decides
 * on, at which level and with which outcome. A run takes a snapshot, a current instant, settings,
 * a ledger and a device, and returns its decisions together with a new ledger. Tests that span
 * time pass the ledger of one run into the next, because deduplication, escalation, forecasts and
 * renewals depend on what it remembers. Such runs have to be chained in time order. Instants are
 * passed in as fixed values, so the wall clock plays no part.
 */
#include <string>

#include <gtest/gtest.h>

#include "core/models/notifications/evaluator.h"
#include "rules_test_support.h"

namespace {

using namespace rules_test;
using Outcome = cn::NotificationDecisionOutcomeV2;
using Avail = mobile::MobileProviderAvailabilityV3;

// A Monday at noon in UTC. Several expectations lean on that: the daily digest is already due, the
// quiet hours from 22 to 7 are far off, and posts made minutes or two hours earlier fall on the
// same day, which the daily cap test needs.
const Instant kNow = at("2026-03-02T12:00:00Z");
constexpr const char* kClaude = "claude-subscription";

// Builds a snapshot with one provider and one window, using readAt for the snapshot and the
// reading alike. The default reset is tied to kNow and not to readAt, so calls with different read
// instants still describe the same reset cycle. The default duration is five hours, 5 * 3600 =
// 18000 seconds; std::nullopt leaves it unspecified.
mobile::MobileSnapshotV3Wire one_window(std::uint16_t bp, Instant readAt = kNow,
                                        std::optional<Instant> reset = plus(kNow, 3600),
                                        std::optional<std::uint64_t> duration = 18000,
                                        std::string_view key = "five_hour") {
    return snapshot(readAt, {provider(kClaude, {window(kClaude, key, duration, known(bp, readAt), reset_at(reset, readAt))})});
}

// A window yields one threshold decision, at the highest level it has crossed: 9600 gives 9500 and
// no second decision for 8000. At 10000 the threshold decision still exists but is suppressed in
// favour of the limit-reached event.
TEST(Evaluator, UsageLadderCrossings) {
    struct Case {
        std::uint16_t bp;
        std::optional<std::uint16_t> level;
        std::string thresholdOutcome;
        bool limitReached;
    };
    for (const auto& c : std::vector<Case>{{7999, std::nullopt, "", false},
                                           {8000, 8000, "Post(0)", false},
                                           {9600, 9500, "Post(0)", false},
                                           {10000, 10000, "SuppressedByLimitReached", true}}) {
        auto e = run(one_window(c.bp), kNow);
        auto threshold = of(e, Ev::UsageThreshold);
        // Has to stop the test on a mismatch, since element 0 is read right below and an empty
        // result would be read out of bounds.
        ASSERT_EQ(threshold.size(), c.level ? 1u : 0u) << c.bp;
        if (c.level) {
            EXPECT_EQ(threshold[0]->key.levelBasisPoints(), c.level);
            EXPECT_EQ(outcome_name(threshold[0]->outcome), c.thresholdOutcome) << c.bp;
        }
        auto reached = of(e, Ev::UsageLimitReached);
        ASSERT_EQ(reached.size(), c.limitReached ? 1u : 0u);
        if (c.limitReached) {
            EXPECT_TRUE(reached[0]->deliverable());
        }
    }
    // With limit-reached switched off nothing replaces the threshold at 10000, so the suppression
    // has to fall away. Otherwise disabling that one event would silence a full window altogether.
    auto settings = plain_settings();
    settings.disabledEvents = {Ev::UsageLimitReached};
    auto e = run(one_window(10000), kNow, settings);
    ASSERT_EQ(of(e, Ev::UsageThreshold).size(), 1u);
    EXPECT_EQ(outcome_name(of(e, Ev::UsageThreshold)[0]->outcome), "Post(0)");
    EXPECT_TRUE(of(e, Ev::UsageLimitReached).empty());  // disabled: no decision at all
}

TEST(Evaluator, StalenessBoundaryAndUnknownReadings) {
    const auto settings = plain_settings();
    // The age limit is six hours and inclusive: a reading 21600 seconds old still posts, and one
    // second more makes it stale.
    auto fresh = run(one_window(8000, plus(kNow, -21600)), kNow);
    EXPECT_EQ(outcome_name(of(fresh, Ev::UsageThreshold).at(0)->outcome), "Post(0)");
    auto old = run(one_window(8000, plus(kNow, -21601)), kNow);
    EXPECT_EQ(outcome_name(of(old, Ev::UsageThreshold).at(0)->outcome), "Stale");
    // The stale threshold is kept with its mark and not dropped, while the publisher-stale event
    // from the same run is the one that gets posted.
    EXPECT_EQ(outcome_name(of(old, Ev::ConnectionPublisherStale).at(0)->outcome), "Post(0)");

    // Here the snapshot is fresh but its readings are not usable. An unknown reading makes no
    // decision, a stale one of 9700 makes one marked Stale. Neither may enter the ledger as a
    // sample, because later forecasts and renewals are worked out from samples.
    auto snap = snapshot(kNow, {provider(kClaude, {window(kClaude, "five_hour", 18000, UsedState{UsedState::Unknown{}}),
                                                   window(kClaude, "seven_day", 604800, stale_used(9700, kNow))})});
    auto e = run(snap, kNow);
    auto threshold = of(e, Ev::UsageThreshold);
    ASSERT_EQ(threshold.size(), 1u);
    EXPECT_EQ(outcome_name(threshold[0]->outcome), "Stale");
    EXPECT_TRUE(e.ledger.samples().empty());
}

TEST(Evaluator, ForecastFromTwoSamples) {
    const Instant t0 = kNow;
    const Instant t1 = plus(t0, 3600);
    // Runs twice, the first reading leaving a sample of 6000 in the ledger for the second. Both
    // runs name the same reset instant, later + toReset, so the second reading continues the cycle
    // and is not taken for a renewal.
    auto forecastAfter = [&](std::uint16_t second, long long elapsed, long long toReset) {
        const Instant later = plus(t0, elapsed);
        auto first = run(one_window(6000, t0, plus(later, toReset), 604800, "seven_day"), t0);
        auto next = run(one_window(second, later, plus(later, toReset), 604800, "seven_day"), later, plain_settings(),
                        first.ledger);
        auto f = of(next, Ev::UsageForecastRisk);
        return f.empty() ? std::optional<std::uint16_t>() : f[0]->key.levelBasisPoints();
    };
    // From 6000 to 7600 in one hour is 1600 per hour. Two more hours add 3200 and lead to 10800,
    // past the limit of 10000, so the risk is reported, at level 7500.
    EXPECT_EQ(forecastAfter(7600, 3600, 7200), 7500);
    // At the same pace 1000 seconds add about 444 and end near 8044, below the limit.
    EXPECT_EQ(forecastAfter(7600, 3600, 1000), std::nullopt);
    // Samples 899 seconds apart are too close to be used. The pace would be about 6407 per hour
    // and the projection well above 10000, so the short gap is what prevents a forecast.
    EXPECT_EQ(forecastAfter(7600, 899, 7200), std::nullopt);
    EXPECT_EQ(forecastAfter(7600, 21601, 7200), std::nullopt);
    // Gaining 3999 in 900 seconds is 3999 * 4 = 15996 per hour.
    EXPECT_EQ(forecastAfter(9999, 900, 7200), std::nullopt);  // faster than 12000 per hour
    (void)t1;
}

TEST(Evaluator, RenewalByDurationAndByResetDrift) {
    // A five-hour window that falls from 6000 to 1000 is a renewal whatever its resets.
    auto first = run(one_window(6000, kNow, plus(kNow, 100)), kNow);
    auto renewed = run(one_window(1000, plus(kNow, 600), plus(kNow, 99999)), plus(kNow, 600), plain_settings(),
                       first.ledger);
    EXPECT_EQ(of(renewed, Ev::UsageLimitRenewed).size(), 1u);

    // A daily window renewed at E with its new reset at E + 1 day.
    const Instant E = plus(kNow, 3600);
    // The window has no duration, so the distance between the old reset and the actual renewal at
    // E decides what kind of renewal it is. The result names one event, with provider-reset looked
    // up first.
    auto daily = [&](long long previousResetAfterE) {
        auto a = run(one_window(6000, kNow, plus(E, previousResetAfterE), std::nullopt, "daily"), kNow);
        auto b = run(one_window(1000, E, plus(E, 86400), std::nullopt, "daily"), E, plain_settings(), a.ledger);
        if (!of(b, Ev::UsageProviderReset).empty()) return std::string("providerReset");
        if (!of(b, Ev::UsageLimitRenewed).empty()) return std::string("limitRenewed");
        return std::string("none");
    };
    // The reset was expected two hours after E, so a renewal at E is far ahead of schedule and is
    // put down to the provider. Ten minutes ahead, as in the next case, still passes as an
    // ordinary renewal.
    EXPECT_EQ(daily(7200), "providerReset");
    EXPECT_EQ(daily(600), "limitRenewed");

    // A fall from 4900 is no renewal by samples.
    auto low = run(one_window(4900), kNow);
    // Both runs carry the same reset instant, which leaves the fall itself as evidence. A start of
    // 4900 is too low for that, where 6000 was enough.
    auto after = run(one_window(1000, plus(kNow, 60)), plus(kNow, 60), plain_settings(), low.ledger);
    EXPECT_TRUE(of(after, Ev::UsageLimitRenewed).empty());
}

TEST(Evaluator, CriticalPassesQuietHoursOthersWaitUntilTheEnd) {
    const Instant night = at("2026-03-02T23:00:00Z");
    auto settings = plain_settings();
    // The range runs past midnight, so 23:00 lies inside it and its end falls on the next calendar
    // day.
    settings.quietHours = cn::NotificationQuietHoursV2{22, 7};
    // The two windows separate the rules: the five-hour one at 10000 yields the critical
    // limit-reached event, the weekly one at 9600 yields a 9500 threshold that quiet hours hold
    // back.
    auto readAt = [](Instant t) {
        return snapshot(t, {provider(kClaude, {window(kClaude, "five_hour", 18000, known(10000, t)),
                                               window(kClaude, "seven_day", 604800, known(9600, t))})});
    };
    auto e = run(readAt(night), night, settings);
    auto reached = of(e, Ev::UsageLimitReached);
    ASSERT_EQ(reached.size(), 1u);
    EXPECT_EQ(outcome_name(reached[0]->outcome), "Post(0)");
    for (const auto* d : of(e, Ev::UsageThreshold)) {
        // Threshold decisions at another level belong to the five-hour window and are not the
        // subject here.
        if (d->key.levelBasisPoints() != 9500) continue;
        auto* q = std::get_if<Outcome::QuietHours>(&d->outcome.value);
        ASSERT_NE(q, nullptr);
        EXPECT_EQ(q->deferredUntil, at("2026-03-03T07:00:00Z"));
    }
    // Held back means nothing recorded: the next run decides afresh.
    const Instant seven = at("2026-03-03T07:00:00Z");
    // The end hour is exclusive, so at 07:00 sharp the weekly threshold may be posted. Passing on
    // the night's ledger matters: a trace of the deferred decision in it would turn this post into
    // a duplicate.
    auto morning = run(readAt(seven), seven, settings, e.ledger);
    for (const auto* d : of(morning, Ev::UsageThreshold)) {
        if (d->key.levelBasisPoints() == 9500) {
            EXPECT_EQ(outcome_name(d->outcome), "Post(0)");
        }
    }
}

TEST(Evaluator, DailyCapLetsSyncRecoveredThrough) {
    auto settings = plain_settings();
    settings.dailyCap = 8;
    auto ledger = empty_ledger();
    // An open pairing-repair episode that was announced.
    const auto base = cn::NotificationEventKeyV2::account(account(), Ev::ConnectionPairingRepair,
                                                          cn::NotificationInstanceV2::none()).value();
    const Instant start = plus(kNow, -7200);
    // The episode is filed under the episode group digest, which leaves out the instance. That is
    // why a key built with none() leads to it whatever instant the episode began at.
    ledger.recordPost(cn::engine_digest("k0"), base.episodeGroupDigest(), Ev::ConnectionPairingRepair, std::nullopt,
                      0, start, start);
    // Seven more posts, from 11:59 back to 11:53, join the one above and bring the day to the cap
    // of eight. Each has its own key and group digest, so none replaces another.
    for (int i = 1; i < 8; ++i)
        ledger.recordPost(cn::engine_digest("k" + std::to_string(i)), cn::engine_digest("g" + std::to_string(i)),
                          Ev::DigestDaily, std::nullopt, 0, plus(kNow, -60 * i), std::nullopt);
    auto e = run(one_window(8000), kNow, settings, ledger);
    EXPECT_EQ(outcome_name(of(e, Ev::UsageThreshold).at(0)->outcome), "Capped");
    // The snapshot shows a working connection, which ends the announced episode. The notice passes
    // although the cap is used up, so whoever was told of the fault also hears that it is over.
    auto recovered = of(e, Ev::ConnectionSyncRecovered);
    ASSERT_EQ(recovered.size(), 1u);
    EXPECT_EQ(outcome_name(recovered[0]->outcome), "Post(0)");
    EXPECT_TRUE(e.ledger.group(base.episodeGroupDigest())->armed);  // the episode closed

    // Yesterday's posts do not count.
    auto yesterday = empty_ledger();
    for (int i = 0; i < 8; ++i)
        yesterday.recordPost(cn::engine_digest("y" + std::to_string(i)), cn::engine_digest("h" + std::to_string(i)),
                             Ev::DigestDaily, std::nullopt, 0, plus(kNow, -86400), std::nullopt);
    auto fresh = run(one_window(8000), kNow, settings, yesterday);
    EXPECT_EQ(outcome_name(of(fresh, Ev::UsageThreshold).at(0)->outcome), "Post(0)");
}

TEST(Evaluator, EscalationWithinOneResetCycle) {
    const Instant reset = plus(kNow, 14000);
    // The reset is part of the key and is held fixed while the level changes. If it moved, each
    // step would make a new key and nothing could be deduplicated.
    auto step = [&](std::uint16_t bp, long long offset, const cn::NotificationDecisionLedgerV2& ledger) {
        return run(one_window(bp, plus(kNow, offset), reset), plus(kNow, offset), plain_settings(), ledger);
    };
    auto a = step(8000, 0, empty_ledger());
    EXPECT_EQ(outcome_name(of(a, Ev::UsageThreshold).at(0)->outcome), "Post(0)");
    auto b = step(9500, 600, a.ledger);  // inside the hourly cooldown, but an escalation
    // A higher level in the same cycle is posted again, and the number in the outcome goes from 0
    // to 1.
    EXPECT_EQ(outcome_name(of(b, Ev::UsageThreshold).at(0)->outcome), "Post(1)");
    // A reading of 8500 crosses 8000 but not 9500, and the key for 8000 was posted by the first
    // step.
    auto c = step(8500, 1200, b.ledger);
    ASSERT_EQ(of(c, Ev::UsageThreshold).at(0)->key.levelBasisPoints(), 8000);
    EXPECT_EQ(outcome_name(of(c, Ev::UsageThreshold).at(0)->outcome), "Deduped");
}

// Sets off many kinds of post at once, each value lying on the reporting side of its limit. The
// weekly reading of 8200 supplies the posted threshold, as the one at 10000 is suppressed. The
// banked reset ends in an hour against a lead of a day, and the 400 of referral credit is under
// the low mark of 500 and ends in one day against a lead of seven.
mobile::MobileSnapshotV3Wire busy_snapshot() {
    auto claude = provider(kClaude, {window(kClaude, "five_hour", 18000, known(10000, kNow), reset_at(plus(kNow, 600), kNow)),
                                     window(kClaude, "seven_day", 604800, known(8200, kNow))});
    mobile::MobileWalletV3 wallet{mobile::BankedResetCount{mobile::BankedResetCount::Observed{1}},
                                  mobile::MobileResetDetailsV3{mobile::MobileResetDetailsV3::Known{
                                      {mobile::MobileBankedResetV3{plus(kNow, 3600)}}}},
                                  {mobile::MobileCreditPoolV3{tv::CreditOrigin::Referral, plus(kNow, 86400),
                                                              money(400, tv::MoneySemantic::Balance)}},
                                  kNow};
    claude.wallet = wallet;
    claude.costs = mobile::MobileCostsV3{money(900, tv::MoneySemantic::Spend), std::nullopt, std::nullopt, std::nullopt, kNow};
    // Has to stay second in the list, since the recovery step of the test below repairs it through
    // providers[1].
    auto gpt = provider("chatgpt-subscription", {}, Avail::NeedsReauth);
    auto snap = snapshot(kNow, {claude, gpt});
    // Spending 900 of 1000 is 9000 basis points, which crosses 8000 but not 9500.
    snap.budget = money(1000, tv::MoneySemantic::Budget);
    return snap;
}

TEST(Evaluator, RunningAgainWithTheReturnedLedgerDeduplicates) {
    auto snap = busy_snapshot();
    auto first = run(snap, kNow);
    std::vector<std::string> posted;
    for (const auto& d : first.decisions)
        if (d.outcome.isPost()) posted.push_back(cn::event_id(d.event()).data());
    for (const char* expected : {"usage.limitReached", "usage.threshold", "wallet.resetGranted", "wallet.resetExpiring",
                                 "wallet.creditLow", "wallet.promoEnding", "connection.authExpired",
                                 "spend.budgetThreshold", "digest.daily"})
        EXPECT_NE(std::find(posted.begin(), posted.end(), expected), posted.end()) << expected;
    EXPECT_EQ(of(first, Ev::SpendBudgetThreshold).at(0)->key.levelBasisPoints(), 8000);

    // The returned ledger reads back and silences every post of the first run.
    auto text = first.ledger.toJson().value();
    // A ledger belongs to one device, so reading it back takes the device digest. The trip through
    // text shows that nothing needed for deduplication is lost in storage.
    auto stored = cn::NotificationDecisionLedgerV2::fromJson(text, device_digest()).value();
    auto second = run(snap, plus(kNow, 5), plain_settings(), stored);
    // Decisions are compared by index below, so both runs must return equally many in the same
    // order.
    ASSERT_EQ(second.decisions.size(), first.decisions.size());
    for (std::size_t i = 0; i < first.decisions.size(); ++i) {
        if (!first.decisions[i].outcome.isPost()) continue;
        EXPECT_EQ(second.decisions[i].keyDigest, first.decisions[i].keyDigest);
        EXPECT_EQ(outcome_name(second.decisions[i].outcome), "Deduped") << cn::event_id(first.decisions[i].event());
    }
    // The auth episode keeps its first instant.
    EXPECT_EQ(of(second, Ev::ConnectionAuthExpired).at(0)->key, of(first, Ev::ConnectionAuthExpired).at(0)->key);

    // Provider active again: one recovery notice for the announced episode.
    auto healed = busy_snapshot();
    healed.providers[1].availability = Avail::Active;
    // The second run posted no auth notice, yet its ledger still holds the open episode. That is
    // what turns the return to Active into a recovery notice.
    auto third = run(healed, plus(kNow, 10), plain_settings(), second.ledger);
    ASSERT_EQ(of(third, Ev::ConnectionSyncRecovered).size(), 1u);
    EXPECT_TRUE(of(third, Ev::ConnectionAuthExpired).empty());
    // The third run closed the episode, so there is nothing left to recover from.
    auto fourth = run(healed, plus(kNow, 15), plain_settings(), third.ledger);
    EXPECT_TRUE(of(fourth, Ev::ConnectionSyncRecovered).empty());
}

TEST(Evaluator, CreditAndDigestRules) {
    auto credit = [](std::vector<std::pair<std::int64_t, const char*>> pools) {
        auto p = provider(kClaude, {});
        mobile::MobileWalletV3 w;
        w.refreshedAt = kNow;
        for (auto [amount, currency] : pools)
            w.creditPools.push_back({tv::CreditOrigin::Purchased, std::nullopt,
                                     money(amount, tv::MoneySemantic::Balance, currency)});
        p.wallet = w;
        auto e = run(snapshot(kNow, {p}), kNow);
        if (!of(e, Ev::WalletCreditDepleted).empty()) return std::string("depleted");
        if (!of(e, Ev::WalletCreditLow).empty()) return std::string("low");
        return std::string("none");
    };
    // Pools in one currency are summed: 200 + 300 = 500 is the highest total that counts as low,
    // and 501 is above it.
    EXPECT_EQ(credit({{200, "USD"}, {300, "USD"}}), "low");
    EXPECT_EQ(credit({{501, "USD"}}), "none");
    EXPECT_EQ(credit({{0, "USD"}}), "depleted");
    // Balances in two currencies are not added up, and no credit event is made then, even with
    // both at zero.
    EXPECT_EQ(credit({{0, "USD"}, {0, "EUR"}}), "none");

    auto settings = plain_settings();
    settings.utcOffsetMinutes = 60;
    auto empty = snapshot(kNow, {});
    // The digest hour is read in local time. With an offset of 60 minutes 07:59 UTC is 08:59 and
    // too early, while 08:00 UTC is 09:00 and due.
    EXPECT_EQ(count_of(run(empty, at("2026-03-02T07:59:00Z"), settings), Ev::DigestDaily), 0u);
    EXPECT_EQ(count_of(run(empty, at("2026-03-02T08:00:00Z"), settings), Ev::DigestDaily), 1u);
    // digest.weekly only when switched on (2026-03-02 is a Monday).
    EXPECT_EQ(count_of(run(empty, kNow), Ev::DigestWeekly), 0u);
    settings.enabledEvents = {Ev::DigestWeekly};
    EXPECT_EQ(count_of(run(empty, kNow, settings), Ev::DigestWeekly), 1u);
}

// The wallet's time edges and the budget's currency: a banked reset expiring
// exactly now has expired, one exactly the lead time away is expiring; a
// referral pool ending exactly seven days away (the default) is ending, a
// second later it is not, and purchased credit never is; spend in another
// currency than the budget's counts for nothing.
TEST(Evaluator, WalletTimeEdgesAndSpendInAnotherCurrency) {
    const auto defaults = plain_settings();
    // The edge cases below are written as literal seconds, so a changed default should fail here,
    // where the cause is plain.
    ASSERT_EQ(defaults.resetExpiringWithinSeconds, 86400);
    ASSERT_EQ(defaults.promoEndingWithinSeconds, 604800);
    auto resetEvent = [](long long expiresIn) {
        auto p = provider(kClaude, {});
        p.wallet = mobile::MobileWalletV3{mobile::BankedResetCount{mobile::BankedResetCount::Observed{1}},
                                          mobile::MobileResetDetailsV3{mobile::MobileResetDetailsV3::Known{
                                              {mobile::MobileBankedResetV3{plus(kNow, expiresIn)}}}},
                                          {},
                                          kNow};
        auto e = run(snapshot(kNow, {p}), kNow);
        if (!of(e, Ev::WalletResetExpired).empty()) return std::string("expired");
        if (!of(e, Ev::WalletResetExpiring).empty()) return std::string("expiring");
        return std::string("none");
    };
    EXPECT_EQ(resetEvent(-1), "expired");
    EXPECT_EQ(resetEvent(0), "expired") << "exactly now";
    EXPECT_EQ(resetEvent(1), "expiring");
    EXPECT_EQ(resetEvent(86400), "expiring") << "exactly the lead time";
    EXPECT_EQ(resetEvent(86401), "none");

    auto promoEnding = [](tv::CreditOrigin origin, long long endsIn) {
        auto p = provider(kClaude, {});
        mobile::MobileWalletV3 w;
        w.refreshedAt = kNow;
        w.creditPools.push_back({origin, plus(kNow, endsIn), money(5000, tv::MoneySemantic::Balance)});
        p.wallet = w;
        return count_of(run(snapshot(kNow, {p}), kNow), Ev::WalletPromoEnding);
    };
    EXPECT_EQ(promoEnding(tv::CreditOrigin::Referral, 604800), 1u) << "exactly seven days";
    EXPECT_EQ(promoEnding(tv::CreditOrigin::Referral, 604801), 0u);
    EXPECT_EQ(promoEnding(tv::CreditOrigin::Promotional, 1), 1u);
    EXPECT_EQ(promoEnding(tv::CreditOrigin::Referral, 0), 0u) << "already ended";
    EXPECT_EQ(promoEnding(tv::CreditOrigin::Purchased, 3600), 0u);

    // The first amount goes to one provider and later ones to the other, so pass at most two; a
    // third would repeat a provider key.
    auto budgetLevel = [](std::vector<std::pair<std::int64_t, const char*>> spends) -> std::optional<std::uint16_t> {
        std::vector<mobile::MobileProviderV3> providers;
        for (auto [amount, currency] : spends) {
            auto p = provider(providers.empty() ? kClaude : "chatgpt-subscription", {});
            p.costs = mobile::MobileCostsV3{money(amount, tv::MoneySemantic::Spend, currency), std::nullopt,
                                            std::nullopt, std::nullopt, kNow};
            providers.push_back(p);
        }
        auto snap = snapshot(kNow, providers);
        snap.budget = money(1000, tv::MoneySemantic::Budget, "USD");
        // Kept in a named variable because the lookup below returns pointers to decisions, which
        // are read until the lambda ends.
        const auto evaluation = run(snap, kNow);
        const auto found = of(evaluation, Ev::SpendBudgetThreshold);
        if (found.empty()) return std::nullopt;
        return found[0]->key.levelBasisPoints();
    };
    EXPECT_EQ(budgetLevel({{900, "USD"}}), 8000);
    EXPECT_EQ(budgetLevel({{900, "EUR"}}), std::nullopt) << "only spend in the budget's currency counts";
    // 600 of 1000 is 6000, which gives level 5000. With the 900 euros added the total would be
    // 1500, more than the whole budget.
    EXPECT_EQ(budgetLevel({{600, "USD"}, {900, "EUR"}}), 5000) << "the euros are left out";
}

TEST(Evaluator, AMalformedWindowIsSkippedAndCounted) {
    auto snap = one_window(9000);
    // Reads 9900, which would cross 9500 if it were let through. The threshold that remains is
    // 8000, from the good window's 9000, and the single sample shows that the bad reading stays
    // out of the ledger too.
    auto bad = window(kClaude, "seven_day", 604800, known(9900, kNow));
    bad.stableWindowID = "chatgpt-subscription:seven_day:604800";  // not its provider's
    snap.providers[0].windows.push_back(bad);
    auto e = run(snap, kNow);
    EXPECT_EQ(e.skippedWindows, 1u);
    ASSERT_EQ(of(e, Ev::UsageThreshold).size(), 1u);
    EXPECT_EQ(of(e, Ev::UsageThreshold)[0]->key.levelBasisPoints(), 8000);
    EXPECT_EQ(e.ledger.samples().size(), 1u);
}

TEST(Evaluator, AReturnedLedgerAlwaysReadsBack) {
    auto ledger = empty_ledger();
    // Fills the ledger with 512 posts, the number it still holds after the run. They lie 1000 to
    // 489 seconds before kNow, so a post made at kNow is newer than each of them and pushes out an
    // old one.
    for (int i = 0; i < 512; ++i)
        ledger.recordPost(cn::engine_digest("p" + std::to_string(i)), cn::engine_digest("g" + std::to_string(i)),
                          Ev::DigestDaily, std::nullopt, 0, plus(kNow, -1000 + i), std::nullopt);
    auto e = run(busy_snapshot(), kNow, plain_settings(), ledger);
    EXPECT_EQ(e.ledger.posts().size(), 512u);
    EXPECT_LE(e.ledger.groups().size(), 512u);
    auto back = cn::NotificationDecisionLedgerV2::fromJson(e.ledger.toJson().value(), device_digest());
    ASSERT_TRUE(back.ok());
    // The newest posts are the ones kept.
    EXPECT_EQ(back->posts().back().postedAt, kNow);
}

TEST(Evaluator, RefusedInputs) {
    auto settings = plain_settings();
    settings.dailyCap = 0;
    // Called directly because run hands back a bare evaluation, which leaves no way to look at an
    // error.
    auto r = cn::evaluate_notifications_v2_records(cn::NotificationCatalogV2::current(), empty_ledger(), one_window(1),
                                                   account(), settings, device(), kNow);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error(), cn::NotificationsV2Error::InvalidSettings);
    // A valid ledger, but made for another device digest, so the evaluator refuses it rather than
    // apply a foreign history.
    auto other = cn::NotificationDecisionLedgerV2::empty(cn::engine_digest("other")).value();
    r = cn::evaluate_notifications_v2_records(cn::NotificationCatalogV2::current(), other, one_window(1), account(),
                                              plain_settings(), device(), kNow);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error(), cn::NotificationsV2Error::InvalidLedger);

    // Permission comes after the limit-reached and stale marks.
    auto denied = run(one_window(10000), kNow, plain_settings(), std::nullopt, device(false));
    // The limit-reached mark answers first here, so the missing permission does not show. The
    // limit-reached event itself has no earlier mark and reports the permission.
    EXPECT_EQ(outcome_name(of(denied, Ev::UsageThreshold).at(0)->outcome), "SuppressedByLimitReached");
    EXPECT_EQ(outcome_name(of(denied, Ev::UsageLimitReached).at(0)->outcome), "PermissionDenied");
}

}  // namespace
