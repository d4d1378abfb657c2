/*
 * Pins the texts, tints and bar figures of the Today cards, and the labels, sections and wallet
 * cards that the Today screen derives from a model. Small builders fix everything except the
 * figures under test, and times are offsets from kNow, written in US English and UTC. Case tables
 * sit on the rounding and threshold edges, where text, tint and bar can part ways. One test
 * creates an application and switches to Polish; the others expect English source texts.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>

#include "shared/analytics/WindowForecast.h"
#include "shared/kit/WidgetTexts.h"
#include "shared/model/Localization.h"
#include "shared/naming/WindowLabelTaxonomy.h"
#include "shared/today/TodayCardsPresentation.h"
#include "shared/today/TodayScreenPresentation.h"
#include "today_test_support.h"
#include "translations/Translations.h"

using namespace corvane;
using namespace corvane::today_testing;
using K = TodayAttentionKind;
using S = TodayValueState;
using Section = TodaySectionID;

namespace {

// Passed explicitly because texts such as "11:33 PM" would otherwise follow the locale and time
// zone of the machine running the tests.
const QLocale kLocale(QLocale::English, QLocale::UnitedStates);
const QTimeZone kUtc = QTimeZone::utc();

// The different prefixes show which lookup a text went through: "Name p" came from the provider
// function, "Window ..." from the window function.
std::string nameOf(const std::string& key) { return "Name " + key; }
std::string labelOf(const std::string& id) { return "Window " + id; }

// Usage is in basis points, so 100 means 1 % used; an empty value is a window without a reading.
TodayCapacityRow row(std::optional<std::int64_t> used, S state = S::known, std::optional<Date> resetsAt = std::nullopt) {
    return {"p", "P", window("p:five_hour:18000", used, state, resetsAt)};
}

// Observed at kNow, which reads 11:33 PM in UTC, the clock time expected in the detail texts.
CorvaneChangeEntry change(std::optional<std::int64_t> previous, std::optional<std::int64_t> current,
                          CorvaneChangeEntry::Kind kind = CorvaneChangeEntry::Kind::usageChanged) {
    return {"p", "p:five_hour:18000", kind, previous, current, kNow, std::nullopt};
}

KitTint tint(KitColor color, double opacity = 1) { return {color, opacity}; }

}  // namespace

TEST(TodayCardsPresentationTest, AttentionRows) {
    EXPECT_EQ(today_attention_card::percentText(8549), QStringLiteral("85%"));
    // 85.5 rounds to 86 both half-up and half-to-even, so this case does not settle the rule; the
    // ties at 100.5 and 82.5 below do.
    EXPECT_EQ(today_attention_card::percentText(8550), QStringLiteral("86%"));
    EXPECT_EQ(today_attention_card::percentText(49), QStringLiteral("0%"));
    // Halves to even, as printf and every other percent text round them.
    EXPECT_EQ(today_attention_card::percentText(10'050), QStringLiteral("100%"));
    EXPECT_EQ(today_attention_card::percentText(8'250), QStringLiteral("82%"));

    // The desktop item has an empty provider key: its detail is a fixed text, and it stays
    // unselectable even when selection is on.
    const TodayAttentionItem desktop{K::desktopUpgradeRequired, "", std::nullopt, std::nullopt, std::nullopt};
    const TodayAttentionItem limit{K::nearLimit, "p", "p:five_hour:18000", fromNow(3600), 8600};
    const TodayAttentionItem reauth{K::needsReauth, "p", std::nullopt, fromNow(60), std::nullopt};
    EXPECT_EQ(today_attention_card::rowDetail(desktop, nameOf, labelOf), QStringLiteral("Your paired desktop"));
    // The item names both a provider and a window, and the window is what shows; the reauth item
    // has no window and shows the provider.
    EXPECT_EQ(today_attention_card::rowDetail(limit, nameOf, labelOf), QStringLiteral("Window p:five_hour:18000"));
    EXPECT_EQ(today_attention_card::rowDetail(reauth, nameOf, labelOf), QStringLiteral("Name p"));
    EXPECT_FALSE(today_attention_card::isSelectable(desktop, true));
    EXPECT_TRUE(today_attention_card::isSelectable(reauth, true));
    EXPECT_FALSE(today_attention_card::isSelectable(reauth, false));
    EXPECT_EQ(today_attention_card::rowIdentifier(reauth), "today-attention-p");

    // Expected text comes from WindowForecast itself, which ties the card to the shared reset
    // wording instead of fixing that format here.
    const auto clock = QString::fromStdString(WindowForecast::resetClockText(fromNow(3600), kNow, kLocale, kUtc));
    EXPECT_EQ(today_attention_card::dueText(limit, kNow, kLocale, kUtc), QStringLiteral("Resets ") + clock);
    // This item does carry a moment, 60 seconds ahead, and still gets no due text: the kind
    // decides whether a moment is written.
    EXPECT_EQ(today_attention_card::dueText(reauth, kNow, kLocale, kUtc), std::nullopt);
    const TodayAttentionItem expiring{K::expiringReset, "p", std::nullopt, std::nullopt, std::nullopt};
    // The kind writes its moment, but there is none here, so the result is empty and not a bare
    // "Expires".
    EXPECT_EQ(today_attention_card::dueText(expiring, kNow, kLocale, kUtc), std::nullopt);
    // Moments as every reset is written: the clock alone on its own day, the
    // weekday within a week (a banked reset expiring, the last reading).
    const TodayAttentionItem expiringAt{K::expiringReset, "p", std::nullopt, kNow, std::nullopt};
    EXPECT_EQ(today_attention_card::dueText(expiringAt, kNow, kLocale, kUtc), QStringLiteral("Expires 11:33 PM"));
    const TodayAttentionItem expiringLater{K::expiringReset, "p", std::nullopt, fromNow(2 * 86400), std::nullopt};
    // kNow falls on a Tuesday in UTC, so two days later is Thursday; the same clock time alone
    // would be ambiguous.
    EXPECT_EQ(today_attention_card::dueText(expiringLater, kNow, kLocale, kUtc), QStringLiteral("Expires Thu 11:33 PM"));
    const TodayAttentionItem stale{K::stale, "p", std::nullopt, kNow, std::nullopt};
    EXPECT_EQ(today_attention_card::dueText(stale, kNow, kLocale, kUtc), QStringLiteral("Last read 11:33 PM"));
    const TodayAttentionItem staleSinceYesterday{K::stale, "p", std::nullopt, fromNow(-86400), std::nullopt};
    // The weekday also marks past moments: 24 hours before kNow is Monday at the same clock time.
    EXPECT_EQ(today_attention_card::dueText(staleSinceYesterday, kNow, kLocale, kUtc),
              QStringLiteral("Last read Mon 11:33 PM"));

    // refreshFailed is not in this table, because its tint depends on the failure text and not on
    // the kind alone; the next test asks for it by whole item.
    const std::vector<std::pair<K, KitColor>> tints = {
        {K::desktopUpgradeRequired, KitColor::systemRed}, {K::needsReauth, KitColor::systemRed},
        {K::limitReached, KitColor::systemRed},           {K::nearLimit, KitColor::warning},
        {K::expiringReset, KitColor::warning},            {K::stale, KitColor::warning},
        {K::waitingForDesktop, KitColor::accent}};
    for (const auto& [kind, color] : tints) EXPECT_EQ(today_attention_card::tint(kind), tint(color));
}

// A refresh that waits at the keyring's unlock prompt waits for the person:
// headed as that, in the warning tint, in both languages; every other failed
// refresh stays "Refresh failed".
TEST(TodayCardsPresentationTest, AWaitAtTheKeyringPromptIsNoFailedRefresh) {
    // QCoreApplication keeps references to argc and argv, so both must outlive app. They are
    // declared before it and therefore destroyed after it.
    int argc = 1;
    char name[] = "shared_today_tests";
    char* argv[] = {name, nullptr};
    QCoreApplication app(argc, argv);
    struct Case {
        std::optional<std::string> failure;
        const char* english;
        const char* polish;
        KitColor color;
    };
    // Only the wait for the prompt gets its own heading and the warning tint. A locked keyring and
    // a failure without any text both remain plain failures in red. The Polish letters are escapes
    // in narrow literals and are read back with fromUtf8, so the literals must be compiled as
    // UTF-8.
    const std::vector<Case> cases = {
        {"Keyring: waiting for the unlock prompt (Keyring status -25315)", "Keyring waiting to be unlocked",
         "P\u0119k kluczy czeka na odblokowanie", KitColor::warning},
        {"Keyring: locked (Keyring status -25308)", "Refresh failed", "Od\u015bwie\u017canie nie powiod\u0142o si\u0119",
         KitColor::systemRed},
        {std::nullopt, "Refresh failed", "Od\u015bwie\u017canie nie powiod\u0142o si\u0119", KitColor::systemRed},
    };
    const auto item = [](const Case& c) {
        return TodayAttentionItem{K::refreshFailed, "p", std::nullopt, std::nullopt, std::nullopt, c.failure};
    };
    // The English pass has to come before the translations are installed; afterwards the same
    // calls return Polish.
    for (const Case& c : cases) {
        EXPECT_EQ(today_attention_card::heading(item(c)), QString::fromUtf8(c.english));
        EXPECT_EQ(today_attention_card::tint(item(c)), tint(c.color));
    }
    // The language is chosen first, so that it is already in force when the translations are
    // installed.
    setPolishLanguageOverride(true);
    ASSERT_TRUE(installTranslations(app));
    // Headings are looked up on each call: the same cases that gave English above give Polish now,
    // so a heading must not be cached across a language change.
    for (const Case& c : cases) EXPECT_EQ(today_attention_card::heading(item(c)), QString::fromUtf8(c.polish));
    // The override is not tied to app and would stay set after this test, while other tests expect
    // English.
    setPolishLanguageOverride(std::nullopt);
}

TEST(TodayCardsPresentationTest, SectionHeaderBadgeFromTwoOn) {
    // A missing count behaves like 0 and 1: no badge. Two is the first count that shows one.
    for (std::optional<std::int64_t> count : {std::optional<std::int64_t>(), std::optional<std::int64_t>(0),
                                              std::optional<std::int64_t>(1)})
        EXPECT_EQ(today_section_header::badgeText(count, kLocale), std::nullopt);
    EXPECT_EQ(today_section_header::badgeText(2, kLocale), QStringLiteral("2"));
}

TEST(TodayCardsPresentationTest, CapacityTextsTintsAndBarAtTheThresholds) {
    struct Case {
        std::optional<std::int64_t> used;
        QString remaining;
        KitColor color;
        std::optional<double> bar;
    };
    // Text, tint and bar use different precision. The text is 100 minus the rounded used
    // percentage: 6250 is 62.5, rounds to the even 62 and leaves 38, while 3750 rounds to 38 and
    // leaves 62. Tint and bar use the exact figure: 7500 and 7499 both read "25% left", but only
    // 7500 is a warning, and 9001 fills 0.0999 of the bar under a text of 10%. Both limits are
    // inclusive, red from 9000 and warning from 7500. Usage above 100 % stops at nothing left, and
    // no reading gives no bar, unlike 0 used, which gives a full one.
    const std::vector<Case> cases = {
        {9000, "10% left", KitColor::systemRed, 0.1}, {9001, "10% left", KitColor::systemRed, 0.0999},
        {7500, "25% left", KitColor::warning, 0.25},  {7499, "25% left", KitColor::accent, 0.2501},
        // 85.5 % used shows as 86 %, so 14 % is left.
        {8550, "14% left", KitColor::warning, 0.145}, {10'500, "0% left", KitColor::systemRed, 0.0},
        {6250, "38% left", KitColor::accent, 0.375},  {3750, "62% left", KitColor::accent, 0.625},
        {0, "100% left", KitColor::accent, 1.0},      {std::nullopt, "Not reported", KitColor::secondary, std::nullopt},
    };
    for (const auto& c : cases) {
        const auto r = row(c.used);
        EXPECT_EQ(today_capacity_card::remainingText(r), c.remaining);
        EXPECT_EQ(today_capacity_card::tint(r), tint(c.color));
        const auto bar = today_capacity_card::barFraction(r);
        // Must be fatal: the comparison below dereferences c.bar whenever the card returns a bar.
        ASSERT_EQ(bar.has_value(), c.bar.has_value());
        if (bar) {
            EXPECT_DOUBLE_EQ(*bar, *c.bar);
        }
    }
}

TEST(TodayCardsPresentationTest, CapacityResetLine) {
    // Without a reset time the line says so and then adds what the state means for the reading: a
    // stale or failed row gets a suffix, a known one none.
    EXPECT_EQ(today_capacity_card::resetText(row(100, S::stale), kNow, kLocale, kUtc),
              QStringLiteral("reset time not reported · last known good"));
    EXPECT_EQ(today_capacity_card::resetText(row(100, S::error), kNow, kLocale, kUtc),
              QStringLiteral("reset time not reported · never read"));
    EXPECT_EQ(today_capacity_card::resetText(row(100, S::known), kNow, kLocale, kUtc),
              QStringLiteral("reset time not reported"));
    const auto withReset = row(100, S::known, fromNow(2 * 3600 + 300));
    // Built with the shared countdown function for 2 hours 5 minutes ahead, so this checks that
    // the card uses that style, not how the countdown is worded.
    const auto countdown = resetCountdownText(fromNow(2 * 3600 + 300), kNow, ResetCountdownStyle::withClock, kLocale, kUtc);
    EXPECT_EQ(today_capacity_card::resetText(withReset, kNow, kLocale, kUtc), countdown);
    // The spoken value joins the remaining text and the reset line: 100 basis points used leaves
    // 99%.
    EXPECT_EQ(today_capacity_card::accessibilityValue(withReset, kNow, kLocale, kUtc),
              QStringLiteral("99% left, ") + countdown);
}

TEST(TodayCardsPresentationTest, BannerTexts) {
    using BK = CorvaneDataStateBanner::Kind;
    // Provider keys are turned into names one by one and keep their order; an empty list gives no
    // line at all, not a bare "Affects:".
    EXPECT_EQ(today_data_state_banner::affectedText({BK::stale, {"p1", "p2"}}, nameOf),
              QStringLiteral("Affects: Name p1, Name p2"));
    EXPECT_EQ(today_data_state_banner::affectedText({BK::desktopUpgradeRequired, {}}, nameOf), std::nullopt);
    EXPECT_EQ(today_data_state_banner::iconTint(BK::needsReauth), tint(KitColor::systemRed));
    // Icon and background share a color here, the background at low opacity. The yellow background
    // below has its own opacity of 0.15.
    EXPECT_EQ(today_data_state_banner::background(BK::needsReauth), tint(KitColor::systemRed, 0.12));
    EXPECT_EQ(today_data_state_banner::iconTint(BK::stale), tint(KitColor::warning));
    EXPECT_EQ(today_data_state_banner::background(BK::temporarilyUnavailable), tint(KitColor::systemYellow, 0.15));
    EXPECT_EQ(today_data_state_banner::background(BK::waitingForDesktop), tint(KitColor::accent, 0.12));
}

TEST(TodayScreenPresentationTest, JoinedLabels) {
    // The provider name is put in front only when the window label does not already start with it:
    // "Codex Spark" stands alone under Codex but becomes "Claude Codex Spark" under Claude. The
    // match ignores case and keeps the provider's spelling, so "claude" gives "Claude". An empty
    // window label leaves the provider alone.
    const std::vector<std::tuple<std::string, std::string, std::string>> cases = {
        {"Codex", "Codex", "Codex"},
        {"Codex", "Codex Spark", "Codex Spark"},
        {"Codex", "5h", "Codex 5h"},
        {"Claude", "claude", "Claude"},
        {"Claude", "", "Claude"},
        {"Claude", "Sonnet weekly", "Claude Sonnet weekly"},
        {"Claude", "Codex Spark", "Claude Codex Spark"},
    };
    for (const auto& [p, w, expected] : cases) EXPECT_EQ(today_screen::joinedLabel(p, w), expected) << p << "+" << w;
}

TEST(TodayScreenPresentationTest, WindowLabelsFromStableIds) {
    auto claude = provider("claude-subscription", {window("claude-subscription:five_hour:18000", 100)});
    // The longer display name is set on purpose: the label expected below is the short "Claude",
    // so the name has to pass through the taxonomy.
    claude.displayName = "Claude Subscription";
    claude.windows[0].rawLabel = "Sonnet weekly";
    const auto in = input({claude});
    // Labels holds its own copy of the input, so later changes to in or claude would not reach
    // these labels.
    const today_screen::Labels labels(in);
    using WindowLabelTaxonomy::windowLabel;

    EXPECT_EQ(labels.providerLabel("claude-subscription"), "Claude");
    EXPECT_EQ(labels.windowLabel("no-colon"), "no-colon");
    // The found window's raw label, with the id's own length.
    EXPECT_EQ(labels.windowLabel("claude-subscription:five_hour:18000"),
              today_screen::joinedLabel("Claude", windowLabel("Sonnet weekly", "five_hour", 18000)));
    // No such window: the window key stands in as raw label; an empty length is none.
    EXPECT_EQ(labels.windowLabel("claude-subscription:seven_day:"),
              today_screen::joinedLabel("Claude", windowLabel("seven_day", "seven_day", std::nullopt)));
    // "x1" is no whole number, so the length is dropped and the rest of the id still gives a
    // label.
    EXPECT_EQ(labels.windowLabel("claude-subscription:seven_day:x1"),
              today_screen::joinedLabel("Claude", windowLabel("seven_day", "seven_day", std::nullopt)));
    // This provider is not in the input, so its label has to come from the key. With only two
    // parts the id has no length either.
    EXPECT_EQ(labels.windowLabel("openai-api:monthly"),
              today_screen::joinedLabel("OpenAI API", windowLabel("monthly", "monthly", std::nullopt)));

    const TodayCapacityRow r{"claude-subscription", "Claude", claude.windows[0]};
    // No length is expected although the id ends in 18000: a row's label takes it from the
    // window's durationSeconds, not from the id.
    EXPECT_EQ(labels.capacityRowLabel(r),
              today_screen::joinedLabel("Claude", windowLabel("Sonnet weekly", "five_hour", std::nullopt)));
}

TEST(TodayScreenPresentationTest, RecentlyChangedDeltas) {
    using CK = CorvaneChangeEntry::Kind;
    struct Case {
        CorvaneChangeEntry entry;
        QString text;
        KitColor color;
    };
    // Text and tint are checked together because they may disagree: 5000 to 5049 rounds to "+0 pp"
    // yet warns, as usage did rise. 4949 is 51 below 5000 and rounds to 1, 4951 is 49 below and
    // rounds to 0 but keeps its minus. With one reading the tint is secondary, except for a reset,
    // which is accent even with none. 4550 alone shows as 46%, since 45.5 goes to the even 46.
    const std::vector<Case> cases = {
        {change(5000, 4949), "\u22121 pp", KitColor::accent},
        {change(5000, 5049), "+0 pp", KitColor::warning},
        {change(5000, 5000), "+0 pp", KitColor::accent},
        {change(5000, 4951), "\u22120 pp", KitColor::accent},
        {change(8000, 0, CK::reset), "\u221280 pp", KitColor::accent},
        {change(std::nullopt, 0), "now 0%", KitColor::secondary},
        {change(std::nullopt, 4550), "now 46%", KitColor::secondary},
        {change(5000, std::nullopt), "no reading", KitColor::secondary},
        {change(std::nullopt, std::nullopt, CK::reset), "no reading", KitColor::accent},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(today_recently_changed_card::deltaText(c.entry), c.text);
        EXPECT_EQ(today_recently_changed_card::deltaTint(c.entry), tint(c.color)) << c.text.toStdString();
    }
    const auto e = change(1, 2);
    // The provider key goes through nameOf and the window id through labelOf; swapped functions
    // would show in the prefixes.
    EXPECT_EQ(today_recently_changed_card::titleText(e, nameOf, labelOf),
              QStringLiteral("Name p · Window p:five_hour:18000"));
    EXPECT_EQ(today_recently_changed_card::detailText(e, kLocale, kUtc), QStringLiteral("Usage changed · 11:33 PM"));
    EXPECT_EQ(today_recently_changed_card::detailText(change(1, 0, CK::reset), kLocale, kUtc),
              QStringLiteral("Window reset · 11:33 PM"));
}

TEST(TodayScreenPresentationTest, SectionsDrawnByAllowedSetAndContent) {
    // One provider fills several sections: 96 % used with a reset an hour ahead gives both an
    // attention item and a capacity row.
    auto p = provider("p", {window("p:five_hour:18000", 9600, S::known, fromNow(3600))});
    // The credit balance is enough to bring in the spend section, although it belongs to none of
    // the meanings that the spend card groups.
    p.money = {{CorvaneMoneySemantic::creditBalance, {500, "USD", CorvaneMoneyPeriod::oneTime}, "p", std::nullopt}};
    auto in = input({p});
    in.changes = {change(9000, 9600)};
    const TodayPresentationModel model(in, kNow, TodayCapacityPolicy::defaultRowLimit,
                                       RecentlyChangedFeed::defaultLimit, std::nullopt);
    // Precondition for the checks below: with a wallet in the model, the wallet section would
    // rightly appear.
    ASSERT_TRUE(model.wallets.empty());

    const auto all = today_section::allCases();
    const std::set<Section> everything(all.begin(), all.end());
    // The wallet section is allowed but has nothing, so it is not drawn; all providers never is.
    EXPECT_EQ(today_screen::visibleSections(model, everything),
              (std::vector<Section>{Section::needsAttention, Section::availableNow, Section::recentlyChanged,
                                    Section::spendThisMonth}));
    // Allowing a section picks it out without moving it: the two come back in the model's order,
    // attention first.
    EXPECT_EQ(today_screen::visibleSections(model, {Section::spendThisMonth, Section::needsAttention}),
              (std::vector<Section>{Section::needsAttention, Section::spendThisMonth}));
    EXPECT_TRUE(today_screen::visibleSections(model, {Section::allProviders}).empty());
    // An empty set allows nothing; it does not mean "no filter".
    EXPECT_TRUE(today_screen::visibleSections(model, {}).empty());
    // Only credit balances: the spend card has no groups.
    EXPECT_TRUE(today_spend_card::groups(model).empty());

    EXPECT_FALSE(today_screen::showsBanner(model, true));  // no banner in the model
}

TEST(TodayScreenPresentationTest, WalletCardsTakeTheirProvidersFigures) {
    const auto w = CorvaneWalletState::make("p", 1, true, {}, std::nullopt, {}, kNow);
    // 95 % used with a reset an hour ahead: the usage drives the advice for p, and the reset time
    // becomes its single timeline event.
    auto p = provider("p", {window("p:five_hour:18000", 9500, S::known, fromNow(3600))});
    p.wallet = w;
    auto orphan = CorvaneWalletState::make("q", 1, true, {}, std::nullopt, {}, kNow);
    // q is in the input, so its provider is found; what it lacks is windows, and so a highest
    // usage figure.
    auto q = provider("q");
    q.wallet = orphan;
    const TodayPresentationModel model(input({p, q}), kNow, TodayCapacityPolicy::defaultRowLimit,
                                       RecentlyChangedFeed::defaultLimit, std::nullopt);
    const auto cards = today_screen::walletCards(model);
    // Fatal because the cards are indexed below. They follow model.wallets, which is ordered by
    // provider key, so p comes before q.
    ASSERT_EQ(cards.size(), 2u);
    EXPECT_EQ(cards[0].advice, QuotaWalletAdvice::use(QuotaWalletAdvice::Reason::blockedNow));
    ASSERT_EQ(cards[0].events.size(), 1u);
    EXPECT_EQ(cards[0].events[0].stableWindowID, "p:five_hour:18000");
    // q has no windows, so no figure: nothing to advise on.
    EXPECT_EQ(cards[1].advice, QuotaWalletAdvice::noRecommendation(QuotaWalletAdvice::Reason::dataNotFresh));
}
