// What the popover says: visible providers and the attention rule, the
// filter chips, the burn-rate line, the usage form, the budget summary, the
// provider rows, the bento tiles, the gauge's risk windows and the rail.
#include "shared/naming/ProviderMetricDescriptor.h"
#include "shared/menubar/tests/menubar_test_support.h"

#include "shared/history/HourlyUsageStore.h"
#include "shared/menubar/PopoverModel.h"
#include "testing/english_locale.h"

namespace corvane {
namespace {

using testing::MenuBarTest;
using namespace std::chrono_literals;
namespace P = MenuBarPopover;

// The fixed clock of these tests. Readings, resets and samples are set as offsets from it and it
// is passed in as the current time, so paces and ages come out the same on any day. The
// dereference relies on the literal parsing.
const Date kPopoverNow = *parseIsoDate("2026-03-10T12:00:00Z");

// One usage window as the tests write it. It is filled by position, as in {"5h", 0.4, kPopoverNow
// + 2h, 18000}, so the order of the fields matters. A fraction of nullopt is a window that exists
// but has no figure, which is different from a figure of 0.
struct Window {
    std::string label;
    std::optional<double> fraction;
    std::optional<Date> resetAt = std::nullopt;
    std::optional<std::int64_t> seconds = std::nullopt;
};

// Builds a subscription from a few windows. The states are keyed by label, so two windows with the
// same label would leave only the later one. Without a name the slug stands in as the display
// name.
Provider popoverSubscription(const std::string& slug, std::vector<Window> windows, std::string name = {}) {
    ProviderInit init;
    init.kind = ProviderKind::subscription;
    init.slug = slug;
    init.displayName = name.empty() ? slug : name;
    init.monthlyPriceUSD = 20;
    // A confirmed price keeps the "(price not set)" and "(estimated price)" texts out of the way.
    // Tests about those texts overwrite this field on the built provider.
    init.monthlyPriceSource = MonthlyPriceSource::userConfirmed;
    for (const auto& w : windows) {
        UsageState state;
        state.directPercent = w.fraction;
        state.resetAt = w.resetAt;
        state.limitWindowSeconds = w.seconds;
        // Five minutes is below the fifteen-minute floor for staleness, so a reading is current
        // unless a test sets another age.
        state.lastReadAt = kPopoverNow - 5min;
        init.windowStates[w.label] = state;
    }
    return Provider(init);
}

// Builds an API account without a vault key, which is why its key state reads "no key" until a
// test sets one. A spend of nullopt means no amount is known, and that alone keeps the account out
// of the visible providers; a spend of 0 would be a known amount.
Provider popoverApi(const std::string& slug, std::optional<double> spendUSD, std::string name = {}) {
    ProviderInit init;
    init.kind = ProviderKind::api;
    init.slug = slug;
    init.displayName = name.empty() ? slug : name;
    init.apiSpendMTD = spendUSD;
    init.apiSpendFetchedAt = kPopoverNow - 5min;
    return Provider(init);
}

class PopoverModelTest : public MenuBarTest {
protected:
    // Wraps the providers in an input with nothing but the "All" chip selected and no window
    // selection made. Tests change the returned copy, so one test's settings do not reach another.
    PopoverInput input(std::vector<Provider> providers, double budgetUSD = 0) {
        PopoverInput in;
        in.store.providers = std::move(providers);
        in.store.now = kPopoverNow;
        in.store.monthlyBudgetUSD = budgetUSD;
        // The default budget of 0 also switches monitoring off, so a test that passes no budget
        // gets the texts without one. Passing 100 sets the amount and the switch together.
        in.store.budgetMonitoringEnabled = budgetUSD > 0;
        // UTC keeps the edges of days and months independent of the zone of the machine that runs
        // the tests.
        in.store.timeZone = QTimeZone::utc();
        return in;
    }
    // Starts empty for each test, since the fixture is built anew every time. A test that needs a
    // rate from samples has to record them first.
    HourlyUsageStore history{std::nullopt, 100};
};

// Five providers go in and four drop out, each for its own reason: a hidden slug, being disabled,
// an API account without an amount, and a subscription without windows. The hidden one has a
// window at 40%, so only its slug can be what removes it.
TEST_F(PopoverModelTest, HiddenProvidersAreShownNowhereButTheirErrorsCount) {
    MenuBarPreferences prefs(suite());
    auto hidden = popoverSubscription("claude-subscription", {{"5h", 0.4}});
    hidden.claudeAiUsageError = "expired";
    auto disabled = popoverApi("openai", 5);
    disabled.enabled = false;
    disabled.apiSpendError = "no key";
    prefs.setHiddenProviderSlugs({"claude-subscription"});
    const std::vector<Provider> all{hidden, disabled, popoverApi("anthropic", std::nullopt),
                                    popoverSubscription("gemini", {}), popoverApi("openrouter", 3)};
    const auto visible = P::visibleProviders(all, prefs);
    ASSERT_EQ(visible.size(), 1u);
    EXPECT_EQ(visible[0].slug, "openrouter");
    // Attention is judged on the full list, not on the visible one. The hidden subscription's
    // error is what raises it here, because the disabled provider's error does not count, as the
    // check on that provider alone shows.
    EXPECT_TRUE(MenuBarLabel::needsAttention(all));
    EXPECT_EQ(P::attentionText(true), "Some providers need attention");
    EXPECT_FALSE(MenuBarLabel::needsAttention({disabled}));
    EXPECT_EQ(P::coreVersionText("1.2.3"), "core 1.2.3");

    // A wallet without windows makes no subscription visible, so no rail tile.
    auto wallet = popoverSubscription("chatgpt-subscription", {});
    wallet.quotaWallet = QuotaWalletState{};
    EXPECT_TRUE(P::quotaRailProviders(P::visibleProviders({wallet}, prefs)).empty());
}

// Follows a chip's fraction from the spend or the window to its bar, its tint and its spoken text.
// With no providers at all there is still the "All" chip, selected and at 0.
TEST_F(PopoverModelTest, FilterChipsCarryShortNamesFractionsAndFixedBands) {
    MenuBarPreferences prefs(suite());
    auto chips = P::filterChips(input({}), prefs);
    ASSERT_EQ(chips.size(), 1u);
    EXPECT_EQ(chips[0].title, "All");
    EXPECT_TRUE(chips[0].selected);
    EXPECT_EQ(chips[0].fraction, 0);

    // The three cases differ on purpose: an API account at 150 of a budget of 100, a subscription
    // at 30%, and one whose only window has no figure. The last still gets a chip, because a
    // window without a figure is enough to be visible.
    auto in = input({popoverApi("openai-api", 150, "OpenAI API"),
                     popoverSubscription("chatgpt-subscription", {{"weekly", 0.3}}, "OpenAI"),
                     popoverSubscription("mistral-pro", {{"daily", std::nullopt}}, "Mistral Le Chat Pro")},
                    100);
    in.selection = MenuBarProviderSelection::provider("chatgpt-subscription");
    chips = P::filterChips(in, prefs);
    ASSERT_EQ(chips.size(), 4u);
    EXPECT_FALSE(chips[0].selected);
    EXPECT_EQ(chips[0].fraction, 1);  // the largest chip, whichever is selected
    EXPECT_EQ((std::vector<std::string>{chips[1].title, chips[2].title, chips[3].title}),
              (std::vector<std::string>{"OpenAI API", "OpenAI", "Mistral Le Chat Pro"}));  // whole, as named
    // 150 of 100 would be 1.5; the fraction stops at 1, and so do the text "100% of budget" and
    // the "All" chip, which takes the largest of 1, 0.3 and 0.
    EXPECT_EQ(chips[1].fraction, 1);
    EXPECT_EQ(chips[1].tint, KitColor::systemRed);
    EXPECT_TRUE(chips[2].selected);
    EXPECT_EQ(chips[3].symbol, "circle.dotted");
    EXPECT_EQ(chips[3].fraction, 0);
    // Each bar in words, for a screen reader.
    EXPECT_EQ((std::vector<std::string>{chips[0].usageText, chips[1].usageText, chips[2].usageText, chips[3].usageText}),
              (std::vector<std::string>{"Highest 100%", "100% of budget", "30% used", "0% used"}));
    // Only the switch goes off; the budget amount stays at 100. The API chip then has an empty
    // text rather than "0% used", since a share of no budget is not a share of zero.
    in.store.budgetMonitoringEnabled = false;
    EXPECT_EQ(P::filterChips(in, prefs)[1].fraction, 0);
    EXPECT_EQ(P::filterChips(in, prefs)[1].usageText, "");  // no budget, no figure

    // Each band includes its lower edge: 0.5 is already a warning and 0.8 already red, while 0.49
    // and 0.79 still belong to the band below.
    for (const auto& [f, tint] : std::vector<std::pair<double, KitColor>>{
             {0.49, KitColor::accent}, {0.5, KitColor::warning}, {0.79, KitColor::warning}, {0.8, KitColor::systemRed}})
        EXPECT_EQ(P::usageTint(f), tint) << f;
}

TEST_F(PopoverModelTest, BurnRateLineTriesTheFirstLabelWindowOnly) {
    MenuBarPreferences prefs(suite());
    auto in = input({popoverSubscription("claude-subscription", {{"5h session", std::nullopt}, {"weekly", 0.4}})});
    EXPECT_FALSE(P::burnRateLine(in, prefs, history));
    // The first pin has no figure and the second has 40%. A line here would mean that the lookup
    // had moved on to the weekly window.
    prefs.setPinnedWindows({{"claude-subscription", "5h session"}, {"claude-subscription", "weekly"}});
    EXPECT_FALSE(P::burnRateLine(in, prefs, history));  // the second is never tried
    prefs.setPinnedWindows({{"claude-subscription", "weekly"}});
    // Disabling the provider takes it out of the visible ones, yet its pinned window still yields
    // a line. Filtering by visibility before the lookup would lose it.
    in.store.providers[0].enabled = false;  // the lookup runs over every provider
    const auto line = P::burnRateLine(in, prefs, history);
    ASSERT_TRUE(line);
    EXPECT_EQ(line->title, "Claude wk");
    // This window has no reset, no length and no recorded samples, so the test asks only that
    // there is some text and leaves the wording open.
    EXPECT_FALSE(line->text.empty());
}

// Under a provider's chip the line is that provider's first label window,
// pinned or chosen for the surfaces; an API account's chip, with no window,
// has no line rather than another provider's.
TEST_F(PopoverModelTest, BurnRateLineFollowsTheChosenChip) {
    MenuBarPreferences prefs(suite());
    auto in = input({popoverSubscription("claude-subscription", {{"5h", 0.4, kPopoverNow + 2h, 18000}}),
                     popoverSubscription("chatgpt-subscription", {{"weekly", 0.3, kPopoverNow + 50h, 604800}}, "Codex"),
                     popoverApi("openai-api", 12, "OpenAI API")});
    prefs.setPinnedWindows({{"claude-subscription", "5h"}, {"chatgpt-subscription", "weekly"}});
    // The lambda holds the input and the preferences by reference, so each call sees the pins or
    // the window selection that the loop has set by then. "(none)" stands for no line at all,
    // which keeps that case apart from a line with an empty title.
    auto title = [&](MenuBarProviderSelection chip) {
        in.selection = std::move(chip);
        const auto line = P::burnRateLine(in, prefs, history);
        return line ? line->title : std::string("(none)");
    };
    // The order of the passes matters. The second pass sets the window selection and clears the
    // pins, and nothing puts them back, so the pinned case has to run first.
    for (bool surfaceSelection : {false, true}) {
        SCOPED_TRACE(surfaceSelection ? "windows chosen for the surfaces" : "pinned windows");
        if (surfaceSelection) {
            std::vector<std::string> ids;
            // The ids are taken from the catalogue instead of being written out, so the test does
            // not depend on how they are formed. Two are expected for three providers, because the
            // API account has no window to list.
            for (const auto& entry : MenuBarLabel::labelWindowCatalog(in.store.providers, kPopoverNow))
                ids.push_back(entry.id);
            ASSERT_EQ(ids.size(), 2u);
            in.store.windowSelection = WindowDisplaySelection(ids, {}, {}, {});
            // With the pins gone, the titles in this pass can only come from the windows chosen
            // for the surfaces.
            prefs.setPinnedWindows({});
        }
        EXPECT_EQ(title(MenuBarProviderSelection::all()), "Claude 5h");
        EXPECT_EQ(title(MenuBarProviderSelection::provider("claude-subscription")), "Claude 5h");
        EXPECT_EQ(title(MenuBarProviderSelection::provider("chatgpt-subscription")), "Codex wk");
        EXPECT_EQ(title(MenuBarProviderSelection::provider("openai-api")), "(none)");
    }
}

// OpenAI's five hours and week beside Codex Spark's five hours and week (the
// two share Spark's key): whichever window the label shows first,
// the line names it apart from the others and gives its own rate, from its
// own samples. A window with nothing to reckon a rate by says so under its
// own name, not under the name of the window whose rate the History shows.
TEST_F(PopoverModelTest, BurnRateLineNamesItsOwnWindowWithItsOwnRate) {
    // Each rate is the rise over the half hour between two readings, doubled: 0.5 to 0.625 is 12.5
    // points, so 25%/h, and 0.125 to 0.1875 is 6.25 points, so 12.5, shown as 13%/h. The fractions
    // are exact in binary, so no rounding error creeps in before the text is made. The four rates
    // differ, so a line that took another window's samples would show it.
    MenuBarPreferences prefs(suite());
    const Date readAt = kPopoverNow - 5min;  // as the subscriptions here are read
    const struct {
        const char* label;
        const char* key;
        std::int64_t seconds;
        double before, now;
        const char* title;
        const char* rate;
    } windows[] = {{"Current session (5h)", "primary", 18000, 0.5, 0.625, "OpenAI 5h", "25%/h"},
                   {"Codex Spark (5h)", "codex_other", 18000, 0.0625, 0.0703125, "OpenAI Spark 5h", "1.6%/h"},
                   {"Codex Spark weekly", "codex_other", 604800, 0.25, 0.5, "OpenAI Spark wk", "50%/h"},
                   {"Weekly \u00b7 All models", "secondary", 604800, 0.125, 0.1875, "OpenAI wk", "13%/h"}};
    std::vector<Window> states;
    std::vector<SpendSnapshot::SnapshotWindow> earlier;
    for (const auto& w : windows) {
        // The current figure goes only into the provider's state and the earlier one only into the
        // snapshot. Both ends are needed for the rate, so it also shows that the two are matched
        // to the same window.
        states.push_back({w.label, w.now, kPopoverNow + 2h, w.seconds});
        earlier.push_back(SpendSnapshot::SnapshotWindow(
            {.label = w.label, .percent = w.before, .windowKey = w.key, .limitWindowSeconds = w.seconds}));
    }
    auto openai = popoverSubscription("chatgpt-subscription", states, "OpenAI");
    // The helper knows no keys, so they are added here. Both Spark windows carry "codex_other";
    // the key alone cannot tell them apart, and their samples have to be matched by length or
    // label as well.
    for (const auto& w : windows) openai.windowStates[w.label].windowKey = w.key;
    // The sample is dated from the time of the reading, not from the current time. Dated from now,
    // the gap would be 25 minutes instead of 30 and the expected rates would be wrong.
    history.record(SpendSnapshot({.writtenAt = readAt - 30min,
                                  .providers = {SpendSnapshot::SnapshotProvider({.slug = "chatgpt-subscription",
                                                                                 .displayName = "OpenAI",
                                                                                 .kind = "subscription",
                                                                                 .windows = earlier})}}),
                   readAt - 30min);
    auto in = input({popoverSubscription("claude-subscription", {{"Current session (5h)", 0.2, kPopoverNow + 2h, 18000}},
                                         "Claude"),
                     openai});
    // Claude's window is pinned first in every round below. With this chip selected it has to be
    // passed over in favour of the OpenAI window pinned second.
    in.selection = MenuBarProviderSelection::provider("chatgpt-subscription");
    for (const auto& w : windows) {
        SCOPED_TRACE(w.label);
        prefs.setPinnedWindows({{"claude-subscription", "Current session (5h)"}, {"chatgpt-subscription", w.label}});
        const auto line = P::burnRateLine(in, prefs, history);
        ASSERT_TRUE(line);
        EXPECT_EQ(line->title, w.title);
        // Compares the text up to and including the first "/h" and leaves the rest open. If there
        // is no "/h", npos + 2 wraps round to 1, so at most one character is compared and the
        // check fails without throwing.
        EXPECT_EQ(line->text.substr(0, line->text.find("/h") + 2), w.rate) << line->text;
    }

    // Spark's five hours read without a reset and nothing recorded: no rate
    // to tell, under Spark's name; OpenAI's own five hours keep theirs.
    HourlyUsageStore empty(std::nullopt, 100);
    // Index 1 is the OpenAI subscription, as Claude was put first. The change is made in the
    // input's own copy of the provider.
    in.store.providers[1].windowStates["Codex Spark (5h)"].resetAt.reset();
    prefs.setPinnedWindows({{"chatgpt-subscription", "Codex Spark (5h)"}});
    auto line = P::burnRateLine(in, prefs, empty);
    ASSERT_TRUE(line);
    EXPECT_EQ(line->title, "OpenAI Spark 5h");
    EXPECT_EQ(line->text, "Burn rate unavailable");
    prefs.setPinnedWindows({{"chatgpt-subscription", "Current session (5h)"}});
    line = P::burnRateLine(in, prefs, empty);
    ASSERT_TRUE(line);
    EXPECT_EQ(line->title, "OpenAI 5h");
    // This window still has its reset in two hours and its length of five, so three hours are
    // known to have passed. That is enough for a rate even with an empty history.
    EXPECT_NE(line->text, "Burn rate unavailable");
}

// A reading is stale after two refresh intervals, never under fifteen
// minutes: under a half-hour interval a reading 20 minutes old is current,
// one 70 minutes old is the last known good; under five minutes, one 20
// minutes old is stale already.
TEST_F(PopoverModelTest, CapacityRowsAreStaleAfterTwoRefreshIntervals) {
    MenuBarPreferences prefs(suite());
    // With a 30-minute interval the limit is 60 minutes, so 59 is current and 70 is stale. With 5
    // minutes twice the interval would be 10, but the floor of 15 applies, so 14 is still current
    // and 20 is stale.
    const struct {
        double intervalMinutes;
        std::chrono::minutes age;
        bool stale;
    } cases[] = {{30, 20min, false}, {30, 59min, false}, {30, 70min, true}, {5, 14min, false}, {5, 20min, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.intervalMinutes) + " min interval, " + std::to_string(c.age.count()) + " min old");
        auto provider = popoverSubscription("claude-subscription", {{"5h", 0.4, kPopoverNow + 2h, 18000}});
        provider.windowStates["5h"].lastReadAt = kPopoverNow - c.age;
        auto in = input({provider});
        in.store.refreshIntervalMin = c.intervalMinutes;
        // The rows are built for the windows chosen for the surfaces, so the provider's one window
        // is selected by its catalogue id. The ids are gathered anew in each round, from that
        // round's input.
        std::vector<std::string> ids;
        for (const auto& entry : MenuBarLabel::labelWindowCatalog(in.store.providers, kPopoverNow)) ids.push_back(entry.id);
        in.store.windowSelection = WindowDisplaySelection(ids, {}, {}, {});
        const auto rows = P::capacityRows(in, prefs);
        ASSERT_EQ(rows.size(), 1u);
        EXPECT_EQ(rows[0].isStale(), c.stale);
        // Basis points are hundredths of a percent: 0.4 is 40%, or 4000. The check runs for stale
        // and current cases alike.
        EXPECT_EQ(rows[0].usedBasisPoints(), 4000) << "a stale figure is still shown";
    }
}

TEST_F(PopoverModelTest, FormFollowsStyleAndSelectionAndCapsTheRows) {
    // The flag tells whether there is a window selection. The gauge keeps its form even with one,
    // while the compact style turns into the capacity card.
    EXPECT_EQ(P::form(MenuBarContentStyle::gauge, true), PopoverForm::gauge);
    EXPECT_EQ(P::form(MenuBarContentStyle::compact, true), PopoverForm::capacityCard);
    EXPECT_EQ(P::form(MenuBarContentStyle::bento, false), PopoverForm::bento);
    EXPECT_EQ(P::form(MenuBarContentStyle::compact, false), PopoverForm::compact);
    // The money heads both list styles, whatever the window selection.
    EXPECT_TRUE(P::showsBudgetSummary(MenuBarContentStyle::compact));
    EXPECT_TRUE(P::showsBudgetSummary(MenuBarContentStyle::bento));
    EXPECT_FALSE(P::showsBudgetSummary(MenuBarContentStyle::gauge));
    const auto accounts = P::apiAccounts({popoverApi("b", 1), popoverSubscription("s", {{"w", 0.1}}), popoverApi("a", 2)});
    ASSERT_EQ(accounts.size(), 2u);
    // The slugs joined give "ba", the order of the input. Sorting by name would give "ab", and the
    // subscription between the two accounts is dropped.
    EXPECT_EQ(accounts[0].slug + accounts[1].slug, "ba");

    MenuBarPreferences prefs(suite());
    std::vector<Window> windows;
    for (int i = 0; i < 7; ++i) windows.push_back({"w" + std::to_string(i), 0.1 * i});
    auto in = input({popoverSubscription("claude-subscription", windows)});
    // A selection in which nothing was chosen still lets windows through, so seven windows reach
    // the cap: five rows in the style the preferences start with, four in bento.
    in.store.windowSelection = WindowDisplaySelection{};
    EXPECT_EQ(P::capacityRows(in, prefs).size(), 5u);
    prefs.setContentStyle(MenuBarContentStyle::bento);
    EXPECT_EQ(P::capacityRows(in, prefs).size(), 4u);

    std::vector<Provider> seven;
    for (int i = 0; i < 7; ++i) seven.push_back(popoverApi("api-" + std::to_string(i), 1));
    EXPECT_EQ(P::bentoTiles(seven, prefs, {}, kPopoverNow).size(), 6u);

    // Sets only the three fields that the label is made from. The provider's name is not put in
    // front of a window label that equals it or begins with it, so neither "Codex Codex" nor
    // "Codex Codex Spark" appears.
    auto row = [](std::string key, std::string name, std::string label) {
        TodayCapacityRow r;
        r.providerKey = std::move(key);
        r.displayName = std::move(name);
        r.window.rawLabel = std::move(label);
        return r;
    };
    EXPECT_EQ(P::capacityRowLabel(row("chatgpt-subscription", "Codex", "Codex")), "Codex");
    EXPECT_EQ(P::capacityRowLabel(row("chatgpt-subscription", "Codex", "Codex Spark")), "Codex Spark");
}

TEST_F(PopoverModelTest, BudgetSummaryTable) {
    // One row of the table. A bar of nullopt means that no bar is drawn, and the tint is then not
    // compared, so the tints given in those rows have no effect.
    struct Case {
        const char* name;
        double spend;
        double budget;
        PrivacyMode privacy;
        std::string caption, headline, subtitle;
        std::optional<double> bar;
        KitColor tint;
    };
    // Each mode hides one thing, so a row shows the effect of that switch alone. Hiding on the
    // menu bar blanks both texts, hiding the budget leaves the amounts, and hiding the costs
    // leaves only the percentage.
    PrivacyMode none, menuBar, budget, costs;
    menuBar.hideOnMenuBar = true;
    budget.hideBudget = true;
    costs.hideCosts = true;
    // In "tie", 165 of 200 is 82.5%: the text says 82% while the bar keeps the exact 0.825. In
    // "over", 250 of 200 gives 125% and $50 over, with the bar held at 1.0. The rows at 50 and 80
    // sit exactly on the edges of the tint bands.
    const std::vector<Case> cases = {
        // Over the budget the bar stops at full; the text says how far over.
        {"over", 250, 200, none, "Monthly spend", "$250.00 / $200", "125% of budget \u00B7 $50 over", 1.0,
         KitColor::systemRed},
        {"tie", 165, 200, none, "Monthly spend", "$165.00 / $200", "82% of budget", 0.825, KitColor::systemRed},
        {"45", 90, 200, none, "Monthly spend", "$90.00 / $200", "45% of budget", 0.45, KitColor::accent},
        {"50", 100, 200, none, "Monthly spend", "$100.00 / $200", "50% of budget", 0.5, KitColor::warning},
        {"80", 160, 200, none, "Monthly spend", "$160.00 / $200", "80% of budget", 0.8, KitColor::systemRed},
        {"menu bar", 100, 200, menuBar, "Monthly spend", "--", "--", std::nullopt, KitColor::warning},
        {"budget hidden", 100, 200, budget, "Monthly spend", "$100.00", "Subs $0 \u00B7 API $100", std::nullopt,
         KitColor::warning},
        {"costs hidden", 100, 200, costs, "Monthly spend", "50% of budget", "50% of budget", 0.5, KitColor::warning},
        {"costs hidden, over", 250, 200, costs, "Monthly spend", "125% of budget", "125% of budget", 1.0,
         KitColor::systemRed},
        {"no budget", 100, 0, none, "Monthly costs", "$100.00", "Subs $0 \u00B7 API $100", std::nullopt,
         KitColor::accent},
    };
    for (const auto& c : cases) {
        // The only provider is an API account, so the split always reads "Subs $0" and no price
        // warning can come up in this loop.
        auto in = input({popoverApi("openai", c.spend)}, c.budget).store;
        in.privacy = c.privacy;
        const auto s = P::budgetSummary(in);
        EXPECT_EQ(s.caption, c.caption) << c.name;
        EXPECT_EQ(s.headline, c.headline) << c.name;
        EXPECT_EQ(s.subtitle, c.subtitle) << c.name;
        EXPECT_EQ(s.bar, c.bar) << c.name;
        if (c.bar) {
            EXPECT_EQ(s.barTint, c.tint) << c.name;
        }
        EXPECT_FALSE(s.warning) << c.name;
    }
    auto unpriced = popoverSubscription("claude-subscription", {{"5h", 0.1}});
    // The amount of 20 stays on the provider. The warning therefore follows from the source of the
    // price, not from a missing or zero amount.
    unpriced.monthlyPriceSource = MonthlyPriceSource::unknown;
    auto in = input({unpriced}).store;
    EXPECT_EQ(P::budgetSummary(in).warning, "(price not set)");
    EXPECT_FALSE(P::budgetSummary(in).note);
    // The catalogue's estimate is said as such, quietly, not as a missing price.
    auto estimated = popoverSubscription("claude-subscription", {{"5h", 0.1}});
    estimated.monthlyPriceUSD = 200;
    estimated.monthlyPriceSource = MonthlyPriceSource::catalogEstimate;
    auto withEstimate = input({estimated}).store;
    EXPECT_FALSE(P::budgetSummary(withEstimate).warning);
    EXPECT_EQ(P::budgetSummary(withEstimate).note, "(estimated price)");
    // An unset price anywhere wins over an estimate elsewhere.
    auto both = input({estimated, unpriced}).store;
    EXPECT_EQ(P::budgetSummary(both).warning, "(price not set)");
    EXPECT_FALSE(P::budgetSummary(both).note);
    // Hiding the costs also silences the remarks about prices, both the warning and the quieter
    // note.
    in.privacy = costs;
    EXPECT_FALSE(P::budgetSummary(in).warning);
    withEstimate.privacy = costs;
    EXPECT_FALSE(P::budgetSummary(withEstimate).note);
}

TEST_F(PopoverModelTest, ProviderListRowsWindowsResetsAndPins) {
    MenuBarPreferences prefs(suite());
    std::vector<Provider> providers;
    // The first window has 9000 of its 18000 seconds left, so half its time is gone; 80% used is
    // then 30 points ahead. A reset 90 seconds past reads "Awaiting refresh", while one 30 seconds
    // past still shows its figure. The fourth window falls to the limit of three lines. The
    // leading letters make the order given and the alphabetical order the same.
    providers.push_back(popoverSubscription("claude-subscription",
                                            {{"a 5h", 0.8, kPopoverNow + 9000s, 18000},
                                             {"b weekly", 0.3, kPopoverNow - 90s},
                                             {"c daily", 0.3, kPopoverNow - 30s},
                                             {"d monthly", 0.2}},
                                            "Claude"));
    // Six accounts and the subscription make seven. The header counts all seven, while six rows
    // are shown and one is left for the "more" line.
    for (int i = 0; i < 6; ++i) providers.push_back(popoverApi("api-" + std::to_string(i), 1));
    // Only the first API account has a key. Its row and that of the next account both show $1.00,
    // so the amount comes before the state of the key.
    providers[1].vaultKey = "vault";
    auto list = P::providerList(providers, prefs, {}, kPopoverNow);
    EXPECT_EQ(list.header, "Enabled providers (7)");
    EXPECT_TRUE(list.legend);
    ASSERT_EQ(list.rows.size(), 6u);
    EXPECT_EQ(list.more, "+ 1 more in Providers tab");
    // An API row shows its amount this month; "API key" / "no key" only without one.
    EXPECT_EQ(list.rows[1].trailing.text, "$1.00");
    EXPECT_EQ(list.rows[2].trailing.text, "$1.00");
    // Works on a copy, because the list is built again from the same providers further down.
    Provider noSpend = providers[1];
    noSpend.apiSpendMTD.reset();
    EXPECT_EQ(P::providerTrailingLabel(noSpend, {}).text, "API key");
    noSpend.vaultKey.reset();
    EXPECT_EQ(P::providerTrailingLabel(noSpend, {}).text, "no key");
    PrivacyMode hidden;
    hidden.hideCosts = true;
    // A hidden amount is treated like a missing one: the label falls back to the state of the key.
    EXPECT_EQ(P::providerTrailingLabel(providers[1], hidden).text, "API key");
    EXPECT_EQ(list.rows[0].trailing.text, "$20/mo");
    const auto& lines = list.rows[0].windows;
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].percentText, "80%");
    EXPECT_EQ(lines[0].paceText, "Pace: +30% ahead");
    EXPECT_EQ(lines[0].paceTint, KitColor::warning);
    EXPECT_EQ(lines[1].percentText, "Awaiting refresh");
    EXPECT_EQ(lines[2].percentText, "30%");

    // Three pins use up the places, even though providers "x" and "y" are not in the list. A
    // pinned window keeps its button so that it can be unpinned, while the others cannot be pinned
    // until a place is free.
    prefs.setPinnedWindows({{"claude-subscription", "a 5h"}, {"x", "1"}, {"y", "2"}});
    // The rows hold the pin state from when they were built, so a change of pins shows only in a
    // new list.
    list = P::providerList(providers, prefs, {}, kPopoverNow);
    EXPECT_TRUE(list.rows[0].windows[0].pinned);
    EXPECT_TRUE(list.rows[0].windows[0].pinEnabled);
    // Named by the line's title: the provider and the window.
    EXPECT_EQ(list.rows[0].windows[0].pinAccessibleText, "Unpin Claude 5h from the tray");
    EXPECT_FALSE(list.rows[0].windows[1].pinEnabled);
    EXPECT_EQ(list.rows[0].windows[1].pinAccessibleText, "Pin Claude weekly to the tray");

    PrivacyMode costs, budget;
    costs.hideCosts = true;
    budget.hideBudget = true;
    auto estimated = providers[0];
    estimated.monthlyPriceSource = MonthlyPriceSource::catalogEstimate;
    EXPECT_EQ(P::providerTrailingLabel(estimated, {}).estimate, "\u2248 estimate");
    EXPECT_EQ(P::providerTrailingLabel(estimated, costs).text, "sub");
    EXPECT_FALSE(P::providerTrailingLabel(estimated, costs).estimate);
    // The bars follow the budget switch, not the one for costs: they stay when the costs are
    // hidden and go when the budget is.
    EXPECT_TRUE(P::providerList({providers[0]}, prefs, costs, kPopoverNow).rows[0].windows[0].showsBar);
    EXPECT_FALSE(P::providerList({providers[0]}, prefs, budget, kPopoverNow).rows[0].windows[0].showsBar);
    EXPECT_EQ(P::providerList({}, prefs, {}, kPopoverNow).header, "Enabled providers (0)");
}

TEST_F(PopoverModelTest, BentoTilesAndGaugeWindows) {
    MenuBarPreferences prefs(suite());
    // Half of the window's time is gone, so 95% used is 45 points ahead and red, where the 30
    // points in the provider list were only a warning. The tile keeps two of the three windows.
    const auto tile = P::bentoTile(
        popoverSubscription("claude-subscription", {{"a 5h", 0.95, kPopoverNow + 9000s, 18000}, {"b", 0.1}, {"c", 0.2}}), prefs, {},
        kPopoverNow);
    ASSERT_EQ(tile.windows.size(), 2u);
    EXPECT_EQ(tile.windows[0].paceText, "+45% ahead");
    EXPECT_EQ(tile.windows[0].paceTint, KitColor::systemRed);
    PrivacyMode costs;
    costs.hideCosts = true;
    // An unknown amount shows as "$0.00" on the tile, while a hidden one shows as a dash, so the
    // two cases stay distinct.
    EXPECT_EQ(P::bentoTile(popoverApi("openai", std::nullopt), prefs, {}, kPopoverNow).monthToDate, "$0.00");
    EXPECT_EQ(P::bentoTile(popoverApi("openai", 3), prefs, costs, kPopoverNow).monthToDate, "\u2014");
    // The amount once, on its own line; the header tells the key's state.
    EXPECT_EQ(P::bentoTile(popoverApi("openai", 3), prefs, {}, kPopoverNow).monthToDate, "$3.00");
    EXPECT_EQ(P::bentoTile(popoverApi("openai", 3), prefs, {}, kPopoverNow).header.trailing.text, "no key");

    const std::vector<Provider> riskProviders = {popoverSubscription("zeta", {{"weekly", 0.7}}),
                                                 popoverSubscription("alpha", {{"x", 1.3}}),
                                                 popoverSubscription("beta", {{"weekly", 0.7}, {"none", std::nullopt}})};
    // The fullest window comes first, so 1.3 leads. The two at 0.7 are ordered beta before zeta
    // although zeta was given first, and the window without a figure is left out.
    const auto risks = P::riskWindows(riskProviders, std::nullopt, kPopoverNow);
    ASSERT_EQ(risks.size(), 3u);
    EXPECT_EQ((std::vector<std::string>{risks[0].id(), risks[1].id(), risks[2].id()}),
              (std::vector<std::string>{"alpha:x", "beta:weekly", "zeta:weekly"}));
    const auto g = P::gauge(risks, riskProviders, prefs, kPopoverNow);
    // The window at 130% is shown as full, in the number as well as in the text. It is the hero
    // and also the first of the three rows.
    EXPECT_EQ(g.hero->percent, 1);
    EXPECT_EQ(g.heroPercentText, "100%");
    EXPECT_EQ(g.rows.size(), 3u);
    EXPECT_EQ(g.rows[2].resetText, "\u21BA \u2014");
    EXPECT_FALSE(P::gauge({}, riskProviders, prefs, kPopoverNow).hero);

    // A screen reader names the hero and each row by the window's spoken name.
    const std::vector<CorvaneBento::RiskWindow> spoken = {
        {"claude-subscription", "Claude", "Current session (5h)", 0.42, kPopoverNow + std::chrono::hours(2), 18000.0},
        {"chatgpt-subscription", "OpenAI", "Codex weekly", 0.3, std::nullopt, 604800.0}};
    // The provider list is empty here, so the spoken names have to come from the risk windows
    // themselves.
    const auto named = P::gauge(spoken, {}, prefs, kPopoverNow);
    EXPECT_EQ(named.heroAccessibleName, "Claude, 5-hour session limit.");
    ASSERT_EQ(named.rows.size(), 2u);
    EXPECT_EQ(named.rows[0].accessibleName, named.heroAccessibleName);
    // The expected name is taken from the shared naming code, so the gauge cannot drift from it.
    // The check of the prefix after it makes sure that this name is not empty or without its
    // provider.
    EXPECT_EQ(named.rows[1].accessibleName,
              WindowLabelTaxonomy::descriptor("OpenAI", "chatgpt-subscription", "Codex weekly", std::nullopt, 604800)
                  .accessibilityLabel());
    EXPECT_TRUE(named.rows[1].accessibleName.starts_with("OpenAI, ")) << named.rows[1].accessibleName;

    // Two weekly windows of one provider do not both read "wk", in the
    // gauge's rows and on the provider's tile; another provider's weekly
    // window stays "wk".
    const std::vector<Provider> weeklyProviders = {
        popoverSubscription("claude-subscription", {{"Weekly (all models)", 0.6, kPopoverNow + 30h, 604800},
                                                    {"Weekly (Sonnet)", 0.5, kPopoverNow + 30h, 604800}}),
        popoverSubscription("chatgpt-subscription", {{"Weekly", 0.4, kPopoverNow + 30h, 604800}}, "OpenAI")};
    const auto apart = P::gauge(P::riskWindows(weeklyProviders, std::nullopt, kPopoverNow), weeklyProviders, prefs,
                                kPopoverNow);
    ASSERT_EQ(apart.rows.size(), 3u);
    EXPECT_EQ((std::vector<std::string>{apart.rows[0].shortLabel, apart.rows[1].shortLabel, apart.rows[2].shortLabel}),
              (std::vector<std::string>{"wk", "Sonnet wk", "wk"}));
    // The hero is the first row's window, so both have to use the same short label.
    EXPECT_EQ(apart.heroShortLabel, apart.rows[0].shortLabel);
    const auto claudeTile = P::bentoTile(weeklyProviders[0], prefs, {}, kPopoverNow);
    ASSERT_EQ(claudeTile.windows.size(), 2u);
    // Compares by the window's label rather than by position, so the tile may order its windows
    // differently from the gauge.
    for (const auto& w : claudeTile.windows)
        EXPECT_EQ(w.shortLabel, w.label == "Weekly (Sonnet)" ? apart.rows[1].shortLabel : apart.rows[0].shortLabel);

    // A legacy slug finds its catalogue entry; a window the catalogue lacks is slug:label.
    const std::vector<WindowDisplayCatalogEntry> catalog{{"cat-1", "claude-subscription", "weekly", {}, {}}};
    // "claude-max" is looked up as "claude-subscription" and so finds "cat-1". Without that step a
    // choice saved under the catalogue id would not reach windows that carry the older slug.
    EXPECT_EQ(P::riskWindowCatalogID({"claude-max", "Claude", "weekly", 0.5}, catalog), "cat-1");
    EXPECT_EQ(P::riskWindowCatalogID({"mistral", "M", "weekly", 0.5}, catalog), "mistral:weekly");
    WindowDisplaySelection selection;
    // Hiding "cat-1" removes the Claude window even though it comes in under its older slug. The
    // Mistral window has no catalogue entry and was not hidden, so it stays.
    selection.setVisible("cat-1", false);
    EXPECT_EQ(P::orderRiskWindows({{"claude-max", "Claude", "weekly", 0.5}, {"mistral", "M", "weekly", 0.5}},
                                  selection, catalog)
                  .size(),
              1u);
}

TEST_F(PopoverModelTest, RailTiles) {
    const testing::ScopedEnglishLocale english;  // the credit count in English digits
    // The tint follows the exact fraction, not a rounded percentage: 0.4999 is 50% when rounded
    // but still has the accent colour.
    for (const auto& [f, tint] : std::vector<std::pair<double, KitColor>>{
             {0.4999, KitColor::accent}, {0.5, KitColor::warning}, {0.8, KitColor::systemRed}}) {
        const auto tile = P::railTile(popoverSubscription("claude-subscription", {{"weekly", f}}, "Claude Subscription"),
                                      false, kPopoverNow, history);
        EXPECT_EQ(tile.percentTint, tint) << f;
        EXPECT_EQ(tile.shortName, "Claude");
        EXPECT_EQ(tile.symbol, "sparkles");
    }
    auto wallet = popoverSubscription("chatgpt-subscription", {}, "ChatGPT Plus Subscription");
    QuotaWalletState state;
    // Zero is a known count, so the tile carries 0 rather than no value, in the secondary tint.
    state.bankedResetCount = 0;
    state.creditsBalance = "12.40";
    wallet.quotaWallet = state;
    auto tile = P::railTile(wallet, false, kPopoverNow, history);
    EXPECT_EQ(tile.percentText, "--");
    EXPECT_EQ(tile.windowName, "wallet");
    EXPECT_EQ(tile.bankedResets, 0);
    EXPECT_EQ(tile.bankedTint, KitColor::secondary);
    EXPECT_EQ(tile.credit, "12.40 credits");  // a count of credits, never money
    EXPECT_EQ(tile.shortName, "ChatGPT");
    // The flag takes away the credit but leaves the banked resets, which are a count and not a
    // balance.
    tile = P::railTile(wallet, true, kPopoverNow, history);
    EXPECT_FALSE(tile.credit);
    EXPECT_EQ(tile.bankedResets, 0);
    EXPECT_EQ(P::railSymbolName("anthropic"), "gauge.with.dots.needle.67percent");
    EXPECT_EQ(P::railSymbolName("openai"), "circle.hexagongrid");
    // A name made only of spaces has no first word to take, and the result is an empty string.
    EXPECT_EQ(P::railShortName("   "), "");
}

}  // namespace
}  // namespace corvane
