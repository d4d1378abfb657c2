// Derived figures, the refresh line, the spend, sync and budget tiles, the
// privacy resolution and the computer name, without a display.
#include "shared/overview/OverviewFigures.h"

#include <gtest/gtest.h>

#include "testing/english_locale.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include "shared/history/UsageHistoryStore.h"
#include "shared/model/Localization.h"
#include "shared/overview/ComputerNameCache.h"
#include "shared/overview/OverviewInsight.h"
#include "shared/overview/OverviewLayout.h"
#include "shared/overview/OverviewGrid.h"
#include "testing/english_locale.h"
#include "translations/Translations.h"

namespace corvane {
namespace {

namespace F = OverviewFigures;

Date atSeconds(double s) { return dateFromSecondsSince1970(s); }

// The account is enabled unless told otherwise and carries a fetch time along with its spend. Pass
// 0 for an account that was read and had spent nothing.
Provider apiProvider(double spendUSD, bool enabled = true) {
    ProviderInit init;
    init.kind = ProviderKind::api;
    init.slug = "openai-api";
    init.apiSpendMTD = spendUSD;
    init.apiSpendFetchedAt = atSeconds(0);
    init.enabled = enabled;
    return Provider(init);
}

TEST(OverviewFiguresTest, UsageDataAndErrors) {
    ProviderInit fresh;
    fresh.slug = "claude-subscription";
    EXPECT_FALSE(F::hasUsageData(Provider(fresh)));
    fresh.extraUsage = ExtraUsageState{};
    fresh.extraUsage->spentMonthToDateUSD = 0;
    EXPECT_FALSE(F::hasUsageData(Provider(fresh)));
    fresh.extraUsage->spentMonthToDateUSD = 0.01;
    EXPECT_TRUE(F::hasUsageData(Provider(fresh)));
    EXPECT_TRUE(F::anyUsageData({apiProvider(0)}));
    EXPECT_FALSE(F::anyUsageData({apiProvider(5, false)}));
    EXPECT_FALSE(F::anyUsageData({}));

    ProviderInit failing;
    failing.apiSpendError = "";
    // The error stays the same through both checks and only the switch changes, so the pair shows
    // that a disabled provider's error is ignored.
    failing.enabled = false;
    EXPECT_FALSE(F::anyProviderError({Provider(failing)}));
    failing.enabled = true;
    EXPECT_TRUE(F::anyProviderError({Provider(failing)}));
}

// The pill beside "Last refresh" names the providers the refresh did not
// bring up to date, and is absent when none failed.
TEST(OverviewFiguresTest, NotRefreshedPillNamesTheFailures) {
    // The expected strings are English, so the locale is held by a named object until the test
    // ends. An unnamed temporary would be gone at the semicolon.
    const testing::ScopedEnglishLocale english;
    auto provider = [](const char* slug, const char* name, ProviderKind kind) {
        ProviderInit init;
        init.slug = slug;
        init.displayName = name;
        init.kind = kind;
        return Provider(init);
    };
    Provider claude = provider("claude-subscription", "Claude", ProviderKind::subscription);
    Provider openai = provider("openai-api", "OpenAI API", ProviderKind::api);
    Provider openrouter = provider("openrouter-api", "OpenRouter API", ProviderKind::api);
    openrouter.apiSpendError = "OpenRouter account-lifetime usage: $7.5. Monthly spend is not exposed by this endpoint.";
    EXPECT_FALSE(F::notRefreshedPill({claude, openai, openrouter}));  // a note is no failure
    openai.apiSpendError = "OpenAI API: HTTP 503";
    EXPECT_EQ(F::notRefreshedPill({claude, openai, openrouter}), QStringLiteral("Not refreshed: OpenAI API"));
    // A subscription reports its failure in a different field from an API account's spend error,
    // and the pill gathers both, in the order of the list.
    claude.claudeAiUsageError = "Claude is unreachable: network error. Will retry automatically.";
    EXPECT_EQ(F::notRefreshedPill({claude, openai}), QStringLiteral("Not refreshed: Claude, OpenAI API"));
    // The error text is still set here. Switching the provider off is what takes its name out of
    // the pill.
    openai.enabled = false;
    EXPECT_EQ(F::notRefreshedPill({claude, openai}), QStringLiteral("Not refreshed: Claude"));
}

TEST(OverviewFiguresTest, BudgetRatio) {
    // A budget of 0 counts as monitoring off even with the switch on, and the ratio is then 0, not
    // a division by zero.
    EXPECT_FALSE(F::budgetMonitoringOn(true, 0));
    EXPECT_EQ(F::budgetRatio(true, 0, {apiProvider(50)}, "USD"), 0);
    // 150 of 100 would be 1.5. The ratio is capped at 1, so a caller can't learn from it how far
    // over the budget the spend is.
    EXPECT_DOUBLE_EQ(F::budgetRatio(true, 100, {apiProvider(150)}, "USD"), 1);
    // 50 USD is 197.5 PLN; 100 USD of budget is 395 PLN.
    EXPECT_NEAR(F::budgetRatio(true, 100, {apiProvider(50)}, "PLN"), 0.5, 1e-9);
}

TEST(OverviewFiguresTest, PrivacyVersionAndPills) {
    // Takes a pointer to a member so that each case turns on exactly one flag over the defaults.
    // In the resolved pair the first value hides costs and the second hides the budget, as the
    // hideCosts and hideBudget rows show.
    auto only = [](bool PrivacyMode::*flag) {
        PrivacyMode m;
        m.*flag = true;
        return OverviewPrivacy::resolve(m);
    };
    using R = OverviewPrivacy::Resolved;
    EXPECT_EQ(only(&PrivacyMode::hideInOverview), (R{true, true}));
    EXPECT_EQ(only(&PrivacyMode::hideCosts), (R{true, false}));
    EXPECT_EQ(only(&PrivacyMode::hideBudget), (R{false, true}));
    // The menu bar and widget flags belong to other surfaces and must leave the Overview's figures
    // visible.
    EXPECT_EQ(only(&PrivacyMode::hideOnMenuBar), (R{false, false}));
    EXPECT_EQ(only(&PrivacyMode::hideOnWidget), (R{false, false}));
    EXPECT_EQ(OverviewPrivacy::resolve({}), (R{false, false}));

    // With no version to show, the text falls back to 0.1.0. The footer's build line relies on the
    // same fallback.
    EXPECT_EQ(F::appShortVersionString({}), "0.1.0");
    EXPECT_EQ(F::appShortVersionString("2.3.1"), "2.3.1");
    EXPECT_EQ(statusPillTone(2), StatusPillTone::orange);
    EXPECT_EQ(statusPillTone(9), StatusPillTone::green);
    EXPECT_EQ(statusPillBackground(StatusPillTone::red), (KitTint{KitColor::systemRed, 0.12}));
    // Each threshold belongs to the higher band: 0.4999 is still the accent, 0.5 is already a
    // warning and 0.8 is already red.
    EXPECT_EQ(overviewFractionColor(0.4999), KitColor::accent);
    EXPECT_EQ(overviewFractionColor(0.5), KitColor::warning);
    EXPECT_EQ(overviewFractionColor(0.8), KitColor::systemRed);
}

// A colour rule's answer: the fixed colour as #rrggbb, else the role.
void expectColour(const OverviewProviderColor& colour, const std::optional<QString>& fixed, KitColor role,
                  const char* name) {
    // name() writes the colour in lower case with a hash, so expected values must be spelled that
    // way even where the input is ABCDEF.
    EXPECT_EQ(colour.fixed ? std::optional<QString>(colour.fixed->name()) : std::nullopt, fixed) << name;
    // The role is compared only when no fixed colour is expected. In the tables a row with a fixed
    // colour still has to fill in a role, but that value is not checked.
    if (!fixed) {
        EXPECT_EQ(colour.role, role) << name;
    }
}

// Brand colour first (six hex digits only), then the known slugs exactly,
// then the kit's accent by kind.
TEST(OverviewFiguresTest, ProviderColourTable) {
    struct Case {
        const char* name;
        const char* slug;
        ProviderKind kind;
        std::optional<std::string> brandHex;
        std::optional<QString> fixed;  // #rrggbb
        KitColor role;
    };
    const auto sub = ProviderKind::subscription;
    // This local hides the helper function of the same name for the rest of the test, so the rows
    // can use it as a plain kind.
    const auto apiProvider = ProviderKind::api;
    // The rows follow the order of the rule. An unusable brand colour does not end the search:
    // #12345 on openai goes on to the slug and gives #1a8c73. Slugs are compared whole, so
    // openai-api gets no slug colour and ends at the secondary accent for its kind.
    const std::vector<Case> cases = {
        {"a valid brand colour beats the slug", "openai", apiProvider, "#123456", "#123456", KitColor::accent},
        {"a brand colour without its hash", "mistral", sub, "ABCDEF", "#abcdef", KitColor::accent},
        {"five digits fall back to the slug", "openai", apiProvider, "#12345", "#1a8c73", KitColor::accent},
        {"non-hex digits fall back to the slug", "claude-subscription", sub, "zz1234", "#d9731a", KitColor::accent},
        {"claude-subscription", "claude-subscription", sub, std::nullopt, "#d9731a", KitColor::accent},
        {"anthropic", "anthropic", apiProvider, std::nullopt, "#d9731a", KitColor::accent},
        {"chatgpt-subscription", "chatgpt-subscription", sub, std::nullopt, "#1a8c73", KitColor::accent},
        {"openai", "openai", apiProvider, std::nullopt, "#1a8c73", KitColor::accent},
        {"gemini", "gemini", sub, std::nullopt, "#4d66d9", KitColor::accent},
        {"openrouter", "openrouter", apiProvider, std::nullopt, "#8c4dbf", KitColor::accent},
        {"slugs match exactly", "openai-api", apiProvider, std::nullopt, std::nullopt, KitColor::accentSecondary},
        {"an unknown subscription", "mistral", sub, std::nullopt, std::nullopt, KitColor::accent},
        {"an unknown API account", "mistral-api", apiProvider, "", std::nullopt, KitColor::accentSecondary},
    };
    // The row's name goes along as the failure message, since the checks sit in a shared helper
    // and the line number alone would not tell which row failed.
    for (const auto& c : cases) {
        ProviderInit init;
        init.slug = c.slug;
        init.kind = c.kind;
        init.brandHex = c.brandHex;
        expectColour(overviewProviderColor(Provider(init)), c.fixed, c.role, c.name);
    }
}

// The Customize sheet's dot: six hex digits or the accent by kind; a colour
// name or three digits (which a general colour parser takes) are no brand
// colour, and the slug colours are the cards', not the sheet's.
TEST(OverviewFiguresTest, CustomizeSheetDotTakesOnlySixHexDigits) {
    struct Case {
        const char* name;
        ProviderKind kind;
        std::optional<std::string> brandHex;
        std::optional<QString> fixed;  // #rrggbb
        KitColor role;
    };
    const auto sub = ProviderKind::subscription;
    const auto apiProvider = ProviderKind::api;
    // Eight digits are refused too, so a colour with an alpha part falls back to the accent and is
    // not cut down to six.
    const Case cases[] = {
        {"six digits with the hash", sub, "#D9731A", "#d9731a", KitColor::accent},
        {"six digits without it", apiProvider, "123abc", "#123abc", KitColor::accent},
        {"three digits", sub, "fff", std::nullopt, KitColor::accent},
        {"three digits with the hash", apiProvider, "#fff", std::nullopt, KitColor::accentSecondary},
        {"a colour name", sub, "red", std::nullopt, KitColor::accent},
        {"a colour name an API account carries", apiProvider, "darkorange", std::nullopt, KitColor::accentSecondary},
        {"eight digits", sub, "#80d9731a", std::nullopt, KitColor::accent},
        {"none, on a slug with a card colour", sub, std::nullopt, std::nullopt, KitColor::accent},
    };
    for (const auto& c : cases) {
        ProviderInit init;
        // Every row carries a slug that has a card colour of its own, #d9731a. If the sheet looked
        // at slugs, the rows that expect only a role would come out with that fixed colour and
        // fail.
        init.slug = "claude-subscription";
        init.kind = c.kind;
        init.brandHex = c.brandHex;
        expectColour(customizeSheetDotColor(Provider(init)), c.fixed, c.role, c.name);
    }
}

// The hero tile's burn line: the burn verdict's colour only while the pace
// runs 0.4 or more ahead; a tight verdict is a warning there, not red.
TEST(OverviewFiguresTest, HeroBurnLineTakesTheVerdictsColour) {
    using P = WindowPace::Result;
    using V = WindowBurnRate::Verdict;
    // The rate is the same in every row, so a difference in tint can come only from the pace or
    // the verdict.
    auto burn = [](std::optional<V> verdict) {
        WindowBurnRate::Result r;
        r.burnRatePercentPerHour = 20;
        r.verdict = verdict;
        return r;
    };
    struct Case {
        P pace;
        std::optional<V> verdict;
        KitColor tint;
    };
    // Ahead by exactly 0.4 already takes the verdict's colour, while 0.399 stays secondary even
    // when the window will run out early. The size of the gap is not enough: behind by 0.5 is
    // secondary as well. Past the threshold a comfortable, idle or absent verdict still gives
    // secondary.
    const Case cases[] = {
        {P::ahead(0.4), V::tight, KitColor::warning},
        {P::ahead(0.4), V::willExhaustEarly, KitColor::systemRed},
        {P::ahead(0.55), V::comfortable, KitColor::secondary},
        {P::ahead(0.4), V::idle, KitColor::secondary},
        {P::ahead(0.4), std::nullopt, KitColor::secondary},
        {P::ahead(0.399), V::willExhaustEarly, KitColor::secondary},
        {P::behind(0.5), V::willExhaustEarly, KitColor::secondary},
        {P::onPace(), V::tight, KitColor::secondary},
        {P::unavailable(), V::willExhaustEarly, KitColor::secondary},
    };
    // These rows have no names, so a failure prints the pace kind, its delta and the verdict as
    // numbers, with -1 for no verdict.
    for (const auto& c : cases)
        EXPECT_EQ(heroBurnRateTint(c.pace, burn(c.verdict)), c.tint)
            << static_cast<int>(c.pace.kind) << " " << c.pace.deltaPercent << " "
            << (c.verdict ? static_cast<int>(*c.verdict) : -1);
}

// QCoreApplication keeps referring to argc and argv for as long as it lives, so they are members
// declared before it: built first, destroyed last. The name needs 22 bytes with its terminator,
// which fits in 24, and argv ends in a null pointer as main's would.
struct App {
    int argc = 1;
    char name[24] = "shared_overview_tests";
    char* argv[2] = {name, nullptr};
    QCoreApplication app{argc, argv};
};

// The application with the Polish table in force, for the length of a test.
struct PolishApp : App {
    // The App base is complete before this body runs, so there is an application to install the
    // translations into. The override is set first, so that Polish is already chosen when they are
    // installed.
    PolishApp() {
        setPolishLanguageOverride(true);
        loaded = installTranslations(app);
    }
    // The override outlives any one object, so it is cleared here. Otherwise tests that run later
    // in the same process would still be in Polish.
    ~PolishApp() { setPolishLanguageOverride(std::nullopt); }
    // Google Test's fatal assertions can't be used in a constructor, so the result is kept here
    // and each test asserts it before comparing Polish text.
    bool loaded = false;
};

TEST(OverviewFiguresTest, FooterLinesAndTheirPolish) {
    EXPECT_EQ(F::footerPrivacyLine(), "Private by design. Provider APIs only. No prompt storage.");
    EXPECT_EQ(F::footerBuildLine("2.3.1", std::string("dev.fennory.corvane")),
              "Corvane v2.3.1 \u00b7 app id dev.fennory.corvane");
    // Neither a version nor a bundle identifier.
    EXPECT_EQ(F::footerBuildLine({}, std::nullopt), "Corvane v0.1.0 \u00b7 app id \u2014");
    // An empty identifier is shown with the same dash as a missing one, so the line never ends in
    // a bare label.
    EXPECT_EQ(F::footerBuildLine({}, std::string()), "Corvane v0.1.0 \u00b7 app id \u2014");

    // The English checks have to come before this line, because Polish stays in force until the
    // object goes out of scope at the end of the test.
    PolishApp polish;
    ASSERT_TRUE(polish.loaded);
    EXPECT_EQ(F::footerPrivacyLine(),
              "Prywatno\u015b\u0107 od podstaw. Tylko interfejsy API dostawc\u00f3w. Bez przechowywania prompt\u00f3w.");
    EXPECT_EQ(F::footerBuildLine({}, std::nullopt), "Corvane v0.1.0 \u00b7 identyfikator aplikacji \u2014");
}

// Ages are cut to whole minutes, so 59 seconds read as 0m and the next refresh is still 5 minutes
// off. After 420 seconds the age is 7m, and 5 less 7 is held at 0, not shown as a negative wait.
TEST(OverviewFiguresTest, RefreshStatusLine) {
    EXPECT_EQ(F::refreshStatusText(std::nullopt, atSeconds(100), 5), "Never refreshed \u2014 press Ctrl+R");
    EXPECT_EQ(F::refreshStatusText(atSeconds(1000), atSeconds(1059), 5), "Last refresh 0m ago \u00b7 next in 5m");
    EXPECT_EQ(F::refreshStatusText(atSeconds(1000), atSeconds(1420), 5), "Last refresh 7m ago \u00b7 next in 0m");
    // The figures are older than the last walk (the keyring kept it from
    // reading): the next walk follows the last one, not the figures.
    EXPECT_EQ(F::refreshStatusText(atSeconds(1000), atSeconds(2860), 5, atSeconds(2800)),
              "Last refresh 31m ago \u00b7 next in 4m");
    // A walk older than the figures does not count. Measured from 900, 159 seconds would have
    // passed and the line would say 3m. Measured from the figures at 1000 it says 5m.
    EXPECT_EQ(F::refreshStatusText(atSeconds(1000), atSeconds(1059), 5, atSeconds(900)),
              "Last refresh 0m ago \u00b7 next in 5m");
    // A fraction is cut, not rounded, so 2.9 gives 2. Zero, a negative value and a missing setting
    // all give the default of 5 minutes.
    EXPECT_EQ(F::refreshIntervalMinutes(2.9), 2);
    EXPECT_EQ(F::refreshIntervalMinutes(0.0), 5);
    EXPECT_EQ(F::refreshIntervalMinutes(-3.0), 5);
    EXPECT_EQ(F::refreshIntervalMinutes(std::nullopt), 5);
}

// A Polish desktop reads the Overview's first lines in Polish: the refresh
// line, the layout buttons and the on-track headline.
TEST(OverviewFiguresTest, TheFirstLinesReadPolish) {
    PolishApp polish;
    ASSERT_TRUE(polish.loaded);
    EXPECT_EQ(F::refreshStatusText(std::nullopt, atSeconds(100), 5), "Jeszcze nie od\u015bwie\u017cono \u2014 naci\u015bnij Ctrl+R");
    EXPECT_EQ(F::refreshStatusText(atSeconds(1000), atSeconds(1420), 5),
              "Ostatnie od\u015bwie\u017cenie 7 min temu \u00b7 nast\u0119pne za 0 min");
    EXPECT_EQ(overview_layout_option::label(OverviewLayoutOption::singleColumn), "Jedna kolumna");
    EXPECT_EQ(overview_layout_option::label(OverviewLayoutOption::threeColumns), "Trzy kolumny");
    // This calls the form of the text rule that takes ready candidates, so no provider is needed.
    // At 10% used with a reset two hours away the candidate is on track and its reset is near
    // enough to be announced.
    OverviewInsight::Candidate soon;
    soon.label = "Claude 5h";
    soon.percent = 0.1;
    soon.resetAt = atSeconds(1000 + 2 * 3600);
    const std::string line = OverviewInsight::text({soon}, atSeconds(1000));
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    // The remaining time after the prefix is left unchecked, and the whole line is printed on
    // failure.
    EXPECT_EQ(line.rfind("Wszystko w normie \u2014 nast\u0119pny reset za ", 0), 0u) << line;
}

// Noon in the machine's own time zone keeps the instant well inside the intended calendar day, so
// the forecast sees the same day of the month wherever the tests run.
Date localDay(int year, int month, int day) {
    return dateFromSecondsSince1970(QDateTime(QDate(year, month, day), QTime(12, 0)).toSecsSinceEpoch());
}

TEST(OverviewFiguresTest, MonthEndForecastAndChart) {
    const testing::ScopedEnglishLocale english;
    const Date tenthOfJune = localDay(2026, 6, 10);
    // The first amount is the fixed subscription cost and is not scaled. The other two are
    // projected from the days gone by: on day 10 of 30, 5 + 15 becomes 60, and 40 + 60 is 100.
    EXPECT_DOUBLE_EQ(F::monthEndForecast({40, 5, 15}, tenthOfJune), 100);
    EXPECT_DOUBLE_EQ(F::monthEndForecast({20, 0, 0}, tenthOfJune), 20);
    EXPECT_DOUBLE_EQ(F::monthEndForecast({0, 0, 0}, tenthOfJune), 0);
    // A negative metered amount is not projected. Scaled by three, the -5 would pull the forecast
    // down to 5, but the subscriptions' 20 stands.
    EXPECT_DOUBLE_EQ(F::monthEndForecast({20, -5, 0}, tenthOfJune), 20);
    // On the first of the month one day counts as elapsed, so there is no division by zero: 2 × 30
    // / 1 is 60.
    EXPECT_DOUBLE_EQ(F::monthEndForecast({0, 2, 0}, localDay(2026, 6, 1)), 60);

    std::vector<UsageHistoryDay> days;
    // Twenty days go in and the chart keeps the last fourteen, so the first bar is 7 May. Its
    // height sums the providers' spend, 7 + 0.5 = 7.5. The third provider has only a percentage
    // and adds no money.
    for (int i = 1; i <= 20; ++i) {
        UsageHistoryDay d;
        d.day = QDate(2026, 5, i).toString(Qt::ISODate).toStdString();
        d.providers["a"].spendUSD = i;
        d.providers["b"].spendUSD = 0.5;
        d.providers["c"].maxPercent = 0.3;
        days.push_back(d);
    }
    const auto points = F::recentDailySpend(days);
    ASSERT_EQ(points.size(), 14u);
    EXPECT_EQ(points.front(), (SpendBarPoint{"2026-05-07", 7.5}));
    EXPECT_EQ(points.front().id(), "2026-05-07");
    EXPECT_TRUE(F::chartHasBars(points));
    // A chart with points but no spend counts as having no bars.
    EXPECT_FALSE(F::chartHasBars({{"2026-05-01", 0}}));

    EXPECT_EQ(F::spendAmountText(12.5, "USD", true), "\u2014");
    // With costs hidden the forecast keeps its caption and loses the figure, while a plain amount
    // turns into a dash.
    EXPECT_EQ(F::forecastText(100, "USD", true), "Month-end forecast");
    EXPECT_EQ(F::forecastText(100, "USD", false), "~$100 by month end");
}

TEST(OverviewFiguresTest, BudgetCardTable) {
    const testing::ScopedEnglishLocale english;
    using Note = ProviderStore::PriceNote;
    PrivacyMode none;
    auto card = F::budgetCard({0, 0, 50}, 200, true, none, std::nullopt, Note::none, "USD");
    EXPECT_EQ(card.heading, "Monthly spend");
    EXPECT_EQ(card.amount, "$50");
    EXPECT_EQ(card.budgetText, "$200");
    EXPECT_DOUBLE_EQ(card.barFraction, 0.25);
    EXPECT_EQ(card.barColor, KitColor::accent);
    EXPECT_EQ(card.shareText, "25% of budget");

    // Over the budget the bar stops at full; its text does not.
    card = F::budgetCard({0, 0, 260}, 200, true, none, std::nullopt, Note::notSet, "USD");
    // 260 of 200 is 1.3. The bar is held at 1, and the text carries both the true 130% and the 60
    // left after the budget is taken off.
    EXPECT_EQ(card.barColor, KitColor::systemRed);
    EXPECT_DOUBLE_EQ(card.barFraction, 1);
    EXPECT_EQ(card.shareText, "130% of budget \u00b7 $60 over");
    EXPECT_EQ(card.priceNote, Note::notSet);
    EXPECT_EQ(F::budgetCard({}, 200, true, none, std::nullopt, Note::estimated, "USD").priceNote, Note::estimated);

    PrivacyMode costs;
    // Hiding costs swaps the amount for its share of the budget, 50 / 200 = 25%, and drops the
    // price note. The budget itself has its own flag and stays readable.
    costs.hideCosts = true;
    card = F::budgetCard({0, 0, 50}, 200, true, costs, std::nullopt, Note::notSet, "USD");
    EXPECT_EQ(card.amount, "25%");
    EXPECT_EQ(card.budgetText, "$200");
    EXPECT_EQ(card.priceNote, Note::none);
    // Both flags are on from here, and the card below with monitoring off uses this same object.
    costs.hideBudget = true;
    EXPECT_EQ(F::budgetCard({}, 200, true, costs, std::nullopt, Note::none, "USD").budgetText, "\u2014");

    card = F::budgetCard({20, 1, 2}, 0, false, costs, std::nullopt, Note::none, "USD");
    EXPECT_EQ(card.heading, "Current costs");
    EXPECT_EQ(card.amount, "--");
    EXPECT_EQ(card.breakdownText, "Cost monitoring");
    // The breakdown joins the last two amounts into one API figure, 1 + 2 = 3, and keeps the
    // subscriptions apart.
    EXPECT_EQ(F::budgetCard({20, 1, 2}, 0, false, none, std::nullopt, Note::none, "USD").breakdownText,
              "cost monitoring \u00b7 subscriptions $20 \u00b7 API $3");
}

TEST(OverviewFiguresTest, OverBudgetLineFollowsPrivacy) {
    const testing::ScopedEnglishLocale english;
    PrivacyMode none, costs, budget, overview;
    costs.hideCosts = true;
    budget.hideBudget = true;
    overview.hideInOverview = true;
    const OverviewSpend over{120, 12.5, 41.75};  // $174.25 of $170
    // 174.25 less 170 is 4.25. The share is 102.5%, which is printed as 102%.
    EXPECT_EQ(F::overBudgetLine(over, 170, true, none, "USD"), "Over budget by $4.25 \u2014 102% of $170");
    // Hiding costs removes every money amount but keeps the warning, with the share alone. Hiding
    // the budget, or everything in the Overview, removes the line altogether, as the next two
    // checks show.
    EXPECT_EQ(F::overBudgetLine(over, 170, true, costs, "USD"), "Over budget \u2014 102% of budget");
    EXPECT_EQ(F::overBudgetLine(over, 170, true, budget, "USD"), std::nullopt);
    EXPECT_EQ(F::overBudgetLine(over, 170, true, overview, "USD"), std::nullopt);
    EXPECT_EQ(F::overBudgetLine(over, 170, false, none, "USD"), std::nullopt);  // monitoring off
    EXPECT_EQ(F::overBudgetLine(over, 174.25, true, none, "USD"), std::nullopt);  // exactly at it
    // 188.70 has no exact binary value, so this row checks that the excess and the share still
    // come out as $18.70 and 111%.
    EXPECT_EQ(F::overBudgetLine({0, 0, 188.70}, 170, true, none, "USD"), "Over budget by $18.70 \u2014 111% of $170");
}

TEST(OverviewGridTest, ColumnsAvailabilityAndCells) {
    namespace G = OverviewGrid;
    using O = OverviewLayoutOption;
    // Without a count on screen, n columns need n × 280 px plus 11 px for each gap. Two need 571,
    // so 560 gives one. Three need 862 and four need 1153, so 880 gives three and 1200 gives four.
    // Even 100 px gives one column, and the fixed options ignore the width.
    EXPECT_EQ(G::columnCount(O::automatic, 560), 1);
    EXPECT_EQ(G::columnCount(O::automatic, 880), 3);
    EXPECT_EQ(G::columnCount(O::automatic, 1200), 4);
    EXPECT_EQ(G::columnCount(O::automatic, 100), 1);
    EXPECT_EQ(G::columnCount(O::twoColumns, 300), 2);
    EXPECT_EQ(G::columnCount(O::singleColumn, 2000), 1);
    // With columns on screen a column more needs 32 px past its boundary, a
    // column fewer comes as soon as one would be narrower than 280 px: three
    // columns need 862 px.
    struct Step {
        // The middle value is the number of columns now on screen. Zero means none yet, and the
        // extra margin for growing does not apply then.
        int width, shown, columns;
    };
    // 894 is 862 + 32, the first width at which two columns grow to three, while three already
    // shown hold on down to 862. At 880 with nothing shown the plain boundary decides and gives
    // three. A change can skip steps: 2000 px goes from one column straight to six, and 300 px
    // from three to one.
    for (const Step& s : {Step{862, 2, 2}, Step{893, 2, 2}, Step{894, 2, 3}, Step{862, 3, 3}, Step{861, 3, 2},
                          Step{2000, 1, 6}, Step{300, 3, 1}, Step{880, 0, 3}, Step{1200, 6, 4}})
        EXPECT_EQ(G::columnCount(O::automatic, s.width, s.shown), s.columns) << s.width << " with " << s.shown;
    EXPECT_EQ(G::columnCount(O::twoColumns, 2000, 3), 2);
    // Automatic columns stop at 520 px; the fixed options have no maximum.
    EXPECT_EQ(G::maximumWidth(O::automatic, 1), 520);
    EXPECT_EQ(G::maximumWidth(O::automatic, 3), 3 * 520 + 2 * 11);
    // A count of 0 is treated as one column, so the width can't come out as nothing or negative.
    EXPECT_EQ(G::maximumWidth(O::automatic, 0), 520);
    for (auto fixed : {O::singleColumn, O::twoColumns, O::threeColumns})
        EXPECT_EQ(G::maximumWidth(fixed, 1), std::nullopt) << static_cast<int>(fixed);

    using S = OverviewSection;
    G::Facts facts{true, true, {}, {}};
    EXPECT_TRUE(G::isAvailable(S::monthToDate, facts));
    // The month-to-date section is there only while at least one of its two tiles is. With both
    // hidden it has zero columns and disappears, and with one hidden the other takes a single
    // column.
    facts.hiddenTiles = {OverviewTile::spend, OverviewTile::sync};
    EXPECT_FALSE(G::isAvailable(S::monthToDate, facts));
    EXPECT_EQ(G::monthToDateColumns(facts.hiddenTiles), 0);
    EXPECT_EQ(G::monthToDateColumns({OverviewTile::sync}), 1);
    facts.hiddenTiles = {};
    EXPECT_TRUE(G::isAvailable(S::budget, facts));
    facts.privacy.hideInOverview = true;
    EXPECT_FALSE(G::isAvailable(S::budget, facts));
    // The privacy flag is cleared before monitoring goes off, so the next check has only one
    // reason to fail the budget's availability. Monitoring stays off for the cell checks that
    // follow.
    facts.privacy = {};
    facts.budgetMonitoringOn = false;
    EXPECT_FALSE(G::isAvailable(S::budget, facts));

    // Outside editing a hidden section yields no cell. While editing, all five come back dimmed so
    // they can be shown again, and the unavailable budget is among them but not active. With
    // nothing hidden and editing off, the budget alone is missing, which leaves four.
    const auto& order = overview_section::allCases();
    const std::set<S> everything(order.begin(), order.end());
    EXPECT_TRUE(G::cells(order, everything, false, facts).empty());
    const auto editing = G::cells(order, everything, true, facts);
    ASSERT_EQ(editing.size(), 5u);
    for (const auto& c : editing) EXPECT_TRUE(c.dimmed);
    EXPECT_FALSE(editing[2].active);  // the budget, monitoring off
    EXPECT_EQ(G::cells(order, {}, false, facts).size(), 4u);
}

// The name its owner gave the computer, where the desktop keeps one, else
// the host name; never one made up.
TEST(ComputerNameCacheTest, NamesTheComputerAsItsOwnerDoes) {
    const QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    // The rows cover the quoting of the file. A backslash is literal inside single quotes but
    // escapes a quote inside double ones. An empty value or a commented line counts as no name and
    // falls back to the host, and with no host either there is no name at all.
    const struct {
        const char* file;  // nullptr: no machine-info file
        const char* host;
        std::optional<std::string> name;
    } cases[] = {
        {"PRETTY_HOSTNAME=\"Anna's ThinkPad\"\nCHASSIS=laptop\n", "vm", "Anna's ThinkPad"},
        {"PRETTY_HOSTNAME='Studio \\ desk'\n", "vm", "Studio \\ desk"},
        {"PRETTY_HOSTNAME=\"Say \\\"hi\\\"\"\n", "vm", "Say \"hi\""},
        {"PRETTY_HOSTNAME=Kuchnia\n", "vm", "Kuchnia"},
        {"PRETTY_HOSTNAME=\nICON_NAME=computer\n", "vm", "vm"},
        {"# PRETTY_HOSTNAME=old\n", "vm", "vm"},
        {nullptr, "studio", "studio"},
        {nullptr, "", std::nullopt},
    };
    int n = 0;
    for (const auto& c : cases) {
        // Each case has a path of its own, so a case without a file points at one that does not
        // exist and can't pick up the text of an earlier case.
        const QString path = folder.filePath(QStringLiteral("machine-info-%1").arg(n++));
        if (c.file) {
            // The file object ends with this block, which flushes and closes it before the name is
            // read below.
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(c.file);
        }
        EXPECT_EQ(ComputerNameCache::nameFrom(path, QString::fromUtf8(c.host)), c.name) << (c.file ? c.file : "no file");
    }
}

TEST(ComputerNameCacheTest, PublishesOneChangeAndTheDesktopName) {
    // The event loop and the timer further down need an application object, so it must exist
    // before them and outlive them.
    App app;
    auto display = [](std::string_view n) { return "shown:" + std::string(n); };
    for (const std::optional<std::string>& name : {std::optional<std::string>("studio.local"), std::optional<std::string>()}) {
        ComputerNameCache cache([name] { return name; });
        // Nothing is known straight after construction. The name arrives later, through the event
        // loop, so a caller has to cope with an empty first answer and wait for the signal.
        EXPECT_EQ(cache.name(), std::nullopt);
        int changes = 0;
        QEventLoop loop;
        QObject::connect(&cache, &ComputerNameCache::changed, [&] {
            ++changes;
            // The loop goes on for 50 ms after a change instead of stopping at once, so that a
            // second signal would still be counted. If no signal came, nothing would end the loop.
            QTimer::singleShot(50, &loop, &QEventLoop::quit);
        });
        loop.exec();
        // A lookup that finds no name also signals once, so a listener can tell that it has
        // finished.
        EXPECT_EQ(changes, 1);
        EXPECT_EQ(cache.name(), name);
        EXPECT_EQ(F::desktopNameLine(cache.name(), display),
                  name ? std::optional<QString>("shown:studio.local") : std::nullopt);
    }
    // An empty name gives no line, just like a missing one, and the display function adds no
    // prefix to it.
    EXPECT_EQ(F::desktopNameLine(std::string(), display), std::nullopt);
    EXPECT_EQ(F::syncDotColor(true), KitColor::accentSecondary);
}

}  // namespace
}  // namespace corvane
