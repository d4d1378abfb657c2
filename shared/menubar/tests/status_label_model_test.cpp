// The status label's model: content by mode and settings, cells by format,
// chips, cycling, tints, the window selection and hidden money.
#include "shared/menubar/tests/menubar_test_support.h"

#include <algorithm>
#include <cctype>
#include <limits>

#include "shared/menubar/StatusLabelModel.h"
#include "testing/calendar_days.h"

namespace corvane {
namespace {

using testing::MenuBarTest;
using Kind = StatusLabelContentKind;
using Chip = MenuBarSystemChip;
using namespace std::chrono_literals;

// Noon on the last day of a 31-day month, in UTC through input(). That is why the days-left chip
// reads "last day" in the tests that keep this time.
const Date kLabelNow = *parseIsoDate("2026-01-31T12:00:00Z");

// The map goes from window label to a fraction between 0 and 1, stored in directPercent despite
// that field's name. With nullopt the window exists but reports no fraction; its count of 30
// remains, which the template test relies on.
Provider labelSubscription(const std::string& slug, std::map<std::string, std::optional<double>> windows) {
    ProviderInit init;
    init.kind = ProviderKind::subscription;
    init.slug = slug;
    init.displayName = slug;
    for (const auto& [label, fraction] : windows) {
        UsageState state;
        state.directPercent = fraction;
        state.current = 30;
        state.lastReadAt = kLabelNow - 10min;
        init.windowStates[label] = state;
    }
    return Provider(init);
}

// The spend is read five minutes before kLabelNow, so a model built from such a provider alone has
// that time as its dataReadAt. The slug is the only name given, as no display name is set.
Provider labelApi(const std::string& slug, double spendUSD) {
    ProviderInit init;
    init.kind = ProviderKind::api;
    init.slug = slug;
    init.apiSpendMTD = spendUSD;
    init.apiSpendFetchedAt = kLabelNow - 5min;
    return Provider(init);
}

class StatusLabelTest : public MenuBarTest {
protected:
    StatusLabelInput input(std::vector<Provider> providers) {
        StatusLabelInput in;
        in.providers = std::move(providers);
        in.now = kLabelNow;
        in.timeZone = QTimeZone::utc();
        return in;
    }
    // Both fields are needed: with budgetMonitoringEnabled false the amount in monthlyBudgetUSD
    // has no effect on the label, which several tests check by clearing just the flag.
    StatusLabelInput withBudget(std::vector<Provider> providers, double budgetUSD) {
        auto in = input(std::move(providers));
        in.monthlyBudgetUSD = budgetUSD;
        in.budgetMonitoringEnabled = true;
        return in;
    }
    // Brings `mostRecentlyChanged` to (slug, window, delta, current).
    void recordChange(MenuBarPreferences& prefs, const std::string& slug, const std::string& window, double from,
                      double to) {
        // Two refreshes are needed, because a change is the difference between one and the next.
        // The result is kept in the preferences, not in the label's input, so a test can record a
        // change for a provider it never passes to make(). From 0.60 to 0.42 gives a down arrow,
        // from 0.2 to 0.35 an up arrow.
        prefs.recordRefresh({labelSubscription(slug, {{window, from}})}, kLabelNow - 1h);
        prefs.recordRefresh({labelSubscription(slug, {{window, to}})}, kLabelNow);
    }
};

// Collects the visible texts in cell order, so one comparison checks count, order and wording
// together. Dots and tooltips are not part of it.
std::vector<std::string> texts(const StatusLabelModel& model) {
    std::vector<std::string> out;
    for (const auto& cell : model.cells) out.push_back(cell.text);
    return out;
}

TEST_F(StatusLabelTest, BudgetTotalShowsSpendAfterADotThatFlagsErrors) {
    MenuBarPreferences prefs(suite());
    // No pins, chips or display mode are set, so the model falls to the month's spend. 123.4 is
    // shown without decimals as $123.
    auto model = StatusLabelModel::make(input({labelApi("openai-api", 123.4)}), prefs);
    EXPECT_EQ(model.kind, Kind::budgetTotal);
    ASSERT_EQ(model.cells.size(), 1u);
    EXPECT_EQ(model.cells[0].text, "$123");
    EXPECT_EQ(model.cells[0].dot, (StatusLabelDot{6, KitColor::accent}));
    EXPECT_EQ(model.dataReadAt, kLabelNow - 5min);

    // The failing provider adds nothing to the spend, so just the dot can differ: size 7 in the
    // secondary accent instead of size 6 in the accent.
    Provider failing = labelApi("anthropic-api", 0);
    failing.apiSpendError = "HTTP 401";
    model = StatusLabelModel::make(input({labelApi("openai-api", 123.4), failing}), prefs);
    EXPECT_EQ(model.cells[0].dot, (StatusLabelDot{7, KitColor::accentSecondary}));
    // An error on a disabled provider must not raise the flag, so the dot returns to its normal
    // size and colour.
    failing.enabled = false;
    model = StatusLabelModel::make(input({labelApi("openai-api", 123.4), failing}), prefs);
    EXPECT_EQ(model.cells[0].dot, (StatusLabelDot{6, KitColor::accent}));

    // Nothing at all: an accent dot and $0.
    model = StatusLabelModel::make(input({}), prefs);
    EXPECT_EQ(texts(model), std::vector<std::string>{"$0"});
    // Without providers there is no reading to date, so the time is absent rather than now or
    // zero.
    EXPECT_EQ(model.dataReadAt, std::nullopt);
}

TEST_F(StatusLabelTest, HiddenMoneyShowsTheBudgetShareOrDashesAndNoAmount) {
    MenuBarPreferences prefs(suite());
    prefs.setSystemChips({Chip::budgetTotalDollar, Chip::budgetTotalPercent, Chip::budgetRemainingDollar,
                          Chip::apiSpendTotalDollar, Chip::subscriptionsTotalDollar});
    auto chipsOnly = [&](const StatusLabelInput& in) { return texts(StatusLabelModel::make(in, prefs)); };
    // With amounts hidden all five chips fall back to the same figure, the share of the budget:
    // 45.6 / 100 rounds to 46%. Even the remaining-budget chip shows the used share and not the
    // 54% left.
    const std::vector<std::string> share(5, "46%");
    const std::vector<std::string> dashes(5, "--");

    // 45.6 of 100: the share shows, never a dollar figure.
    auto in = withBudget({labelApi("openai-api", 45.6)}, 100);
    in.privacy.hideCosts = true;
    EXPECT_EQ(chipsOnly(in), share);
    const auto line = StatusLabelModel::make(in, prefs).line();
    // The rounded share contains no "45", so finding it would mean the raw amount leaked into the
    // line. The search for the dollar sign also catches a rounded amount such as $46.
    EXPECT_EQ(line.find("45"), std::string::npos) << line;
    EXPECT_EQ(line.find('$'), std::string::npos) << line;
    // A share lets a reader infer how spend relates to the budget, so hiding the budget as well
    // leaves nothing to show but dashes.
    in.privacy.hideBudget = true;
    EXPECT_EQ(chipsOnly(in), dashes);
    // Resets both privacy flags first, so that hideCosts is tested alone against a budget that is
    // not monitored. There is then no share to fall back on and the chips show dashes.
    in.privacy = {};
    in.budgetMonitoringEnabled = false;
    in.privacy.hideCosts = true;
    EXPECT_EQ(chipsOnly(in), dashes);

    // The budget total under menu-bar hiding.
    MenuBarPreferences plain(reopened());
    // With the chip list emptied the label goes back to the budget total, which has to obey the
    // same hiding rules as the chips.
    plain.setSystemChips({});
    in = withBudget({labelApi("openai-api", 45.6)}, 100);
    // hideOnMenuBar alone acts on this label as hideCosts does: the share if a budget is
    // monitored, dashes if not.
    in.privacy.hideOnMenuBar = true;
    EXPECT_EQ(texts(StatusLabelModel::make(in, plain)), std::vector<std::string>{"46%"});
    in.budgetMonitoringEnabled = false;
    EXPECT_EQ(texts(StatusLabelModel::make(in, plain)), std::vector<std::string>{"--"});
    in = withBudget({labelApi("openai-api", 45.6)}, 100);
    in.privacy.hideCosts = in.privacy.hideBudget = true;
    EXPECT_EQ(texts(StatusLabelModel::make(in, plain)), std::vector<std::string>{"--"});
}

TEST_F(StatusLabelTest, SpecificWindowAndMostRecentChangeFallBackToTheBudgetTotal) {
    MenuBarPreferences prefs(suite());
    // One window has a fraction and one has none, and a second provider has a $7 spend. The spend
    // is what the label shows whenever the chosen window cannot be used.
    const auto providers = std::vector<Provider>{
        labelSubscription("claude-subscription", {{"5h session", 0.42}, {"weekly", std::nullopt}}), labelApi("x", 7)};
    prefs.setDisplayMode(MenuBarDisplayMode::specificWindow);
    prefs.setSpecificWindowLabel("5h session");
    auto model = StatusLabelModel::make(input(providers), prefs);
    EXPECT_EQ(model.kind, Kind::specificWindow);
    EXPECT_EQ(texts(model), std::vector<std::string>{"Claude 5h 42%"});
    // A single-window label has a dot of size 8, where the budget total and pinned windows in the
    // short format use 6.
    EXPECT_EQ(model.cells[0].dot, (StatusLabelDot{8, KitColor::accent}));

    prefs.setSpecificWindowLabel("weekly");  // no reported fraction
    EXPECT_EQ(StatusLabelModel::make(input(providers), prefs).kind, Kind::budgetTotal);
    prefs.setSpecificWindowLabel("5h session");
    // Hiding the window's provider makes the window unusable and the label shows the other
    // provider's $7. The second toggle below makes it visible again, which the most-recent-change
    // part needs.
    prefs.toggleProviderVisibility("claude-subscription");
    EXPECT_EQ(texts(StatusLabelModel::make(input(providers), prefs)), std::vector<std::string>{"$7"});
    prefs.toggleProviderVisibility("claude-subscription");

    prefs.setDisplayMode(MenuBarDisplayMode::mostRecentChange);
    // Nothing has been recorded yet, so this mode has no change to show and falls back. The
    // refreshes that follow supply one: 0.60 down to 0.42.
    EXPECT_EQ(StatusLabelModel::make(input(providers), prefs).kind, Kind::budgetTotal);
    recordChange(prefs, "claude-subscription", "5h session", 0.60, 0.42);
    model = StatusLabelModel::make(input(providers), prefs);
    EXPECT_EQ(model.kind, Kind::mostRecentChange);
    EXPECT_EQ(texts(model), std::vector<std::string>{"Claude 5h 42% \u2193"});
    // The short text keeps figure and arrow but drops the name and the space between them.
    EXPECT_EQ(model.cells[0].shortText, "42%\u2193");
}

TEST_F(StatusLabelTest, PinnedWindowCellsFollowTheFormat) {
    MenuBarPreferences prefs(suite());
    prefs.setPinnedWindows({{"claude-subscription", "5h session"}});
    const auto at42 = input({labelSubscription("claude-subscription", {{"5h session", 0.42}})});
    // The expected cell for one pinned window at 42%. An empty dot or symbol means the cell must
    // have none. No template is set here, so the template row shows the default, slug and percent.
    const struct {
        MenuBarFormat format;
        std::optional<StatusLabelDot> dot;
        std::optional<std::string> symbol;
        std::string text;
    } cases[] = {
        {MenuBarFormat::dotOnly, StatusLabelDot{8, KitColor::accent}, {}, ""},
        {MenuBarFormat::percentOnly, {}, {}, "42%"},
        {MenuBarFormat::shortLabel, StatusLabelDot{6, KitColor::accent}, {}, "Claude 5h 42%"},
        {MenuBarFormat::longLabel, StatusLabelDot{6, KitColor::accent}, {}, "Claude 5h session 42%"},
        {MenuBarFormat::symbol, {}, "sparkle", "42%"},
        {MenuBarFormat::customTemplate, StatusLabelDot{6, KitColor::accent}, {}, "claude-subscription 42%"},
    };
    for (const auto& c : cases) {
        // The input stays the same for all rows; the format lives in the preferences and is read
        // again by each make().
        prefs.setFormat(c.format);
        const auto model = StatusLabelModel::make(at42, prefs);
        ASSERT_EQ(model.kind, Kind::pinnedWindows);
        ASSERT_EQ(model.cells.size(), 1u);
        const auto& cell = model.cells[0];
        EXPECT_EQ(cell.dot, c.dot) << c.text;
        EXPECT_EQ(cell.symbol, c.symbol) << c.text;
        EXPECT_EQ(cell.text, c.text);
        // percentOnly is the one row with neither dot nor symbol, so its text has to carry the
        // tint.
        EXPECT_EQ(cell.textTinted, c.format == MenuBarFormat::percentOnly);
        EXPECT_FALSE(cell.hot);
        // The tooltip must be filled in every format; for dotOnly, whose text is empty, it is the
        // only place where the window is named.
        EXPECT_FALSE(cell.toolTipText.empty());
    }

    prefs.setFormat(MenuBarFormat::shortLabel);
    // 0.85 is above the 0.8 at which the traffic-light tint turns red, and the cell is marked hot
    // as well; at 0.42 it was neither.
    auto hot = StatusLabelModel::make(input({labelSubscription("claude-subscription", {{"5h session", 0.85}})}), prefs);
    EXPECT_EQ(hot.cells[0].tint, KitColor::systemRed);
    EXPECT_TRUE(hot.cells[0].hot);
    // A pinned window without data reads 0 % in the colour of 0.
    auto missing = StatusLabelModel::make(input({}), prefs);
    EXPECT_EQ(missing.cells[0].text, "Claude 5h 0%");
    EXPECT_EQ(missing.cells[0].tint, KitColor::accent);
}

// Every content the label can show takes the chosen format: with nothing
// pinned the month's spend too (it stayed "$134" whatever was chosen).
TEST_F(StatusLabelTest, TheBudgetTotalAndTheSingleFiguresFollowTheFormat) {
    MenuBarPreferences prefs(suite());
    const auto providers = std::vector<Provider>{labelSubscription("claude-subscription", {{"5h session", 0.42}}),
                                                 labelApi("openai-api", 134.25)};
    // What one cell must look like. Text and shortText are separate because they differ for
    // windows: "Claude 5h 42%" on the label but "42%" for the icon. The tooltip keeps the name
    // even where both texts are empty.
    struct Look {
        std::optional<StatusLabelDot> dot;
        std::optional<std::string> symbol;
        std::string text;       // the label's own text
        std::string shortText;  // what the tray icon draws
        std::string toolTip;
    };
    const auto accent = KitColor::accent;
    // One row per format, with the expected cell for the month's spend and for a single window
    // from the same providers. Without a budget the spend has no percentage, so percentOnly still
    // shows $134. In the template row the spend stays a plain amount, while the window uses slug
    // and percent.
    const struct {
        MenuBarFormat format;
        Look budget;
        Look specific;
    } cases[] = {
        {MenuBarFormat::dotOnly, {StatusLabelDot{8, accent}, {}, "", "", "$134"},
         {StatusLabelDot{8, accent}, {}, "", "", "Claude 5h 42%"}},
        {MenuBarFormat::percentOnly, {{}, {}, "$134", "$134", "$134"}, {{}, {}, "42%", "42%", "Claude 5h 42%"}},
        {MenuBarFormat::shortLabel, {StatusLabelDot{6, accent}, {}, "$134", "$134", "$134"},
         {StatusLabelDot{8, accent}, {}, "Claude 5h 42%", "42%", "Claude 5h 42%"}},
        {MenuBarFormat::longLabel, {StatusLabelDot{6, accent}, {}, "Spent this month $134", "$134", "Spent this month $134"},
         {StatusLabelDot{8, accent}, {}, "Claude 5h session 42%", "42%", "Claude 5h session 42%"}},
        {MenuBarFormat::symbol, {{}, "dollarsign.circle", "$134", "$134", "$134"},
         {{}, "sparkle", "42%", "42%", "Claude 5h 42%"}},
        {MenuBarFormat::customTemplate, {StatusLabelDot{6, accent}, {}, "$134", "$134", "$134"},
         {StatusLabelDot{8, accent}, {}, "claude-subscription 42%", "42%", "claude-subscription 42%"}},
    };
    const auto expectLook = [](const StatusLabelModel& model, const Look& look, const std::string& name) {
        // A failed ASSERT leaves just this lambda, which is enough to keep cells[0] from being
        // read in an empty list; the loop then goes on with the next format. The name tells which
        // format and content failed.
        ASSERT_EQ(model.cells.size(), 1u) << name;
        const auto& cell = model.cells[0];
        EXPECT_EQ(cell.dot, look.dot) << name;
        EXPECT_EQ(cell.symbol, look.symbol) << name;
        EXPECT_EQ(cell.text, look.text) << name;
        EXPECT_EQ(cell.shortText, look.shortText) << name;
        EXPECT_EQ(cell.toolTipText, look.toolTip) << name;
    };
    for (const auto& c : cases) {
        const std::string name = menubar_format::rawValue(c.format);
        prefs.setFormat(c.format);
        // Set on every pass, because the previous pass left the mode on specificWindow.
        prefs.setDisplayMode(MenuBarDisplayMode::budgetTotal);
        auto model = StatusLabelModel::make(input(providers), prefs);
        ASSERT_EQ(model.kind, Kind::budgetTotal);
        expectLook(model, c.budget, "budget " + name);
        prefs.setDisplayMode(MenuBarDisplayMode::specificWindow);
        prefs.setSpecificWindowLabel("5h session");
        model = StatusLabelModel::make(input(providers), prefs);
        ASSERT_EQ(model.kind, Kind::specificWindow);
        expectLook(model, c.specific, "specific " + name);
    }

    // Percent only with a budget: the budget's share in the colour of the share.
    prefs.setFormat(MenuBarFormat::percentOnly);
    prefs.setDisplayMode(MenuBarDisplayMode::budgetTotal);
    // 134.25 of 160 is 0.839, shown as 84%. That is past 0.8, hence red, and the text itself is
    // tinted since this format has no dot.
    auto model = StatusLabelModel::make(withBudget(providers, 160), prefs);
    EXPECT_EQ(model.cells[0].text, "84%");
    EXPECT_EQ(model.cells[0].tint, KitColor::systemRed);
    EXPECT_TRUE(model.cells[0].textTinted);
    // A failing provider keeps the dot-only label's dot in the attention colour.
    Provider failing = labelApi("anthropic-api", 0);
    failing.apiSpendError = "HTTP 401";
    prefs.setFormat(MenuBarFormat::dotOnly);
    // The dot keeps size 8 from the dot-only format and changes its colour alone; in the default
    // format the same error also changes the size.
    model = StatusLabelModel::make(input({providers[1], failing}), prefs);
    EXPECT_EQ(model.cells[0].dot, (StatusLabelDot{8, KitColor::accentSecondary}));
}

TEST(MenuBarLabelNames, ProviderNamesAndSymbols) {
    using namespace MenuBarLabel;
    // The subscription by its display name, its Codex windows too; the API account is another name.
    EXPECT_EQ(labelProviderName("chatgpt-subscription", "Codex weekly"), "OpenAI");
    // Without a window label the name still depends on the slug. A slug with no known name, like
    // mistral, comes back unchanged.
    EXPECT_EQ(labelProviderName("openai-api", std::nullopt), "OpenAI API");
    EXPECT_EQ(labelProviderName("chatgpt-subscription", "weekly"), "OpenAI");
    EXPECT_EQ(labelProviderName("mistral", "weekly"), "mistral");
    EXPECT_EQ(labelProviderName("claude-subscription", std::nullopt), "Claude");
    // Symbols are looked up by a key such as "anthropic", not by the slugs used for names above.
    // An unknown key gets the dotted circle.
    EXPECT_EQ(symbolName("anthropic"), "sparkle");
    EXPECT_EQ(symbolName("openai"), "atom");
    EXPECT_EQ(symbolName("gemini"), "diamond");
    EXPECT_EQ(symbolName("mistral"), "circle.dotted");
    // Days are rounded up: 86401 s is one day and one second and counts as 2. A reset in the past
    // gives 0, not a negative number, and an unknown reset stays unknown.
    EXPECT_EQ(daysUntilReset(kLabelNow + 86401s, kLabelNow), 2);
    EXPECT_EQ(daysUntilReset(kLabelNow - 1s, kLabelNow), 0);
    EXPECT_EQ(daysUntilReset(std::nullopt, kLabelNow), std::nullopt);
}

// Claude's weekly window beside its Sonnet weekly one, OpenAI's five hours
// beside Codex Spark's: in every content and format that shortens a window's
// name, the cell and its tooltip name each apart with its own figure; the
// template's window is the window's own name. With no two windows alike the
// label reads as it always did.
TEST_F(StatusLabelTest, WindowsThatShortenAlikeReadApartInEveryFormat) {
    auto claude = labelSubscription("claude-subscription", {{"Current session (5h)", 0.3},
                                                            {"Weekly \u00b7 All models", 0.12},
                                                            {"Weekly \u00b7 Sonnet only", 0.04}});
    auto openai = labelSubscription("chatgpt-subscription", {{"Current session (5h)", 0.45}, {"Codex Spark (5h)", 0.03}});
    // The labels must match those in the constructor calls exactly. If windowStates is a map,
    // operator[] adds an empty window for a misspelt label instead of failing.
    claude.windowStates["Current session (5h)"].windowKey = "five_hour";
    claude.windowStates["Weekly \u00b7 All models"].windowKey = "seven_day";
    claude.windowStates["Weekly \u00b7 Sonnet only"].windowKey = "seven_day_sonnet";
    openai.windowStates["Current session (5h)"].windowKey = "primary";
    openai.windowStates["Codex Spark (5h)"].windowKey = "codex_other";
    const auto in = input({claude, openai});
    // Spark is pinned without OpenAI's ordinary five-hour window, yet must still be told apart
    // from it. So likeness is judged over all of a provider's windows, not just the pinned ones.
    const std::vector<PinnedWindow> pins = {{"claude-subscription", "Weekly \u00b7 All models"},
                                            {"claude-subscription", "Weekly \u00b7 Sonnet only"},
                                            {"chatgpt-subscription", "Codex Spark (5h)"}};
    // The ordinary window keeps its plain short name, "Claude wk", and the special one gets the
    // extra word. These three strings serve as texts or tooltips in the checks that follow.
    const std::vector<std::string> named = {"Claude wk 12%", "Claude Sonnet wk 4%", "OpenAI Spark 5h 3%"};
    auto tooltips = [](const StatusLabelModel& model) {
        std::vector<std::string> out;
        for (const auto& cell : model.cells) out.push_back(cell.toolTipText);
        return out;
    };

    MenuBarPreferences prefs(suite());
    prefs.setPinnedWindows(pins);
    auto model = StatusLabelModel::make(in, prefs);
    EXPECT_EQ(texts(model), named);
    // line() joins the cell texts in order with two spaces between them.
    EXPECT_EQ(model.line(), "Claude wk 12%  Claude Sonnet wk 4%  OpenAI Spark 5h 3%");
    // These formats show no window name in the cell, so the tooltip is where the windows must read
    // apart.
    for (auto format : {MenuBarFormat::percentOnly, MenuBarFormat::symbol, MenuBarFormat::dotOnly}) {
        prefs.setFormat(format);
        EXPECT_EQ(tooltips(StatusLabelModel::make(in, prefs)), named) << int(format);
    }
    prefs.setFormat(MenuBarFormat::shortLabel);
    prefs.setCompactDotsEnabled(true);
    EXPECT_EQ(tooltips(StatusLabelModel::make(in, prefs)), named);
    prefs.setCompactDotsEnabled(false);
    prefs.setCyclingEnabled(true);
    std::vector<std::string> cycled;
    // The index advances after each model is built, so the three passes show the pins in their
    // order. With no chips set, one pass per pin covers the whole cycle.
    for (std::size_t i = 0; i < pins.size(); ++i, prefs.advanceCyclingIndex())
        cycled.push_back(StatusLabelModel::make(in, prefs).cells.at(0).text);
    EXPECT_EQ(cycled, named);
    // Cycling shows one cell at a time, so it has to be off again before the template is checked
    // on all three pins together.
    prefs.setCyclingEnabled(false);
    prefs.setFormat(MenuBarFormat::customTemplate);
    prefs.setCustomTemplate("${window} ${pct}");
    EXPECT_EQ(texts(StatusLabelModel::make(in, prefs)),
              (std::vector<std::string>{"Weekly \u00b7 All models 12%", "Weekly \u00b7 Sonnet only 4%",
                                        "Codex Spark (5h) 3%"}));
    prefs.setFormat(MenuBarFormat::shortLabel);

    // One figure: the window shown, the window that changed most.
    prefs.setPinnedWindows({});
    prefs.setDisplayMode(MenuBarDisplayMode::specificWindow);
    // The provider must be named too, because both have a "Current session (5h)" window. Claude's
    // stands at 30%, so the 45% expected below proves that OpenAI's was taken.
    prefs.setSpecificProviderSlug("chatgpt-subscription");
    prefs.setSpecificWindowLabel("Codex Spark (5h)");
    EXPECT_EQ(texts(StatusLabelModel::make(in, prefs)), (std::vector<std::string>{"OpenAI Spark 5h 3%"}));
    prefs.setSpecificWindowLabel("Current session (5h)");
    EXPECT_EQ(texts(StatusLabelModel::make(in, prefs)), (std::vector<std::string>{"OpenAI 5h 45%"}));
    prefs.setDisplayMode(MenuBarDisplayMode::mostRecentChange);
    // The first refresh sets the starting point and the second moves Sonnet alone, from 4% to 9%.
    // That makes it the latest change, with an up arrow.
    prefs.recordRefresh({claude}, kLabelNow - 1h);
    auto sonnetUp = claude;
    sonnetUp.windowStates["Weekly \u00b7 Sonnet only"].directPercent = 0.09;
    prefs.recordRefresh({sonnetUp}, kLabelNow);
    EXPECT_EQ(texts(StatusLabelModel::make(input({sonnetUp, openai}), prefs)),
              (std::vector<std::string>{"Claude Sonnet wk 9% \u2191"}));

    // Nothing alike: today's label.
    prefs.setDisplayMode(MenuBarDisplayMode::budgetTotal);
    prefs.setPinnedWindows({{"claude-subscription", "Current session (5h)"},
                            {"claude-subscription", "Weekly \u00b7 All models"}});
    // Works on a copy so that claude keeps both weekly windows. With Sonnet gone, nothing else
    // shortens to "Claude wk" and the pins show under their plain names, even in budgetTotal mode.
    auto alone = claude;
    alone.windowStates.erase("Weekly \u00b7 Sonnet only");
    EXPECT_EQ(StatusLabelModel::make(input({alone}), prefs).line(), "Claude 5h 30%  Claude wk 12%");
}

TEST_F(StatusLabelTest, CompactDotsShowAtMostFiveAndGiveWayToChips) {
    MenuBarPreferences prefs(suite());
    prefs.setCompactDotsEnabled(true);
    // Compact dots are on but nothing is pinned, so there are no dots to draw and the chip decides
    // the content.
    prefs.setSystemChips({Chip::daysLeftInMonth});
    auto model = StatusLabelModel::make(input({}), prefs);
    EXPECT_EQ(model.kind, Kind::systemChips);

    std::vector<PinnedWindow> six;
    // One pin more than the label shows. Just p0 gets a provider below; the other pins have no
    // data and still take a place, which is how five cells come out of six pins.
    for (int i = 0; i < 6; ++i) six.push_back({"p" + std::to_string(i), "w"});
    prefs.setPinnedWindows(six);
    model = StatusLabelModel::make(input({labelSubscription("p0", {{"w", 0.9}})}), prefs);
    // With pins present the dots win over the chip that is still set. 0.9 gives p0 a red dot, its
    // text is empty, and name and figure are left to the tooltip.
    EXPECT_EQ(model.kind, Kind::compactDots);
    ASSERT_EQ(model.cells.size(), 5u);
    EXPECT_EQ(model.cells[0].dot, (StatusLabelDot{8, KitColor::systemRed}));
    EXPECT_EQ(model.cells[0].text, "");
    EXPECT_EQ(model.cells[0].toolTipText, "p0 w 90%");
}

TEST_F(StatusLabelTest, CyclingShowsWindowsThenChips) {
    MenuBarPreferences prefs(suite());
    // Five pins of which three are hidden: the cycle counts eight, the label five.
    prefs.setPinnedWindows({{"a", "w"}, {"h1", "w"}, {"b", "w"}, {"h2", "w"}, {"h3", "w"}});
    prefs.setHiddenProviderSlugs({"h1", "h2", "h3"});
    // Two visible pins and three chips make five things to show, while all five pins and three
    // chips make a cycle of eight.
    prefs.setSystemChips({Chip::daysLeftInMonth, Chip::mostRecentChange, Chip::budgetTotalDollar});
    const auto in = input({});

    prefs.setCyclingEnabled(false);
    // Without cycling the two visible pins fill the label and the chips do not appear, although
    // three are set.
    EXPECT_EQ(StatusLabelModel::make(in, prefs).kind, Kind::pinnedWindows);
    EXPECT_EQ(StatusLabelModel::make(in, prefs).cells.size(), 2u);

    prefs.setCyclingEnabled(true);
    std::vector<std::string> shown;
    for (int step = 0; step < 8; ++step) {
        const auto model = StatusLabelModel::make(in, prefs);
        EXPECT_EQ(model.kind, Kind::cyclingItem);
        // The stored index runs from 0 to 7 and the position is that index modulo five: 0 1 2 3 4
        // 0 1 2. The eighth advance then wraps the index to 0, so the next item is the first again
        // and two chips are skipped once per cycle.
        EXPECT_EQ(model.cyclingPosition, static_cast<std::size_t>(step % 5));
        shown.push_back(model.cells.at(0).toolTipText);
        prefs.advanceCyclingIndex();
    }
    EXPECT_EQ(prefs.cyclingIndex(), 0);
    // The input has no providers, so the pins read 0%, the change chip shows a dash and the total
    // is $0. Missing data does not remove an item from the cycle.
    EXPECT_EQ(shown, (std::vector<std::string>{"a w 0%", "b w 0%", "last day", "\u0394 \u2014", "$0", "a w 0%",
                                               "b w 0%", "last day"}));
}

// The days-left chip over the calendar table, in the zone that decides the
// day: never "0d left" on the last day, most of which is still to come.
TEST_F(StatusLabelTest, TheDaysLeftChipOnEveryDayOfTheCalendarTable) {
    MenuBarPreferences prefs(suite());
    prefs.setSystemChips({Chip::daysLeftInMonth});
    for (const auto& day : testing::calendarDays()) {
        auto in = input({});
        in.now = day.instant();
        // The zone must come from the table row along with the instant, since the same instant can
        // fall on different dates, even in different months, in two zones.
        in.timeZone = QTimeZone(day.zone);
        EXPECT_EQ(StatusLabelModel::make(in, prefs).cells.at(0).text,
                  day.daysLeft == 0 ? std::string("last day") : std::to_string(day.daysLeft) + "d left")
            << day.name;
    }
}

TEST_F(StatusLabelTest, ChipsInTheDisplayCurrency) {
    MenuBarPreferences prefs(suite());
    prefs.setSystemChips({Chip::budgetRemainingDollar, Chip::apiSpendTotalDollar, Chip::subscriptionsTotalDollar,
                          Chip::budgetTotalPercent, Chip::daysLeftInMonth, Chip::mostRecentChange});
    ProviderInit sub;
    sub.kind = ProviderKind::subscription;
    sub.slug = "claude-subscription";
    // The amount is in the currency named by priceCurrency, whatever the field's own name says: 27
    // here means 27 euros, and it comes out as €27 without conversion.
    sub.monthlyPriceUSD = 27;
    sub.priceCurrency = "EUR";
    sub.monthlyPriceSource = MonthlyPriceSource::userConfirmed;
    auto in = withBudget({Provider(sub), labelApi("openai-api", 25)}, 100);  // 25 USD = 23 EUR
    in.displayCurrency = "EUR";
    auto model = StatusLabelModel::make(in, prefs);
    // The amounts are in euros, so they carry the euro's sign.
    EXPECT_EQ(texts(model),
              (std::vector<std::string>{"€42 left", "API €23", "Subs €27", "54%", "last day", "\u0394 \u2014"}));
    // The API chip's fraction is its part of the whole budget, 23 / 92 = 0.25, not its part of the
    // spend.
    EXPECT_NEAR(model.cells[1].fraction, 0.25, 1e-9);
    EXPECT_EQ(model.cells[0].shortText, "€42");

    // February 2026 has 28 days and the current day is not counted, so the 16th leaves 12.
    in.now = *parseIsoDate("2026-02-16T08:00:00Z");
    EXPECT_EQ(StatusLabelModel::make(in, prefs).cells[4].text, "12d left");
    // This provider is not among those in the input; the chip takes its figure from the change
    // kept in the preferences. It leaves out the window's name.
    recordChange(prefs, "chatgpt-subscription", "Codex weekly", 0.2, 0.35);
    EXPECT_EQ(StatusLabelModel::make(in, prefs).cells[5].text, "OpenAI 35% \u2191");

    // The amount of 100 is still set, but unmonitored it gives neither a remainder nor a
    // percentage. Both chips show the total spent instead, 23 + 27 = €50, and the fraction is 0.
    in.budgetMonitoringEnabled = false;
    model = StatusLabelModel::make(in, prefs);
    EXPECT_EQ(model.cells[0].text, "€50");
    EXPECT_EQ(model.cells[0].fraction, 0);
    EXPECT_EQ(model.cells[3].text, "€50");
}

TEST_F(StatusLabelTest, TintsFollowThemeAndTheThresholdsOfTheMoment) {
    using MenuBarLabel::menuBarTint;
    MenuBarPreferences prefs(suite());
    const double nan = std::numeric_limits<double>::quiet_NaN();
    EXPECT_EQ(menuBarTint(MenuBarColorTheme::monochrome, 0.99, prefs), KitColor::secondary);
    EXPECT_EQ(menuBarTint(MenuBarColorTheme::accent, 0.99, prefs), KitColor::accent);
    // The limits belong to the higher band: 0.5 is already the secondary accent and 0.8 already
    // red. Order comparisons with NaN are false, so the result depends on which comparison comes
    // first; an undefined fraction must end up red, not in the calm accent colour.
    const std::pair<double, KitColor> traffic[] = {{0.49, KitColor::accent},
                                                   {0.5, KitColor::accentSecondary},
                                                   {0.79, KitColor::accentSecondary},
                                                   {0.8, KitColor::systemRed},
                                                   {nan, KitColor::systemRed}};
    for (const auto& [f, color] : traffic) EXPECT_EQ(menuBarTint(MenuBarColorTheme::trafficLight, f, prefs), color) << f;
    // The same 0.49 that was accent a moment ago changes band, so the limits must be read from the
    // preferences at each call and not kept from an earlier one.
    prefs.setColoringGreenUntil(0.3);
    EXPECT_EQ(menuBarTint(MenuBarColorTheme::trafficLight, 0.49, prefs), KitColor::accentSecondary);
}

TEST_F(StatusLabelTest, WindowSelectionMapsCapacityRowsBackToProviders) {
    MenuBarPreferences prefs(suite());
    prefs.setPinnedWindows({{"gemini", "w"}});  // ignored once a selection exists
    auto in = input({
        labelSubscription("claude-subscription", {{"5h session", 0.9}}),
        labelSubscription("claude-max", {{"weekly", 0.8}}),  // the same provider key as above
        labelSubscription("chatgpt-subscription", {{"a", 0.1}, {"b", 0.5}, {"c", 0.3}, {"d", 0.7}}),
    });
    // No window selection is set yet, so the pins are returned as they are, even for a provider
    // absent from the input.
    EXPECT_EQ(MenuBarLabel::labelWindows(in, prefs), prefs.visiblePinnedWindows());

    // The user's order first, then the other windows by id; at most three.
    in.windowSelection = WindowDisplaySelection(
        {"chatgpt-subscription:local:d", "claude-subscription:local:5h session", "chatgpt-subscription:local:b"}, {},
        {}, {});
    // Window d comes before b as the user ordered them, a follows by id, and c is cut by the limit
    // of three. The selected Claude window is left out while two visible providers share its key,
    // since the row cannot be assigned to one of them, and it uses up none of the three places.
    EXPECT_EQ(MenuBarLabel::labelWindows(in, prefs),
              (std::vector<PinnedWindow>{{"chatgpt-subscription", "d"}, {"chatgpt-subscription", "b"},
                                         {"chatgpt-subscription", "a"}}));
    // Hiding one of the two sharing the key makes the other one's rows count.
    prefs.setHiddenProviderSlugs({"claude-max", "chatgpt-subscription"});
    EXPECT_EQ(MenuBarLabel::labelWindows(in, prefs),
              (std::vector<PinnedWindow>{{"claude-subscription", "5h session"}}));

    // The catalogue keeps hidden providers, never disabled ones.
    in.providers[2].enabled = false;
    EXPECT_EQ(MenuBarLabel::labelWindowCatalog(in.providers, kLabelNow).size(), 2u);
}

TEST_F(StatusLabelTest, CustomTemplateUsesTheStateAndALimitOfHundred) {
    MenuBarPreferences prefs(suite());
    prefs.setCustomTemplate("${pct} ${current}/${limit} ${remaining} ${days_left}");
    Provider provider = labelSubscription("claude-subscription", {{"5h session", std::nullopt}});
    // A reference into the provider's own map, so later edits show in both the state and the
    // provider passed below. at() throws on a wrong label instead of adding a window.
    auto& state = provider.windowStates.at("5h session");
    // 36 hours is a day and a half and rounds up to 2 for days_left.
    state.resetAt = kLabelNow + 36h;
    // With no reported fraction the count of 30 is used. No limit is set, so 100 stands in for it:
    // 30%, 30/100 and 70 remaining.
    EXPECT_EQ(MenuBarLabel::customTemplateText(provider.slug, "5h session", state, provider, prefs, kLabelNow),
              "30% 30/100 70 2");
    // A reported fraction takes precedence over the count: current is still 30 in the state, yet
    // the text says 25/100 with 75 remaining.
    state.directPercent = 0.25;
    EXPECT_EQ(MenuBarLabel::customTemplateText(provider.slug, "5h session", state, provider, prefs, kLabelNow),
              "25% 25/100 75 2");
}

}  // namespace
}  // namespace corvane
