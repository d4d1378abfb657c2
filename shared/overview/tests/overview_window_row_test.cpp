// The subscription window row's texts and colour roles.
#include "shared/overview/OverviewWindowRow.h"

#include <gtest/gtest.h>

#include "shared/analytics/WindowForecast.h"
#include "shared/naming/ProviderMetricDescriptor.h"

namespace corvane {
namespace {

// A fixed now, so that no result depends on the real clock. The times in these tests are offsets
// in seconds from it.
const double kRowNow = 1'781'000'000;
Date rowAt(double offset) { return dateFromSecondsSince1970(kRowNow + offset); }

// By default a five-hour cap of 100 messages. A limit of 0 stands for a cap without a known limit,
// where the row shows a count instead of a percentage.
PlanUsageCap cap(std::int64_t limit = 100, UsageLimitKind kind = UsageLimitKind::messages,
                 std::optional<std::string> note = std::nullopt) {
    return {"5h", kind, limit, 5, Confidence::official, note};
}

// The reading is filed under 5h, the same label that cap() uses, which ties the two together.
// Without a state the map stays empty, as for a provider that was never read.
Provider withState(std::optional<UsageState> state, std::optional<std::string> error = std::nullopt) {
    ProviderInit init;
    init.displayName = "Claude";
    init.slug = "claude-subscription";
    if (state) init.windowStates["5h"] = *state;
    init.claudeAiUsageError = error;
    return Provider(init);
}

// The reading is 60 s old. The percentage is a fraction, 0.42 for 42%, and resetIn counts seconds
// from now, so a negative value means the reset has passed.
UsageState rowReading(std::optional<double> percent, std::optional<double> resetIn, std::int64_t current = 0,
                   std::optional<std::string> note = std::nullopt) {
    UsageState s(current, rowAt(-60), Confidence::official, note,
                 resetIn ? std::optional<Date>(rowAt(*resetIn)) : std::nullopt, percent);
    // 18000 s are the 5 hours given in cap(), so the reading and its cap describe the same window.
    s.limitWindowSeconds = 18000;
    return s;
}

// Fills in what most tests share: readings 30 minutes apart and English wording. The earlier
// fractions are keyed by slug and window label joined with a bar, as in claude-subscription|5h.
OverviewWindowRow windowRow(const Provider& p, const PlanUsageCap& c, std::map<std::string, double> previous = {}) {
    return OverviewWindowRow::make({p, c, rowAt(0), 30, std::move(previous), std::nullopt, false});
}

// The row's spoken name and the provider's own wording of the window come
// from the window's descriptor.
TEST(OverviewWindowRowTest, SpokenNameAndTheProvidersWording) {
    auto s = rowReading(0.42, 600);
    s.windowKey = "five_hour";
    const auto r = windowRow(withState(s), cap());
    // Built from the same names, key and length as the row's own provider and reading. The literal
    // text below is checked as well, so a change of wording in the descriptor is noticed too.
    const auto d = WindowLabelTaxonomy::descriptor("Claude", "claude-subscription", "5h", std::string("five_hour"), 18000);
    EXPECT_EQ(r.accessibleName.toStdString(), d.accessibilityLabel());
    EXPECT_EQ(r.accessibleName, QStringLiteral("Claude, 5-hour session limit."));
    EXPECT_EQ(r.providerDisclosure, QString::fromUtf8("Provider label: \u201C5h\u201D."));
    EXPECT_EQ(windowRow(withState(std::nullopt), cap()).providerDisclosure, r.providerDisclosure) << "named before any reading";
}

TEST(OverviewWindowRowTest, ModeTable) {
    struct Case {
        const char* name;
        Provider provider;
        PlanUsageCap cap;
        QString value;
        KitColor color;
        bool bar;
        bool orange;
        std::optional<QString> pill;
    };
    // The pairs mark the edges. A reset 60 s ago still shows 70%, while 61 s ago turns the row to
    // awaiting refresh without a bar. Fractions outside the range are held to it, 1.3 to 100% and
    // -0.2 to 0%, and 0.825 is 82.5%, which rounds to 82. An error keeps the last known 40% and
    // its bar but marks the value as stale.
    const std::vector<Case> cases = {
        {"never read, limit", withState(std::nullopt), cap(), "0%", KitColor::accent, true, false, std::nullopt},
        {"never read, no limit", withState(std::nullopt), cap(0, UsageLimitKind::tokens), "0 tokens", KitColor::accent,
         false, false, std::nullopt},
        {"61 s past the reset", withState(rowReading(0.7, -61)), cap(), "Awaiting refresh", KitColor::accent, false, true,
         QString("Stale")},
        {"60 s past is still live", withState(rowReading(0.7, -60)), cap(), "70%", KitColor::warning, true, false,
         std::nullopt},
        {"1.3", withState(rowReading(1.3, 600)), cap(), "100%", KitColor::systemRed, true, false, std::nullopt},
        {"a tie rounds to even, as printf does", withState(rowReading(0.825, 600)), cap(), "82%", KitColor::systemRed,
         true, false, std::nullopt},
        {"-0.2", withState(rowReading(-0.2, 600)), cap(), "0%", KitColor::accent, true, false, std::nullopt},
        {"count without limit", withState(rowReading(std::nullopt, 600, 12)), cap(0), "12 messages", KitColor::accent,
         false, false, std::nullopt},
        {"an unknown gauge keeps a known fraction", withState(rowReading(0.4, 600), "Session expired"), cap(), "40%",
         KitColor::accent, true, true, QString("Stale")},
    };
    for (const auto& c : cases) {
        const auto r = windowRow(c.provider, c.cap);
        EXPECT_EQ(r.valueText, c.value) << c.name;
        EXPECT_EQ(r.rowColor, c.color) << c.name;
        EXPECT_EQ(r.showsBar, c.bar) << c.name;
        EXPECT_EQ(r.valueInOrange, c.orange) << c.name;
        // An empty optional means no pill at all, which is not the same as a pill with empty text.
        EXPECT_EQ(r.pillText, c.pill) << c.name;
    }
    // A window without any reading shows 0% like an unused one, so this flag is what tells the two
    // apart.
    EXPECT_TRUE(windowRow(withState(std::nullopt), cap()).waitingForFirstRefresh);
}

TEST(OverviewWindowRowTest, PaceAtTheBandAndTimeToLimit) {
    // Reset in 2 h of 5: elapsed 0.6.
    EXPECT_EQ(windowRow(withState(rowReading(0.7, 7200)), cap()).paceText, QString("Pace: +10% ahead"));
    // The pace is the used fraction less the elapsed one. 0.7 - 0.6 makes 10 points and is
    // reported; 0.699 - 0.6 makes 9.9 and still counts as on track.
    EXPECT_EQ(windowRow(withState(rowReading(0.699, 7200)), cap()).paceText, QString("Pace: on track"));

    // 30-minute interval, a rise of 10 points: the rest lasts 2 h 30 min at that rate.
    auto eta = [](double resetIn, double previous) {
        return windowRow(withState(rowReading(0.5, resetIn)), cap(), {{"claude-subscription|5h", previous}}).timeToLimitText;
    };
    // At that rate the limit is 9000 s away, before the reset at 17000 s, so the text is shown.
    // With the reset at 3600 s the window starts afresh first and there is nothing to warn of.
    // Just the start and end of the text are checked, which leaves the form of the duration open.
    const auto shown = eta(17000, 0.4);
    ASSERT_TRUE(shown.has_value());
    EXPECT_TRUE(shown->startsWith("~")) << shown->toStdString();
    EXPECT_TRUE(shown->endsWith(" to limit"));
    EXPECT_EQ(eta(3600, 0.4), std::nullopt);  // the reset comes first
    EXPECT_EQ(eta(17000, 0.5), std::nullopt);  // no rise
}

// The pace's own colour, by the one pace rule: 2 h of the 5-hour window left,
// so 0.6 of it has passed.
TEST(OverviewWindowRowTest, PaceTakesThePaceRulesColour) {
    struct Case {
        double used;
        const char* text;
        KitColor tint;
    };
    // Less use than time passed keeps the quiet secondary colour, even at 40 points behind. Being
    // ahead turns it to the warning colour, and only the full limit makes it red: 0.999 and 1.0
    // show the same text in different colours.
    for (const Case& c : {Case{0.55, "Pace: on track", KitColor::secondary},
                          Case{0.5, "Pace: 10% behind", KitColor::secondary},
                          Case{0.2, "Pace: 40% behind", KitColor::secondary},
                          Case{0.7, "Pace: +10% ahead", KitColor::warning},
                          Case{0.999, "Pace: +40% ahead", KitColor::warning},  // 0.399 shown rounded
                          Case{1.0, "Pace: +40% ahead", KitColor::systemRed}}) {
        const auto r = windowRow(withState(rowReading(c.used, 7200)), cap());
        EXPECT_EQ(r.paceText, QString(c.text)) << c.used;
        EXPECT_EQ(r.paceTint, c.tint) << c.used;
    }
    // With no reading there is no pace to judge, so the colour is the neutral one.
    EXPECT_EQ(windowRow(withState(std::nullopt), cap()).paceTint, KitColor::secondary);
}

// Readings 30 minutes apart at 50 %: the previous reading 900 / eta below.
TEST(OverviewWindowRowTest, TimeToLimitCutOff) {
    // Each case names the time to the limit it wants, and the loop works back to the earlier
    // reading that produces it.
    struct Case {
        const char* name;
        double eta;
        double resetIn;
        double intervalMin;
        bool polish;
        std::optional<QString> text;
    };
    using WindowForecast::compactDuration;
    // The durations are formatted by the same function the forecast offers, so this test covers
    // the cut-off and the words around the duration, not its format.
    const auto six = QString::fromStdString(compactDuration(21600));
    const auto hour = QString::fromStdString(compactDuration(3600));
    // Six hours, 21600 s, is the longest time shown. The limit must also come strictly before the
    // reset: 3600 s against 3601 s is shown, against 3600 s it is not. Readings 10 minutes apart
    // give no text, though their rate would also come to 3600 s.
    const std::vector<Case> cases = {
        {"21600 s is shown", 21600, 30000, 30, false, "~" + six + " to limit"},
        {"21601 s is not", 21601, 30000, 30, false, std::nullopt},
        {"the limit just before the reset", 3600, 3601, 30, false, "~" + hour + " to limit"},
        {"the limit at the reset", 3600, 3600, 30, false, std::nullopt},
        {"Polish wording", 3600, 7200, 30, true, "~" + hour + " do limitu"},
        {"readings under 15 minutes apart", 3600, 7200, 10, false, std::nullopt},
    };
    for (const auto& c : cases) {
        const Provider p = withState(rowReading(0.5, c.resetIn));
        const PlanUsageCap windowCap = cap();
        // The previous reading sits as far below as the interval needs for this eta.
        const double previous = 0.5 - 0.5 * c.intervalMin * 60 / c.eta;
        const auto r = OverviewWindowRow::make(
            {p, windowCap, rowAt(0), c.intervalMin, {{"claude-subscription|5h", previous}}, std::nullopt, c.polish});
        EXPECT_EQ(r.timeToLimitText, c.text) << c.name;
    }
}

TEST(OverviewWindowRowTest, NoteFilter) {
    using R = OverviewWindowRow;
    // A note that merely repeats the percentage on the row is dropped. At 0.5 the row shows 50%,
    // so the same note tells something different and stays.
    EXPECT_EQ(R::noteText("42% used", 0.42), std::nullopt);
    EXPECT_EQ(R::noteText("42% used", 0.5), QString("42% used"));
    // The percentage matches here too, but the note says more than that, so it is kept whole with
    // just the outer blanks removed.
    EXPECT_EQ(R::noteText(" Resets at 14:00, 42% used ", 0.42), QString("Resets at 14:00, 42% used"));
    // The sample data marker is dropped whatever its capitals, and so is a note made of blanks.
    EXPECT_EQ(R::noteText("Sample Data", 0.1), std::nullopt);
    EXPECT_EQ(R::noteText("  ", 0.1), std::nullopt);
    // The awaiting-refresh row shows no note at all.
    EXPECT_EQ(windowRow(withState(rowReading(0.7, -61, 0, "Token refresh pending")), cap()).note, std::nullopt);
}

// Caps that would read alike get distinct labels; the order stays the caps' order.
TEST(OverviewWindowRowTest, DisplayLabelsAreDisambiguated) {
    ProviderInit init;
    init.displayName = "Claude";
    init.slug = "claude-subscription";
    // Both readings belong to seven-day windows of 604800 s and differ in their key, so on the
    // descriptor alone they would read alike.
    UsageState sonnet = rowReading(0.4, 3600);
    sonnet.windowKey = "seven_day_sonnet";
    sonnet.limitWindowSeconds = 604800;
    UsageState old = rowReading(0.2, 3600);
    old.windowKey = "weekly_sonnet";
    old.limitWindowSeconds = 604800;
    // The map keys equal the labels of the caps below, which is how each cap finds its reading.
    init.windowStates["Weekly · Sonnet"] = sonnet;
    init.windowStates["Sonnet (old)"] = old;
    const Provider p(init);
    const PlanUsageCap a{"Weekly · Sonnet", UsageLimitKind::messages, 100, 168, Confidence::official, std::nullopt};
    const PlanUsageCap b{"Sonnet (old)", UsageLimitKind::messages, 100, 168, Confidence::official, std::nullopt};
    const PlanUsageCap bare{"Extra", UsageLimitKind::messages, 100, 5, Confidence::official, std::nullopt};
    // The second cap falls back to its own label to stay distinct. Passing the caps the other way
    // round gives the same label to each, so the choice does not depend on which comes first.
    EXPECT_EQ(OverviewWindowRow::displayLabels(p, {a, b}), (std::vector<std::string>{"Sonnet weekly", "Sonnet (old)"}));
    EXPECT_EQ(OverviewWindowRow::displayLabels(p, {b, a}), (std::vector<std::string>{"Sonnet (old)", "Sonnet weekly"}));
    // a cap without a reading is named by its own label
    EXPECT_EQ(OverviewWindowRow::displayLabels(p, {bare}), (std::vector<std::string>{"Extra"}));
}

}  // namespace
}  // namespace corvane
