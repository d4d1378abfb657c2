/*
 * Pins down how a SpendEntry becomes what the widget shows: which content a family gets, its
 * colours, gauge text, row titles, list lengths, footer and budget lines. The entries come from
 * entry(), which puts them at the fixed time kNow, and functions that take a time get kNow too, so
 * ages can be checked to the second whatever the real clock says. Row tests start from row() or
 * eightRows(), whose usage values are known. The budget test changes the default QLocale, which
 * the whole process shares, and puts the C locale back before it goes on to its later checks.
 */
#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "widget/views/WidgetViewModel.h"
#include "shared/naming/ProviderMetricDescriptor.h"

using namespace corvane;
using namespace corvane::widget_view;
using namespace std::chrono_literals;

namespace {

// A fixed instant in place of the system clock. Offsets such as kNow - 60s and kNow - 61s then
// land exactly on either side of a limit on every run.
const Date kNow = dateFromSecondsSince1970(1'800'000'000);

// Fills in only what a test left out. Date{} stands for "not given", so a test can't ask for that
// date itself. Without a writtenAt the entry counts as written at kNow, with an age of zero; tests
// about staleness have to set it.
SpendEntry entry(SpendEntry::Init init) {
    if (init.date == Date{}) init.date = kNow;
    if (!init.writtenAt) init.writtenAt = kNow;
    return SpendEntry(std::move(init));
}

// The id doubles as the row's title (the fifth argument), so a test can recognise a row by either.
// Without resetAt the row has no reset time and can't be past it.
CustomWindowRow row(std::string id, std::optional<double> percent, std::optional<Date> resetAt = std::nullopt,
                    std::string label = "Weekly") {
    return CustomWindowRow(id, "claude-subscription", "Claude", label, id, percent, resetAt);
}

// Usage rises with the index, from w0 at 0.1 to w7 at 0.8. The rows thus start in the reverse of
// highest-usage order, and a list that forgot to sort would show w0 first.
std::vector<CustomWindowRow> eightRows() {
    std::vector<CustomWindowRow> rows;
    for (int i = 0; i < 8; ++i) rows.push_back(row("w" + std::to_string(i), 0.1 * (i + 1)));
    return rows;
}

}  // namespace

// Checks the order of precedence. The entry without data still yields privacy when the privacy
// flag is set, and only without the flag yields noData. After that the family and style decide
// before the mode.
TEST(WidgetViewDispatch, PrivacyOverNoDataOverFamilyStyleAndMode) {
    const auto none = entry({.hasData = false});
    EXPECT_EQ(content(none, WidgetFamily::systemSmall, true), Content::privacy);
    EXPECT_EQ(content(none, WidgetFamily::systemLarge, false), Content::noData);
    const auto gaugeBudget = entry({.mode = WidgetDisplayMode::budgetTotal, .style = WidgetStyle::gauge, .hasData = true});
    EXPECT_EQ(content(gaugeBudget, WidgetFamily::systemSmall, false), Content::gaugeCompact);
    EXPECT_EQ(content(gaugeBudget, WidgetFamily::systemMedium, false), Content::gauge);
    // The gauge style has no large layout: the same entry that gives a gauge at small and medium
    // falls back to the layout of its mode here.
    EXPECT_EQ(content(gaugeBudget, WidgetFamily::systemLarge, false), Content::budgetLarge);
    const auto windows = entry({.mode = WidgetDisplayMode::customWindows, .hasData = true});
    EXPECT_EQ(content(windows, WidgetFamily::systemMedium, false), Content::windowsMedium);
    // An unknown family gets the small content, yet below it gets the same insets as the large
    // family, {10, 12}. The two fallbacks differ, so changing one must not drag the other along.
    EXPECT_EQ(content(windows, WidgetFamily::other, false), Content::windowsSmall);

    EXPECT_EQ(familyInsets(WidgetFamily::systemSmall), (Insets{6, 6}));
    EXPECT_EQ(familyInsets(WidgetFamily::systemMedium), (Insets{6, 12}));
    EXPECT_EQ(familyInsets(WidgetFamily::systemLarge), (Insets{10, 12}));
    EXPECT_EQ(familyInsets(WidgetFamily::other), (Insets{10, 12}));
    // Both conditions are needed: the flag alone does nothing outside the small family, and the
    // small family alone isn't compact.
    EXPECT_TRUE(isCompactSmall(true, WidgetFamily::systemSmall));
    EXPECT_FALSE(isCompactSmall(true, WidgetFamily::systemMedium));
    EXPECT_FALSE(isCompactSmall(false, WidgetFamily::systemSmall));

    EXPECT_EQ(tapURL(none).toString(), QStringLiteral("corvane://open?screen=overview"));
}

TEST(WidgetViewDispatch, TintTable) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const std::pair<double, KitColor> cases[] = {{0.4999, KitColor::accent}, {0.5, KitColor::warning},
                                                 {0.7999, KitColor::warning}, {0.8, KitColor::systemRed},
                                                 {1.3, KitColor::systemRed},  {nan, KitColor::systemRed}};
    for (const auto& [fraction, expected] : cases) {
        EXPECT_EQ(tint(WidgetColorTheme::automatic, fraction), expected) << fraction;
        EXPECT_EQ(tint(WidgetColorTheme::trafficLight, fraction), expected) << fraction;
        EXPECT_EQ(gaugeTint(fraction), expected) << fraction;
        // These two themes ignore the fraction, so even NaN and values above 1 leave their colour
        // alone.
        EXPECT_EQ(tint(WidgetColorTheme::monochrome, fraction), KitColor::secondary);
        EXPECT_EQ(tint(WidgetColorTheme::accent, fraction), KitColor::accent);
    }
}

// The reset of b lies exactly 60 seconds back, which still counts, while a is one second beyond
// that. A window without a reset time, like c, has nothing to expire.
TEST(WidgetViewGauge, MostAtRiskSkipsWindowsResetMoreThanAMinuteAgo) {
    const auto e = entry({.allWindows = {
                              WindowChip::make("a", "A", "Weekly", "a|w", "wk", 0.9, kNow - 61s),
                              WindowChip::make("b", "B", "Weekly", "b|w", "wk", 1.7, kNow - 60s),
                              WindowChip::make("c", "C", "Daily", "c|d", "d", -0.2),
                          }});
    const auto window = mostAtRiskWindow(e);
    ASSERT_TRUE(window);
    EXPECT_EQ(window->providerSlug, "b");
    // The chip was made with 1.7; what comes out is capped at 1.0, so the gauge can't run past
    // full.
    EXPECT_DOUBLE_EQ(window->percent, 1.0);
    // An entry without windows gives an empty optional, which callers must check before they
    // dereference it.
    EXPECT_FALSE(mostAtRiskWindow(entry({})));

    // ChatGPT becomes Codex whatever the case of its letters, and the endings "Subscription" and
    // "API" are dropped.
    EXPECT_EQ(gaugeProviderName("ChatGPT Subscription"), QStringLiteral("Codex"));
    EXPECT_EQ(gaugeProviderName("Anthropic API"), QStringLiteral("Anthropic"));
    EXPECT_EQ(gaugeProviderName("chatgpt"), QStringLiteral("Codex"));
    // The entry passed along holds no windows, so nothing can clash and the shortest form, "wk"
    // for "Weekly", is enough.
    EXPECT_EQ(compactGaugeLine(CorvaneBento::RiskWindow("claude-subscription", "Claude Subscription", "Weekly", 0.3),
                               entry({})),
              QStringLiteral("Claude · wk"));
    // Beside another window of its provider that shortens alike, the gauge's
    // window keeps the word its name carries; the other stays plain.
    const auto openai = entry({.allWindows = {
                                   WindowChip::make("chatgpt-subscription", "OpenAI", "Codex Spark (5h)", std::nullopt,
                                                    std::nullopt, 0.7, kNow + 1h, std::nullopt, "codex_other", 18000),
                                   WindowChip::make("chatgpt-subscription", "OpenAI", "Current session (5h)",
                                                    std::nullopt, std::nullopt, 0.4, kNow + 1h, std::nullopt, "primary",
                                                    18000),
                                   WindowChip::make("claude-subscription", "Claude", "Current session (5h)",
                                                    std::nullopt, std::nullopt, 0.2, kNow + 1h, std::nullopt,
                                                    "five_hour", 18000),
                               }});
    // The Spark window is the fullest of the three, 0.7 against 0.4 and 0.2, so it is the one that
    // needs telling apart from OpenAI's other five-hour window.
    const auto fullest = mostAtRiskWindow(openai);
    ASSERT_TRUE(fullest);
    EXPECT_EQ(compactGaugeLine(*fullest, openai), QStringLiteral("OpenAI · Spark 5h"));
    EXPECT_EQ(compactGaugeLine(CorvaneBento::RiskWindow("chatgpt-subscription", "OpenAI", "Current session (5h)", 0.4),
                               openai),
              QStringLiteral("OpenAI · 5h"));
    // Claude's window also shortens to "5h", but the windows it resembles belong to another
    // provider, and the provider's name already tells them apart.
    EXPECT_EQ(compactGaugeLine(CorvaneBento::RiskWindow("claude-subscription", "Claude", "Current session (5h)", 0.2),
                               openai),
              QStringLiteral("Claude · 5h"));

    // The pace compares the share used with the share of the window that has gone by. A reset half
    // a week (302400 s) ahead means that 50% of the time has passed.
    const double week = 7 * 86400.0;
    const auto halfway = kNow + std::chrono::seconds(std::int64_t(week / 2));
    const auto badge = [&](double percent, Date reset) {
        return paceBadgeText(gaugePace(CorvaneBento::RiskWindow("p", "P", "Weekly", percent, reset, week), kNow));
    };
    // 75% used less 50% elapsed gives 25 points ahead.
    EXPECT_EQ(badge(0.75, halfway), QStringLiteral("+25% ahead"));
    // Being 5 points over the elapsed share is still within the tolerance, so the badge shows no
    // number.
    EXPECT_EQ(badge(0.55, halfway), QStringLiteral("on track"));
    // With 60% of the week left, 40% has gone by; 20% used is then 20 points behind.
    EXPECT_EQ(badge(0.2, kNow + std::chrono::seconds(std::int64_t(week * 0.6))), QStringLiteral("20% behind"));
    // With neither a reset time nor a length there is no elapsed share to compare with, so there
    // is no badge at all rather than "on track".
    EXPECT_FALSE(paceBadgeText(gaugePace(CorvaneBento::RiskWindow("p", "P", "Weekly", 0.5), kNow)));
}

TEST(WidgetViewRows, TitlesAndShortLabels) {
    // The name may be empty, in which case the slug or the label has to supply the provider, and
    // with all three empty the title falls back to "Corvane". A provider's name repeated in the
    // label is removed: "Claude" with "Claude Weekly · Opus" gives "Claude · Weekly Opus". A
    // missing label leaves the provider alone, with no separator.
    struct Case {
        std::string name, slug;
        std::optional<std::string> label;
        std::string title;
    } cases[] = {
        {"Claude", "claude-subscription", "Weekly", "Claude · Weekly"},
        {"ChatGPT", "chatgpt-subscription", "Codex 5h limit", "Codex · 5h session"},
        {"", "chatgpt-subscription", "Codex 3h", "Codex · 3h session"},
        {"Claude", "claude-subscription", "Claude Weekly · Opus", "Claude · Weekly Opus"},
        {"ChatGPT Subscription", "x", std::nullopt, "Codex"},
        {"", "", "", "Corvane"},
        {"", "gemini", "Gemini", "Gemini"},
        {"Claude", "claude", "Claude Opus weekly", "Claude · Opus weekly"},
    };
    for (const auto& c : cases) EXPECT_EQ(customWindowRowTitle(c.name, c.slug, c.label), c.title) << c.title;
    // The name decides even though the slug says "openai".
    EXPECT_EQ(rowProviderName("ChatGPT Subscription", "openai", std::nullopt), "Codex");

    // Forty characters exceed both limits. The sizes checked are those of the whole displayed
    // title, 28 for medium and 36 for large.
    CustomWindowRow longRow("id", "p", "P", "W", std::string(40, 'x'));
    EXPECT_EQ(displayedRowTitle(longRow, WidgetRowSize::medium).size(), 28);
    EXPECT_EQ(displayedRowTitle(longRow, WidgetRowSize::large).size(), 36);
    // Where the small widget would cut a title it shows the window's micro
    // label instead; a title that fits stays.
    struct Micro {
        const char* name;
        const char* slug;
        const char* label;
        // The window's length in seconds, 18000 for five hours and 604800 for a week. Without it,
        // and with a label that says nothing more, only the provider's short form is left, as in
        // the "P" case.
        std::optional<std::int64_t> seconds;
        const char* small;
    };
    for (const Micro& m : {Micro{"Claude", "claude-subscription", "Weekly · Sonnet only", 604800, "CL·SN"},
                           Micro{"Claude", "claude-subscription", "Current session (5h)", 18000, "CL·5h"},
                           Micro{"ChatGPT", "chatgpt-subscription", "Codex Spark weekly", 604800, "CX·SP"},
                           Micro{"P", "p", "W", std::nullopt, "P"}}) {
        CustomWindowRow r("id", m.slug, m.name, m.label, "A title well beyond twenty characters", std::nullopt,
                          std::nullopt, std::nullopt, m.seconds);
        EXPECT_EQ(displayedRowTitle(r, WidgetRowSize::small), QString::fromUtf8(m.small)) << m.label;
        // Ties the small title to the taxonomy's own micro label, so that the widget can't grow a
        // second set of abbreviations beside it.
        EXPECT_EQ(displayedRowTitle(r, WidgetRowSize::small),
                  QString::fromStdString(WindowLabelTaxonomy::descriptor(m.name, m.slug, m.label, std::nullopt, m.seconds)
                                             .microLabel()));
        // The title has 37 characters, too many for medium as well, but medium cuts it and doesn't
        // switch to the micro label.
        EXPECT_EQ(displayedRowTitle(r, WidgetRowSize::medium).size(), 28);
    }
    // Codex Spark's five hours and week share one micro label ("OA·SP"): on
    // the small widget each reads by its short label among OpenAI's windows,
    // while OpenAI's own five hours and week keep theirs.
    const std::vector<WindowChip> openai = {
        WindowChip::make("chatgpt-subscription", "OpenAI", "Codex Spark (5h)", std::nullopt, std::nullopt, 0.03,
                         std::nullopt, std::nullopt, "codex_other", 18000),
        WindowChip::make("chatgpt-subscription", "OpenAI", "Codex Spark weekly", std::nullopt, std::nullopt, 0.2,
                         std::nullopt, std::nullopt, "codex_other", 604800),
        WindowChip::make("chatgpt-subscription", "OpenAI", "Current session (5h)", std::nullopt, std::nullopt, 0.44,
                         std::nullopt, std::nullopt, "primary", 18000),
        WindowChip::make("chatgpt-subscription", "OpenAI", "Weekly \u00b7 All models", std::nullopt, std::nullopt, 0.3,
                         std::nullopt, std::nullopt, "secondary", 604800),
    };
    // Uses a title too long for the small widget so that the micro label path is taken. The
    // windows passed in are the ones the label is checked against for clashes.
    auto smallTitle = [&](const char* label, std::int64_t seconds, const std::vector<WindowChip>& windows) {
        CustomWindowRow r("id", "chatgpt-subscription", "OpenAI", label, "A title well beyond twenty characters",
                          std::nullopt, std::nullopt, std::nullopt, seconds);
        return displayedRowTitle(r, WidgetRowSize::small, windows);
    };
    EXPECT_EQ(smallTitle("Codex Spark (5h)", 18000, openai), QStringLiteral("OpenAI Spark 5h"));
    EXPECT_EQ(smallTitle("Codex Spark weekly", 604800, openai), QStringLiteral("OpenAI Spark wk"));
    EXPECT_EQ(smallTitle("Current session (5h)", 18000, openai), QStringLiteral("OA·5h"));
    EXPECT_EQ(smallTitle("Weekly \u00b7 All models", 604800, openai), QStringLiteral("OA·wk"));
    // Without the weekly Spark window in the list, "OA·SP" belongs to one window only, so it no
    // longer needs the longer form. The choice depends on the windows present, not on the label
    // itself.
    EXPECT_EQ(smallTitle("Codex Spark (5h)", 18000, {openai[0], openai[2]}), QStringLiteral("OA·SP"));
    CustomWindowRow fits("id", "claude-subscription", "Claude", "Weekly", "Claude · Weekly");
    EXPECT_EQ(displayedRowTitle(fits, WidgetRowSize::small), QStringLiteral("Claude · Weekly"));
    // A title of spaces counts as missing, and one is built from the provider and the label
    // instead.
    CustomWindowRow blank("id", "claude-subscription", "Claude", "Weekly", "   ");
    EXPECT_EQ(displayedRowTitle(blank, WidgetRowSize::large), QStringLiteral("Claude · Weekly"));

    // The same minute of grace as for the gauge: 61 seconds after the reset the old figure is no
    // longer shown as live, at exactly 60 it still is.
    const auto awaiting = rowPresentation(row("r", 0.4, kNow - 61s), kNow);
    EXPECT_EQ(awaiting.kind, WidgetWindowUsagePresentation::Kind::awaitingRefresh);
    EXPECT_EQ(rowPresentation(row("r", 0.4, kNow - 60s), kNow).kind, WidgetWindowUsagePresentation::Kind::live);
    // 1.3 is capped before the text is made, so the bar and the percentage agree on full.
    const auto full = rowPresentation(row("r", 1.3), kNow);
    EXPECT_DOUBLE_EQ(full.fraction, 1.0);
    EXPECT_EQ(full.percentText(), QStringLiteral("100%"));
}

TEST(WidgetViewLists, TriesAndResolution) {
    // Row counts to try, from most to fewest. With the flag set the small list starts at two but
    // keeps its four entries by repeating the 2, and the large list stops at four rows rather than
    // going down to one.
    EXPECT_EQ(listTries(WidgetRowSize::small, false), (std::vector<int>{4, 3, 2, 1}));
    EXPECT_EQ(listTries(WidgetRowSize::small, true), (std::vector<int>{2, 2, 2, 1}));
    EXPECT_EQ(listTries(WidgetRowSize::medium, false), (std::vector<int>{5, 4, 3, 2, 1}));
    EXPECT_EQ(listTries(WidgetRowSize::large, false), (std::vector<int>{7, 6, 5, 4}));

    const auto fresh = entry({.customWindowRows = eightRows(), .hasData = true});
    // Five of the eight rows are kept and the other three counted as overflow; rows and overflow
    // must add up to the windows that could be shown.
    const auto medium = resolveList(fresh, WidgetRowSize::medium, 5, kNow);
    EXPECT_EQ(medium.rows.size(), 5u);
    EXPECT_EQ(medium.overflowCount, 3);
    EXPECT_EQ(medium.rows.front().id, "w7");  // highest usage first
    EXPECT_EQ(hiddenWindowsText(medium.overflowCount), QStringLiteral("+3 more windows"));

    // Four rows are asked for, but this entry, written three hours ago, gets three. The row given
    // up moves into the overflow, hence 5 and not 4.
    const auto stale = entry({.writtenAt = kNow - 3h, .customWindowRows = eightRows(), .hasData = true});
    const auto small = resolveList(stale, WidgetRowSize::small, 4, kNow);
    EXPECT_EQ(small.rows.size(), 3u);
    EXPECT_EQ(small.overflowCount, 5);

    // A chosen order beats both usage and rotation: the list starts with w2 although w7 is fuller
    // and rotatesWindows is set. Hidden windows are left out before counting, so six rows fit into
    // seven places and the overflow is 0, not 2.
    WindowDisplaySelection selection;
    selection.orderedIDs = {"w2", "w0", "w5", "w1", "w7", "w3", "w4", "w6"};
    selection.hiddenIDs = {"w4", "w6"};
    const auto chosen = entry({.customWindowRows = eightRows(), .hasData = true, .rotatesWindows = true,
                               .windowSelection = selection});
    const auto large = resolveList(chosen, WidgetRowSize::large, 7, kNow);
    std::vector<std::string> ids;
    for (const auto& r : large.rows) ids.push_back(r.id);
    EXPECT_EQ(ids, (std::vector<std::string>{"w2", "w0", "w5", "w1", "w7", "w3"}));
    EXPECT_EQ(large.overflowCount, 0);

    const auto rotated = EffectiveSurfaceConfiguration::rotated(
        WidgetWindowSelection::sortedByHighestUsage(eightRows()), 11);
    EXPECT_EQ(rotated.front().id, "w4");  // sorted w7..w0, left by 11 % 8 = 3

    // The entry asks for the hint both times; the small size refuses it regardless.
    const auto hint = entry({.customWindowRows = eightRows(), .showsPickHint = true, .hasData = true});
    EXPECT_FALSE(showsPickHint(hint, WidgetRowSize::small));
    EXPECT_TRUE(showsPickHint(hint, WidgetRowSize::medium));
}

TEST(WidgetViewFooter, StalenessAndCandidates) {
    // Builds an entry of a given age. isStale receives no time of its own, so the age rests on the
    // entry's date, which entry() sets to kNow.
    const auto at = [](std::chrono::seconds age, double interval) {
        return entry({.sourceDeviceName = std::string("Studio"), .writtenAt = kNow - age,
                      .refreshIntervalMin = interval, .hasData = true});
    };
    // At a 30-minute interval the limit is 90 minutes, and exactly 90 is still fresh. A longer
    // interval moves the limit: 100 minutes is fine at 60.
    EXPECT_FALSE(isStale(at(90min, 30)));
    EXPECT_TRUE(isStale(at(90min + 1s, 30)));
    EXPECT_FALSE(isStale(at(100min, 60)));
    EXPECT_FALSE(footerLine(at(100min, 60), kNow, WidgetRowSize::medium, false, 0).orange);

    // Medium carries the warning sign inside the text. Large leaves it out of the text and sets
    // trailing instead, so code that looks for the sign in the text would miss a stale large
    // footer.
    const auto staleMedium = footerLine(at(2h, 30), kNow, WidgetRowSize::medium, false, 0);
    EXPECT_TRUE(staleMedium.orange);
    EXPECT_TRUE(staleMedium.candidates.front().startsWith(QStringLiteral("⚠ ")));
    const auto staleLarge = footerLine(at(2h, 30), kNow, WidgetRowSize::large, false, 0);
    EXPECT_FALSE(staleLarge.candidates.front().startsWith(QStringLiteral("⚠")));
    EXPECT_TRUE(staleLarge.trailing);

    const auto line = footerLine(at(5min, 30), kNow, WidgetRowSize::medium, false, 3);
    const QString status = lastUpdateFooterText(widgetFreshnessText(kNow - 5min, kNow));
    // The candidates run from longest to shortest. The overflow wording shrinks first, then the
    // device name goes, while the age and the "+3" stay to the end. The last form is repeated to
    // fill the fourth place.
    EXPECT_EQ(line.candidates[0], status + QStringLiteral(" · Studio · +3 more windows"));
    EXPECT_EQ(line.candidates[1], status + QStringLiteral(" · Studio · +3"));
    EXPECT_EQ(line.candidates[2], status + QStringLiteral(" · +3"));
    EXPECT_EQ(line.candidates[3], line.candidates[2]);
    for (const auto& c : footerLine(at(5min, 30), kNow, WidgetRowSize::small, false, 0).candidates)
        EXPECT_FALSE(c.contains(QStringLiteral("Studio")));

    // The notice about the desktop app takes over the line even when the entry has no data, and is
    // orange although the entry is brand new.
    const auto upgrade = footerLine(entry({.hasData = false}), kNow, WidgetRowSize::medium, true, 0);
    EXPECT_TRUE(upgrade.orange);
    EXPECT_EQ(upgrade.candidates[0], desktopTooOldFooterText(widgetFreshnessText(kNow, kNow)));
}

TEST(WidgetViewBudget, AmountsInTheDisplayCurrencyWithoutConvertingAgain) {
    // Amounts are formatted by the default locale, so it is set here and doesn't depend on the
    // machine that runs the test.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    const auto quarter = entry({.spendUSD = 50, .budgetUSD = 200, .hasData = true});
    EXPECT_EQ(budgetAmountText(quarter), QStringLiteral("$50 · 25%"));
    EXPECT_DOUBLE_EQ(quarter.budgetRatio(), 0.25);
    // Over the budget the share is the real one and the line says by how much;
    // the bar stops at full.
    const auto over = entry({.spendUSD = 300, .budgetUSD = 200, .hasData = true});
    // The percentage must come from the amounts, 300 / 200. Taken from budgetRatio(), which stops
    // at 1, it would read 100%.
    EXPECT_EQ(budgetAmountText(over), QStringLiteral("$300 · 150%"));
    EXPECT_DOUBLE_EQ(over.budgetRatio(), 1);
    EXPECT_EQ(budgetLineText(over, WidgetRowSize::small), QStringLiteral("$100 over · of $200 budget"));
    EXPECT_EQ(budgetLineText(quarter, WidgetRowSize::small), QStringLiteral("of $200 budget"));
    EXPECT_EQ(tint(WidgetColorTheme::automatic, over.budgetRatio()), KitColor::systemRed);
    EXPECT_EQ(tint(WidgetColorTheme::monochrome, over.budgetRatio()), KitColor::secondary);
    // A budget of 0 counts as no budget even with monitoring on, so the title speaks of costs.
    EXPECT_EQ(summaryTitle(entry({.budgetUSD = 0, .budgetMonitoringEnabled = true, .hasData = true})),
              QStringLiteral("Costs"));

    QLocale::setDefault(QLocale(QLocale::Polish, QLocale::Poland));
    // Despite their names, the USD fields hold amounts already in the display currency.
    // Multiplying again, by 3.95 for example, would turn 197.5 into about 780 and 395 into about
    // 1560, the numbers ruled out below.
    const auto polish = entry({.spendUSD = 197.5, .budgetUSD = 395, .hasData = true, .displayCurrency = "PLN"});
    const QString text = budgetAmountText(polish);
    EXPECT_TRUE(text.contains(QStringLiteral("197,50"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("zł"))) << text.toStdString();
    EXPECT_TRUE(text.endsWith(QStringLiteral("50%"))) << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("780"))) << text.toStdString();
    EXPECT_TRUE(money(polish, 197.5, 2).contains(QStringLiteral("197,5"))) << money(polish, 197.5, 2).toStdString();
    EXPECT_FALSE(money(polish, 395, 0).contains(QStringLiteral("1560")));
    // The checks since the locale was changed are EXPECTs, which carry on after a failure. An
    // ASSERT among them could return early and leave later tests with Polish formatting.
    QLocale::setDefault(QLocale::c());

    const auto freshAt = [](std::chrono::minutes age) {
        return entry({.writtenAt = kNow - age, .refreshIntervalMin = 30, .hasData = true});
    };
    EXPECT_TRUE(budgetFreshnessLine(freshAt(100min), kNow, false).orange);
    EXPECT_FALSE(budgetFreshnessLine(freshAt(80min), kNow, false).orange);
    // One minute old is fresh, so the orange here comes from the flag alone.
    const auto upgrade = budgetFreshnessLine(freshAt(1min), kNow, true);
    EXPECT_TRUE(upgrade.orange);
    EXPECT_EQ(upgrade.text, desktopTooOldFooterText(widgetFreshnessText(kNow - 1min, kNow)));
    EXPECT_EQ(confidenceDotColor(Confidence::estimated), KitColor::systemOrange);
    EXPECT_EQ(confidenceDotColor(Confidence::imported), KitColor::accent);
}

TEST(WindowPicker, ListTransforms) {
    // Saved ids keep their place at the front, and "X", which no longer exists, is dropped. The
    // ids not yet listed follow in sorted order, A before C, although they were given as C, A.
    EXPECT_EQ(window_picker::showAll({"B", "X"}, {"C", "A", "B"}), (std::vector<std::string>{"B", "A", "C"}));
    // Toggling removes an id that is present and appends one that isn't, so switching a window off
    // and on again moves it to the end. Duplicates already in the list are merged on the way.
    EXPECT_EQ(window_picker::toggled({"a", "b"}, "a"), (std::vector<std::string>{"b"}));
    EXPECT_EQ(window_picker::toggled({"b"}, "a"), (std::vector<std::string>{"b", "a"}));
    EXPECT_EQ(window_picker::toggled({"a", "a", "c"}, "b"), (std::vector<std::string>{"a", "c", "b"}));
    // Takes the index and the step. A move beyond either end returns the list unchanged and
    // doesn't wrap round.
    EXPECT_EQ(window_picker::moved({"a", "b", "c"}, 1, -1), (std::vector<std::string>{"b", "a", "c"}));
    EXPECT_EQ(window_picker::moved({"a", "b"}, 0, -1), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(window_picker::moved({"a", "b"}, 1, 1), (std::vector<std::string>{"a", "b"}));
}
