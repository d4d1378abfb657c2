/*
 * Pins down how a TodayInput is assembled and what can be derived from it. Two routes lead in:
 * local Provider objects pass through fromLocalProviders, fromLocal, localWindows and localMoney,
 * and a mobile snapshot passes through fromPresentation together with name and label maps. Both
 * end in TodayInputProvider values holding windows, wallet and money, so the tests build a source,
 * convert it and compare the resulting fields. Times are offsets from the fixed kNow, which keeps
 * ages and resets independent of the clock; usage is in basis points, 10,000 being the whole
 * limit.
 */
#include <gtest/gtest.h>

#include "shared/today/TodayInputBuilders.h"
#include "today_test_support.h"

using namespace corvane;
using namespace corvane::today_testing;
using A = ProviderDataAvailability;
using S = TodayValueState;

namespace {

// Builds a reading taken 30 s before kNow, recent enough to count as fresh. The percent is a
// fraction of the limit: 0.5 becomes 5,000 basis points and 1.2 is over the limit. A null percent
// makes a reading with no figure.
UsageState reading(std::optional<double> percent, std::optional<Date> resetAt = std::nullopt,
                   std::optional<std::string> windowKey = std::nullopt, std::optional<std::int64_t> seconds = std::nullopt) {
    UsageState u;
    u.lastReadAt = fromNow(-30);
    u.directPercent = percent;
    u.resetAt = resetAt;
    u.windowKey = std::move(windowKey);
    u.limitWindowSeconds = seconds;
    return u;
}

// The display name is fixed whatever the slug, and the map key of each window is the label
// localWindows works from.
Provider todaySubscription(std::string slug, std::map<std::string, UsageState> windows = {}) {
    ProviderInit init;
    init.kind = ProviderKind::subscription;
    init.slug = std::move(slug);
    init.displayName = "Claude";
    init.windowStates = std::move(windows);
    return Provider(std::move(init));
}

}  // namespace

TEST(TodayInputModelTest, DerivedValues) {
    // The figures sit at the edges of remainingBasisPoints, which is 10,000 minus used with a
    // floor of zero: 12,500 used leaves 0, not -2,500. A missing figure stays missing, and stale
    // or error windows still get a remainder, 9,900 giving 100.
    const auto p = provider("p", {window("a", 10'000), window("b", 12'500, S::known, fromNow(-5)), window("c", 0),
                                  window("d", std::nullopt, S::known, fromNow(60)), window("e", 9'900, S::stale),
                                  window("f", 9'950, S::error)});
    std::vector<std::optional<std::int64_t>> remaining;
    for (const auto& w : p.windows) remaining.push_back(w.remainingBasisPoints());
    EXPECT_EQ(remaining, (std::vector<std::optional<std::int64_t>>{0, 0, 10'000, std::nullopt, 100, 50}));
    // Unlike the remainder, the highest figure is not capped at 10,000, and it looks at known
    // windows only.
    EXPECT_EQ(p.highestKnownUsedBasisPoints(), 12'500);
    EXPECT_EQ(p.soonestReset(), fromNow(-5));  // passed, and still the soonest
    // Stale and error figures are passed over and a known window without a figure adds nothing, so
    // the result is null rather than zero.
    EXPECT_EQ(provider("q", {window("e", 9'900, S::stale), window("f", 9'950, S::error), window("g", std::nullopt)})
                  .highestKnownUsedBasisPoints(),
              std::nullopt);

    // Both parsers are case-sensitive but fail differently: the V3 one falls back to unknown and
    // the raw one returns null.
    EXPECT_EQ(today_value_state::fromV3Spelling("Known"), S::unknown);
    EXPECT_EQ(today_value_state::fromRawValue("Known"), std::nullopt);
    EXPECT_EQ(today_value_state::fromV3Spelling("stale"), S::stale);

    // Two providers share a key. The lookup by key returns the first, while the availability map
    // keeps the last, so the same input answers stale one way and needsReauth the other.
    auto first = provider("dup", {}, A::stale);
    auto second = provider("dup", {}, A::needsReauth);
    second.displayName = "";
    const auto in = input({first, second, provider("claude-subscription")});
    EXPECT_EQ(in.provider("dup")->availability, A::stale);
    EXPECT_EQ(in.availabilityByProviderKey().at("dup"), A::needsReauth);
    EXPECT_EQ(in.provider("nobody"), nullptr);
    EXPECT_EQ(in.displayName("dup"), "Name of dup");
    EXPECT_EQ(input({second}).displayName("dup"), "Corvane");  // empty name: the label of the key
    // No provider in the input has this key, so the name comes from the key itself.
    EXPECT_EQ(in.displayName("chatgpt-subscription"), "OpenAI");
    EXPECT_EQ(TodayInput::empty(), TodayInput{});
}

TEST(TodayInputBuildersTest, LocalWindowsRollOverFiguresAndIdentities) {
    // The windows sit in a std::map, so they come out sorted by label; the letter prefixes fix
    // that order, with "5h" ahead of them, and the index-based checks below rely on it. Rounding
    // goes to the nearest basis point: 0.12345 is 1,234.5 and becomes 1,235, 0.00005 is 0.5 and
    // becomes 1, 0.00004 is 0.4 and becomes 0.
    auto p = todaySubscription("claude-max",
                          {{"5h", reading(0.12345, fromNow(3600), "five_hour", 18000)},
                           {"a tiny", reading(0.00005)},
                           {"b tinier", reading(0.00004)},
                           {"c over", reading(1.2)},
                           {"d negative", reading(-0.3)},
                           {"e nan", reading(std::nan(""))},
                           {"f none", reading(std::nullopt)},
                           {"g rolled", reading(0.5, fromNow(-61))},
                           {"h grace", reading(0.5, fromNow(-60))}});
    // An identity already stored on the reading is used as it is. Without it this window, having
    // no key or duration, would be named claude-subscription:local:a tiny.
    p.windowStates["a tiny"].usageTruthStableWindowID = "claude-subscription:seven_day:604800";

    // Identities are built from the key passed here, not from the slug claude-max.
    const auto windows = TodayInputProvider::localWindows(p, "claude-subscription", kNow);
    std::vector<std::string> ids;
    for (const auto& w : windows) ids.push_back(w.stableWindowID);
    // Key and duration together give provider:key:seconds, and a window without them gives
    // provider:local:label. "g rolled" is absent because its reset passed 61 s ago, while a reset
    // 60 s ago is still within the grace.
    EXPECT_EQ(ids, (std::vector<std::string>{"claude-subscription:five_hour:18000",
                                             "claude-subscription:seven_day:604800",
                                             "claude-subscription:local:b tinier", "claude-subscription:local:c over",
                                             "claude-subscription:local:d negative", "claude-subscription:local:e nan",
                                             "claude-subscription:local:f none", "claude-subscription:local:h grace"}));
    std::vector<std::optional<std::int64_t>> used;
    for (const auto& w : windows) used.push_back(w.usedBasisPoints);
    // Out-of-range fractions are clamped, 1.2 to 10,000 and -0.3 to 0, and NaN also becomes 0.
    // Only the absent percent stays null, which goes with the unknown state of windows[6].
    EXPECT_EQ(used, (std::vector<std::optional<std::int64_t>>{1235, 1, 0, 10'000, 0, 0, std::nullopt, 5000}));
    EXPECT_EQ(windows[6].usedState, S::unknown);
    EXPECT_EQ(windows[0].usedState, S::known);
    EXPECT_EQ(windows[0].windowKey, "five_hour");
    EXPECT_EQ(windows[2].windowKey, "b tinier");  // no key: the label
    EXPECT_EQ(windows[2].rawLabel, "b tinier");
    EXPECT_EQ(windows[0].durationSeconds, 18000);
    EXPECT_EQ(windows[0].providerReadAt, fromNow(-30));
}

TEST(TodayInputBuildersTest, LocalProvidersWalletAndMoney) {
    ProviderInit init;
    init.kind = ProviderKind::subscription;
    init.slug = "p1";  // no canonical key: the slug is the key everywhere
    init.displayName = "Team plan";
    init.monthlyPriceUSD = 20;
    init.monthlyPriceSource = MonthlyPriceSource::catalogEstimate;
    // The amount 3.25 is in major units and carries its own currency; it shows up below as 325
    // minor units of EUR, while the price and the API spend come out in USD.
    init.extraUsage = ExtraUsageState(true, std::nullopt, 3.25, fromNow(-100), std::nullopt, "EUR");
    init.apiSpendMTD = 1.5;
    init.apiSpendFetchedAt = fromNow(-50);
    QuotaWalletState wallet;
    wallet.bankedResetCount = 3;
    wallet.resetDetailsKnown = true;
    wallet.creditsBalance = "12.5";
    wallet.refreshedAt = fromNow(-20);
    // The statuses and origins vary in case, whitespace and wording: " Used\n" must still read as
    // redeemed, "promo" as promotional, and "gift", which matches no known origin, as null. Two
    // resets share the type "daily", so the type alone can't identify a grant.
    for (auto [type, status, origin] : {std::tuple{"daily", " Used\n", "promo"}, {"daily", "GRANTED", "gift"},
                                        {"weekly", "granted", "paid"}})
        wallet.resets.push_back({type, status, origin, std::nullopt, fromNow(7200), std::string("Bonus"), std::nullopt});
    init.quotaWallet = wallet;
    // The disabled copy goes first in the list below; it has to be dropped for providers[0] to be
    // the enabled one.
    ProviderInit off = init;
    off.enabled = false;
    off.slug = "off";

    const auto in = TodayInput::fromLocalProviders({Provider(off), Provider(init)}, kNow, {},
                                                   provider_data_availability::defaultLocalStalenessHorizon);
    ASSERT_EQ(in.providers.size(), 1u);
    const auto& p = in.providers[0];
    EXPECT_EQ(p.providerKey, "p1");
    // The wallet refresh 20 s ago is newer and the extra-usage time 100 s ago is older, yet
    // neither is taken as the read time.
    EXPECT_EQ(p.readAt, fromNow(-50));  // only the spend fetch: its time
    EXPECT_EQ(p.availability, A::available);
    EXPECT_FALSE(in.desktopUpgradeRequired);
    EXPECT_EQ(in.contentID, std::nullopt);

    ASSERT_TRUE(p.wallet);
    ASSERT_EQ(p.wallet->grants.size(), 3u);
    // The identity joins provider key, zero-based position and type; the position keeps the two
    // daily grants apart.
    EXPECT_EQ(p.wallet->grants[2].identity, "p1#2:weekly");
    EXPECT_EQ(p.wallet->grants[0].status, CorvaneWalletGrant::Status::redeemed);
    EXPECT_EQ(p.wallet->grants[0].origin, CorvaneWalletOrigin::promotional);
    EXPECT_EQ(p.wallet->grants[1].origin, std::nullopt);
    EXPECT_EQ(p.wallet->grants[2].title, "Bonus");
    // The wallet's balance counts credits: it is carried as credits, never as money.
    EXPECT_TRUE(p.wallet->creditBalances.empty());
    EXPECT_EQ(p.wallet->creditsBalance, "12.5");

    using Sem = CorvaneMoneySemantic;
    // Entries are compared in order: price, extra usage, spend. Amounts are minor units, so 20,
    // 3.25 and 1.5 become 2,000, 325 and 150. The price has no observation time; the other two
    // keep the time of their own fetch.
    const std::vector<CorvaneMoneyEntry> money = {
        {Sem::subscriptionPrice, {2000, "USD", CorvaneMoneyPeriod::calendarMonth}, "p1", std::nullopt},
        {Sem::extraUsage, {325, "EUR", CorvaneMoneyPeriod::calendarMonth}, "p1", fromNow(-100)},
        {Sem::spendMonthToDate, {150, "USD", CorvaneMoneyPeriod::calendarMonth}, "p1", fromNow(-50)},
    };
    EXPECT_EQ(p.money, money);

    // No price entry for an unknown price or an API account; no credits for a non-number.
    init.monthlyPriceSource = MonthlyPriceSource::unknown;
    init.quotaWallet->creditsBalance = "12.5 USD";
    const auto plain = TodayInputProvider::fromLocal(Provider(init), kNow, 900);
    // Extra usage and month-to-date spend remain once the price drops out.
    EXPECT_EQ(plain.money.size(), 2u);
    EXPECT_TRUE(plain.wallet->creditBalances.empty());
    EXPECT_EQ(plain.wallet->creditsBalance, std::nullopt);
    init.kind = ProviderKind::api;
    init.monthlyPriceSource = MonthlyPriceSource::userConfirmed;
    // The price is now confirmed by the user, yet an API account still gets no price entry, so
    // extra usage moves to the front.
    EXPECT_EQ(TodayInputProvider::localMoney(Provider(init), "p1").front().semantic, Sem::extraUsage);

    // With no readings, spend or wallet there is nothing to date, which counts as never fetched
    // rather than stale. The slug "openai" has a canonical key, openai-api, unlike "p1" above,
    // which served as its own key.
    ProviderInit never;
    never.slug = "openai";
    EXPECT_EQ(TodayInputProvider::fromLocal(Provider(never), kNow, 900).availability, A::neverFetched);
    EXPECT_EQ(TodayInputProvider::fromLocal(Provider(never), kNow, 900).providerKey, "openai-api");
}

// A stored usage error counts as an expired sign-in only when it asks the user to reconnect.
TEST(TodayInputBuildersTest, ExpiredSessionFollowsTheConnectorIssueClassifier) {
    // One provider state and the availability it must lead to. The two texts are the stored usage
    // errors for Claude and ChatGPT, and readAgo is the age of the single window reading in
    // seconds.
    struct Case {
        std::optional<std::string> claude;
        std::optional<std::string> chatgpt;
        double readAgo;
        A expected;
    };
    // The same network message gives available at 30 s and stale at 901 s, so there the age
    // decides and not the text. A message asking to reconnect gives needsReauth even with a
    // reading 30 s old. The ChatGPT error counts although the provider is a Claude subscription,
    // and empty texts count as no error.
    const std::vector<Case> cases = {
        {"Network issue — will retry automatically.", std::nullopt, 30, A::available},
        {"Network issue — will retry automatically.", std::nullopt, 901, A::stale},
        {"Claude service issue — usage may be stale. Will retry automatically.", std::nullopt, 30, A::available},
        {"Claude returned no usage data — the session is likely expired. Reconnect Claude.ai.", std::nullopt, 30,
         A::needsReauth},
        {std::nullopt, "Could not fetch current usage — token may have expired (~1h TTL) or there are network issues. "
                       "Reconnect OpenAI.", 30, A::needsReauth},
        {"", "", 30, A::available},
    };
    for (const auto& c : cases) {
        auto p = todaySubscription("claude-subscription", {{"5h", reading(0.5)}});
        // Replaces the age set by reading(), so that each case controls staleness itself.
        p.windowStates["5h"].lastReadAt = fromNow(-c.readAgo);
        p.claudeAiUsageError = c.claude;
        p.chatgptUsageError = c.chatgpt;
        EXPECT_EQ(TodayInputProvider::fromLocal(p, kNow, provider_data_availability::defaultLocalStalenessHorizon)
                      .availability,
                  c.expected)
            << c.claude.value_or("-") << " / " << c.chatgpt.value_or("-") << " read " << c.readAgo << " s ago";
    }
}

TEST(TodayInputBuildersTest, FromPresentationSnapshot) {
    using W = MobilePresentationSnapshot::Window;
    MobilePresentationSnapshot snapshot;
    snapshot.contentID = "sha256:abc";
    snapshot.snapshotContentAt = fromNow(-10);
    MobilePresentationSnapshot::Provider sp;
    sp.providerKey = "claude-subscription";
    sp.availability = "needsReauth";
    sp.readAt = fromNow(-40);
    // The figure of 12,000 is above the whole limit and must survive the conversion, unlike a
    // local fraction, which is clamped.
    W scoped{"claude-subscription:weekly_scoped:604800", "weekly_scoped", "Opus", 604800, "known", 12'000, "known",
             fromNow(3600), fromNow(-40), std::nullopt, std::nullopt};
    // Same window key without a model name, so no label can be built from the model; its own
    // identity keeps it apart from the scoped window.
    W unscoped = scoped;
    unscoped.scopeModelDisplayName.reset();
    unscoped.stableWindowID = "claude-subscription:weekly_scoped:unspecified";
    W plain{"claude-subscription:five_hour:18000", "five_hour", std::nullopt, 18000, "Known", 500, "unknown",
            std::nullopt, std::nullopt, std::nullopt, "notFetched"};
    sp.windows = {scoped, unscoped, plain};
    // Two expiry times are given without further details, and each becomes an active grant. The
    // second balance has a period that is not a recognised spelling.
    sp.wallet = MobilePresentationSnapshot::Wallet{2, std::nullopt, {fromNow(100), fromNow(200)}, std::nullopt,
                                                   {{900, "USD", "oneTime"}, {50, "EUR", "weird"}}, fromNow(-5)};
    sp.spendMtd = MobilePresentationSnapshot::Money{1250, "USD", "calendarMonth"};
    sp.spendObservedAt = fromNow(-7);
    MobilePresentationSnapshot::Provider bare;
    bare.providerKey = "chatgpt-subscription";
    bare.availability = "banana";
    bare.wallet = MobilePresentationSnapshot::Wallet{std::nullopt, "redacted", {}, 5, {}, fromNow(-5)};
    snapshot.providers = {sp, bare};
    // The two changes differ only in kind; "other" is not a recognised one, so a single change is
    // kept.
    snapshot.changes = {{"claude-subscription", plain.stableWindowID, "usageChanged", 100, 500, fromNow(-1), std::nullopt},
                        {"claude-subscription", plain.stableWindowID, "other", 100, 500, fromNow(-1), std::nullopt}};

    // The maps supply display names by provider key and labels by stable window identity; the last
    // argument ends up in desktopUpgradeRequired.
    const auto in = TodayInput::fromPresentation(
        snapshot, {{"claude-subscription", "Claude Subscription"}},
        {{scoped.stableWindowID, "ignored"}, {plain.stableWindowID, "5-hour"}}, true);
    ASSERT_EQ(in.providers.size(), 2u);
    const auto& p = in.providers[0];
    // "Claude Subscription" was supplied but comes out as "Claude"; the other provider has no
    // supplied name and is named from its key.
    EXPECT_EQ(p.displayName, "Claude");
    EXPECT_EQ(in.providers[1].displayName, "OpenAI");
    EXPECT_EQ(p.availability, A::needsReauth);
    EXPECT_EQ(in.providers[1].availability, A::unknown);
    // A scoped window builds its label from the model name and disregards the one in the map. The
    // plain window takes the map's label, and the unscoped one, which the map doesn't list, gets
    // null.
    EXPECT_EQ(p.windows[0].rawLabel, "Weekly · Opus");
    EXPECT_EQ(p.windows[1].rawLabel, std::nullopt);
    EXPECT_EQ(p.windows[2].rawLabel, "5-hour");
    EXPECT_EQ(p.windows[0].usedBasisPoints, 12'000);  // not clamped
    EXPECT_EQ(p.windows[2].usedState, S::unknown);    // "Known" is no spelling of ours
    EXPECT_EQ(p.readAt, fromNow(-40));

    ASSERT_TRUE(p.wallet);
    EXPECT_TRUE(p.wallet->resetDetailsKnown);
    ASSERT_EQ(p.wallet->grants.size(), 2u);
    // These grants have no type, so the identity is just provider key and zero-based position; the
    // expiry at 200 s is the second one, #1.
    EXPECT_EQ(p.wallet->grants[1], (CorvaneWalletGrant{"claude-subscription#1", CorvaneWalletGrant::Status::active,
                                                        std::nullopt, std::nullopt, fromNow(200), std::nullopt}));
    // An unrecognised period doesn't drop the balance; it is kept with the period unknown.
    EXPECT_EQ(p.wallet->creditBalances[1].period, CorvaneMoneyPeriod::unknown);
    EXPECT_TRUE(in.providers[1].wallet->resetDetailsKnown);  // a total without expiries
    EXPECT_TRUE(in.providers[1].wallet->grants.empty());

    using Sem = CorvaneMoneySemantic;
    // Month-to-date spend comes first, then the two credit balances, which take their time from
    // the wallet (5 s ago) and not from the spend (7 s ago).
    ASSERT_EQ(p.money.size(), 3u);
    EXPECT_EQ(p.money[0], (CorvaneMoneyEntry{Sem::spendMonthToDate, {1250, "USD", CorvaneMoneyPeriod::calendarMonth},
                                             "claude-subscription", fromNow(-7)}));
    EXPECT_EQ(p.money[2].semantic, Sem::creditBalance);
    EXPECT_EQ(p.money[2].observedAt, fromNow(-5));

    EXPECT_EQ(in.changes.size(), 1u);
    EXPECT_TRUE(in.desktopUpgradeRequired);
    EXPECT_EQ(in.contentID, "sha256:abc");
    EXPECT_EQ(in.contentObservedAt, fromNow(-10));

    // The catalog follows the window order. A window with no raw label is listed under its window
    // key, and the duration comes from the window's field, not from the identity, which for the
    // unscoped one ends in "unspecified".
    const auto catalog = in.windowDisplayCatalog();
    ASSERT_EQ(catalog.size(), 3u);
    EXPECT_EQ(catalog[1], (WindowDisplayCatalogEntry{unscoped.stableWindowID, "claude-subscription", "weekly_scoped",
                                                     "weekly_scoped", 604800}));
    EXPECT_EQ(catalog[0].label, "Weekly · Opus");
    EXPECT_TRUE(TodayInput::empty().windowDisplayCatalog().empty());
}
