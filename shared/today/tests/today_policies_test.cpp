/*
 * Exercises the rules that turn a TodayInput into what the Today screen shows.
 * TodayAttentionPolicy picks and ranks problems, TodayCapacityPolicy ranks windows under a row
 * limit and an optional display selection, and TodayPresentationModel combines both with changes,
 * wallets, money and a banner, then decides which sections appear. Many checks compare lists of
 * ids, so order, duplicates and omissions are covered at once. Results depend on the input and the
 * kNow passed in; the last test also switches the language and switches it back.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>

#include "shared/model/Localization.h"
#include "shared/today/TodayPresentationModel.h"
#include "today_test_support.h"
#include "translations/Translations.h"

using namespace corvane;
using namespace corvane::today_testing;
using A = ProviderDataAvailability;
using S = TodayValueState;
using K = TodayAttentionKind;

namespace {

// An attention id reads kind|provider|window, with "-" where there is no window and an empty
// provider for the desktop upgrade item. Items with equal ids count as the same item.
std::vector<std::string> idsOf(const std::vector<TodayAttentionItem>& items) {
    std::vector<std::string> out;
    for (const auto& i : items) out.push_back(i.id());
    return out;
}

// A row id is the bare stable window identity, so two providers that report the same identity give
// equal ids.
std::vector<std::string> idsOf(const std::vector<TodayCapacityRow>& rows) {
    std::vector<std::string> out;
    for (const auto& r : rows) out.push_back(r.id());
    return out;
}

// Makes a wallet with one banked reset, backed by a single active grant. Only the key and the
// expiry vary, so a test sees the effect of the expiry alone.
CorvaneWalletState walletExpiring(std::string key, Date expiresAt) {
    return CorvaneWalletState::make(std::move(key), 1, true,
                                    {{"g", CorvaneWalletGrant::Status::active, std::nullopt, std::nullopt, expiresAt,
                                      std::nullopt}},
                                    std::nullopt, {}, kNow);
}

// The amount is in minor units, so 1250 is 12.50 USD, and the entry has no observation time.
CorvaneMoneyEntry entry(std::string key, CorvaneMoneySemantic semantic, std::int64_t minor, std::string currency = "USD",
                        CorvaneMoneyPeriod period = CorvaneMoneyPeriod::calendarMonth) {
    return {semantic, {minor, std::move(currency), period}, std::move(key), std::nullopt};
}

}  // namespace

TEST(TodayAttentionPolicyTest, LimitThresholdsOnlyForTrustedFigures) {
    // Each threshold is tested from both sides: 8,500 starts nearLimit and 10,000 starts
    // limitReached, both bounds inclusive. A figure above 10,000 is passed on as it is, not
    // capped.
    const std::vector<std::pair<std::int64_t, std::optional<K>>> cases = {
        {8'499, std::nullopt}, {8'500, K::nearLimit}, {9'999, K::nearLimit}, {10'000, K::limitReached},
        {15'000, K::limitReached}};
    for (const auto& [used, expected] : cases) {
        const auto items = TodayAttentionPolicy::items(input({provider("p", {window("w", used)})}), kNow);
        ASSERT_EQ(items.size(), expected ? 1u : 0u) << used;
        if (expected) {
            EXPECT_EQ(items[0], (TodayAttentionItem{*expected, "p", "w", std::nullopt, used})) << used;
        }
    }
    // At 9,900 a known window would be nearLimit; in these states the figure is not relied on and
    // no item appears.
    for (auto state : {S::stale, S::unknown, S::error})
        EXPECT_TRUE(TodayAttentionPolicy::items(input({provider("p", {window("w", 9'900, state)})}), kNow).empty());
    EXPECT_TRUE(TodayAttentionPolicy::items(input({provider("p", {window("w", std::nullopt)})}), kNow).empty());
}

TEST(TodayAttentionPolicyTest, WalletExpiryWithinSeventyTwoHours) {
    // 72 hours are 259,200 s, and an expiry at exactly that distance still counts. One at or
    // before kNow does not, so 0 is out and 1 is in.
    const std::vector<std::pair<double, bool>> cases = {{259'200, true}, {259'201, false}, {0, false}, {-10, false}, {1, true}};
    for (const auto& [ahead, expected] : cases) {
        auto p = provider("p");
        p.wallet = walletExpiring("p", fromNow(ahead));
        const auto items = TodayAttentionPolicy::items(input({p}), kNow);
        EXPECT_EQ(!items.empty(), expected) << ahead;
        if (expected) {
            // The item belongs to the provider and not to a window, and its due time is the
            // expiry.
            EXPECT_EQ(items[0], (TodayAttentionItem{K::expiringReset, "p", std::nullopt, fromNow(ahead), std::nullopt}));
        }
    }
}

TEST(TodayAttentionPolicyTest, OrderAndDeduplication) {
    // The window state is known, so a near-limit item is expected although the provider itself is
    // stale.
    auto staleOld = provider("b-stale", {window("b:w", 9'000)}, A::stale);
    staleOld.readAt = fromNow(-5000);
    auto staleNew = provider("a-stale", {}, A::stale);
    staleNew.readAt = fromNow(-1000);
    auto staleUndated = provider("0-stale", {}, A::stale);
    // z is due first at 300 s; a and x tie at 600 s and fall back to the window id; y has no reset
    // and goes last. The second x has a higher figure but an id already taken, so it is dropped.
    auto limits = provider("limits", {window("x", 10'000, S::known, fromNow(600)), window("x", 12'000),  // same id: one
                                      window("y", 10'000), window("z", 10'000, S::known, fromNow(300)),
                                      window("a", 10'000, S::known, fromNow(600))});
    auto reauth = provider("reauth", {}, A::needsReauth);
    auto waiting = provider("waiting", {}, A::neverFetched);
    auto quiet = provider("quiet", {}, A::temporarilyUnavailable);

    // The providers are listed out of the expected order, so a policy that merely kept the input
    // order would fail.
    auto in = input({staleUndated, staleOld, waiting, limits, staleNew, quiet, reauth});
    in.desktopUpgradeRequired = true;
    // Kind ranks before anything else. Within a kind the due time decides, earliest first and
    // undated last; for stale items it is the last read, which puts b-stale ahead of a-stale in
    // spite of their keys. temporarilyUnavailable is reported as refreshFailed.
    EXPECT_EQ(idsOf(TodayAttentionPolicy::items(in, kNow)),
              (std::vector<std::string>{"desktopUpgradeRequired||-", "needsReauth|reauth|-", "refreshFailed|quiet|-",
                                        "limitReached|limits|z",
                                        "limitReached|limits|a", "limitReached|limits|x", "limitReached|limits|y",
                                        "nearLimit|b-stale|b:w", "stale|b-stale|-", "stale|a-stale|-",
                                        "stale|0-stale|-", "waitingForDesktop|waiting|-"}));
    const auto items = TodayAttentionPolicy::items(in, kNow);
    EXPECT_EQ(items[5].usedBasisPoints, 10'000);  // the first of the two "x" windows
    EXPECT_EQ(items[8].dueAt, fromNow(-5000));

    EXPECT_EQ(today_attention_kind::fromRawValue("nearLimit"), K::nearLimit);
    EXPECT_EQ(today_attention_kind::fromRawValue("NearLimit"), std::nullopt);
    EXPECT_EQ(today_attention_kind::title(K::stale), QStringLiteral("Data is older than the refresh interval"));
}

TEST(TodayCapacityPolicyTest, OrderingLimitsAndSelection) {
    const auto in = input({provider("b", {window("b:1", 4'000), window("b:2", 9'000), window("b:3", std::nullopt)}),
                           provider("a", {window("a:1", 9'000, S::stale, fromNow(60)), window("a:2", 9'500),
                                          window("a:3", 0), window("a:4", 9'000, S::known, fromNow(60)),
                                          window("b:1", 1)})});
    const auto all = TodayCapacityPolicy::rows(in, kNow, TodayCapacityPolicy::defaultRowLimit, std::nullopt);
    // Rows go from most to least used, with a missing figure last. Three rows tie at 9,000: a:1
    // and a:4 reset in 60 s and are split by identity, and b:2 has no reset, so it follows. A
    // stale figure ranks like a known one, and without a selection both b:1 rows stay.
    EXPECT_EQ(idsOf(all), (std::vector<std::string>{"a:2", "a:1", "a:4", "b:2", "b:1", "b:1", "a:3", "b:3"}));
    EXPECT_EQ(all[0].displayName, "Name of a");
    EXPECT_EQ(all[1].remainingBasisPoints(), 1'000);
    EXPECT_TRUE(all[1].isStale());
    EXPECT_FALSE(all[1].isKnown());

    // A limit of zero or below gives no rows; it does not mean unlimited.
    EXPECT_TRUE(TodayCapacityPolicy::rows(in, kNow, 0, std::nullopt).empty());
    EXPECT_TRUE(TodayCapacityPolicy::rows(in, kNow, -3, std::nullopt).empty());
    EXPECT_EQ(idsOf(TodayCapacityPolicy::rows(in, kNow, 2, std::nullopt)), (std::vector<std::string>{"a:2", "a:1"}));

    // A selection orders and hides; an empty one sorts by identity; shared identities list once.
    WindowDisplaySelection selection({"b:3", "a:3"}, {"a:2"}, {}, {});
    EXPECT_EQ(idsOf(TodayCapacityPolicy::rows(in, kNow, 100, selection)),
              (std::vector<std::string>{"b:3", "a:3", "a:1", "a:4", "b:1", "b:2"}));
    // An empty selection is not the same as none: null keeps the usage ranking, while a default
    // one switches to identity order.
    const auto byIdentity = TodayCapacityPolicy::rows(in, kNow, 100, WindowDisplaySelection{});
    EXPECT_EQ(idsOf(byIdentity), (std::vector<std::string>{"a:1", "a:2", "a:3", "a:4", "b:1", "b:2", "b:3"}));
    EXPECT_EQ(byIdentity[4].usedBasisPoints(), 4'000);  // provider b's b:1 came first
    // The limit is applied after the selection, so it cuts the chosen order and not the usage
    // order.
    EXPECT_EQ(idsOf(TodayCapacityPolicy::rows(in, kNow, 2, selection)), (std::vector<std::string>{"b:3", "a:3"}));

    // The flag makes no difference: either way the limit is the largest int64, in effect no limit.
    EXPECT_EQ(TodayCapacityPolicy::rowLimit(true), std::numeric_limits<std::int64_t>::max());
    EXPECT_EQ(TodayCapacityPolicy::rowLimit(false), std::numeric_limits<std::int64_t>::max());
}

TEST(TodayPresentationModelTest, EmptyInputShowsNothing) {
    const TodayPresentationModel model(TodayInput::empty(), kNow, TodayCapacityPolicy::rowLimit(false),
                                       RecentlyChangedFeed::defaultLimit, WindowDisplaySelection{});
    EXPECT_EQ(model.banner, std::nullopt);
    EXPECT_TRUE(model.sections().empty());
    EXPECT_TRUE(model.aboveTheFold().empty());
}

TEST(TodayPresentationModelTest, SectionsWalletsAndMoney) {
    using Sem = CorvaneMoneySemantic;
    using Sec = TodaySectionID;
    // At 9,000 and stale, zeta supplies the attention items and the banner. Both wallets expire
    // far beyond the 259,200 s horizon, so they fill the wallet section without raising an item.
    // zeta comes first in the input, but alpha leads in the sorted wallets and money.
    auto zeta = provider("zeta", {window("zeta:w", 9'000)}, A::stale);
    zeta.wallet = walletExpiring("zeta", fromNow(1'000'000));
    zeta.money = {entry("zeta", Sem::subscriptionPrice, 2000), entry("zeta", Sem::spendMonthToDate, 1250),
                  entry("zeta", Sem::creditBalance, 500, "USD", CorvaneMoneyPeriod::oneTime)};
    auto alpha = provider("alpha");
    alpha.wallet = walletExpiring("alpha", fromNow(2'000'000));
    alpha.money = {entry("alpha", Sem::spendMonthToDate, 900, "EUR"),
                   entry("alpha", Sem::spendMonthToDate, 300, "USD", CorvaneMoneyPeriod::billingCycle)};
    auto in = input({zeta, alpha});
    in.changes = {{"zeta", "zeta:w", CorvaneChangeEntry::Kind::usageChanged, 8000, 9000, fromNow(-60), std::nullopt}};

    const TodayPresentationModel model(in, kNow, 100, RecentlyChangedFeed::defaultLimit, std::nullopt);
    ASSERT_TRUE(model.banner);
    EXPECT_EQ(model.banner->kind, CorvaneDataStateBanner::Kind::stale);
    EXPECT_EQ(model.sections(), (std::vector<Sec>{Sec::needsAttention, Sec::availableNow, Sec::recentlyChanged,
                                                  Sec::quotaWallet, Sec::spendThisMonth, Sec::allProviders}));
    EXPECT_EQ(model.aboveTheFold(), (std::vector<Sec>{Sec::needsAttention, Sec::availableNow}));
    ASSERT_EQ(model.wallets.size(), 2u);
    EXPECT_EQ(model.wallets[0].providerKey, "alpha");

    std::vector<std::string> money;
    for (const auto& m : model.money) money.push_back(m.id() + " " + m.amount.currency);
    // Sorted by provider key, then semantic name, then currency. alpha's two spend entries share
    // an id, so the currency is appended to tell them apart.
    EXPECT_EQ(money, (std::vector<std::string>{"alpha|spendMonthToDate EUR", "alpha|spendMonthToDate USD",
                                               "zeta|creditBalance USD", "zeta|spendMonthToDate USD",
                                               "zeta|subscriptionPrice USD"}));
    // Adds 300 and 1,250 in USD and leaves out the 900 EUR, since currencies are not mixed. The
    // period is that of the first matching entry, even though the two differ.
    EXPECT_EQ(model.total(Sem::spendMonthToDate, "USD"),
              (CorvaneMoneyAmount{1550, "USD", CorvaneMoneyPeriod::billingCycle}));  // alpha's entry leads
    // With no matching entry the total is null, not zero, and currency codes must match in case.
    EXPECT_EQ(model.total(Sem::spendMonthToDate, "PLN"), std::nullopt);
    EXPECT_EQ(model.total(Sem::spendMonthToDate, "usd"), std::nullopt);
    EXPECT_EQ(model.moneyOf(Sem::creditBalance), (std::vector<CorvaneMoneyEntry>{zeta.money[2]}));

    // Recently changed follows its limit; with attention but no rows only attention stands above the fold.
    const TodayPresentationModel noChanges(in, kNow, 0, 0, std::nullopt);
    EXPECT_TRUE(noChanges.recentlyChanged.empty());
    EXPECT_EQ(noChanges.sections(),
              (std::vector<Sec>{Sec::needsAttention, Sec::quotaWallet, Sec::spendThisMonth, Sec::allProviders}));
    EXPECT_EQ(noChanges.aboveTheFold(), (std::vector<Sec>{Sec::needsAttention}));

    // A lone credit balance is enough for the spend section.
    auto lone = provider("lone");
    lone.money = {entry("lone", Sem::creditBalance, 10)};
    EXPECT_EQ(TodayPresentationModel(input({lone}), kNow, 0, 0, std::nullopt).sections(),
              (std::vector<Sec>{Sec::spendThisMonth, Sec::allProviders}));

    EXPECT_EQ(today_section::fromRawValue("quotaWallet"), Sec::quotaWallet);
    EXPECT_EQ(today_section::fromRawValue("QuotaWallet"), std::nullopt);
    // The two flags are independent: the wallet section renders money but is not a cost.
    EXPECT_TRUE(today_section::rendersMoney(Sec::quotaWallet));
    EXPECT_FALSE(today_section::isCost(Sec::quotaWallet));
    EXPECT_TRUE(today_section::isCost(Sec::spendThisMonth));
}

TEST(TodayPolishTextsTest, TitlesReachThePolishTable) {
    // QCoreApplication keeps referring to argc and argv, so both have to outlive app; being
    // declared first, they are destroyed after it.
    int argc = 1;
    char name[] = "shared_today_tests";
    char* argv[] = {name, nullptr};
    QCoreApplication app(argc, argv);
    // Looks the texts up anew on each call and in the same order, so the English and Polish lists
    // line up by index.
    auto titles = [] {
        QStringList out;
        for (auto kind : today_attention_kind::allCases()) out << today_attention_kind::title(kind);
        for (auto section : today_section::allCases()) out << today_section::title(section);
        for (auto origin : corvane_wallet_origin::allCases()) out << corvane_wallet_origin::label(origin);
        return out;
    };
    // The English texts have to be read before the override and the translator are in place.
    const QStringList english = titles();
    setPolishLanguageOverride(true);
    ASSERT_TRUE(installTranslations(app));
    const QStringList polish = titles();
    ASSERT_EQ(polish.size(), english.size());
    // A text without a Polish entry comes back as its English source, so equality points to a gap
    // in the table. A text spelt the same in both languages would fail here too.
    for (qsizetype i = 0; i < english.size(); ++i) EXPECT_NE(polish[i], english[i]) << english[i].toStdString();
    EXPECT_EQ(today_section::title(TodaySectionID::needsAttention), QStringLiteral("Wymaga uwagi"));
    EXPECT_EQ(corvane_wallet_origin::label(CorvaneWalletOrigin::promotional), QStringLiteral("Promocja"));
    // Clears the override so that it doesn't carry over to other tests in the same process.
    setPolishLanguageOverride(std::nullopt);
}
