/*
 * Draws the spend widget view from one fixed entry, mostly without showing it, and checks what
 * comes out: the arrangement names it reports, the rows of pixels it inks, the texts it paints and
 * the links its stops open. Tests take the entry from a fixture, change the fields they are about,
 * and either call a helper that draws it and returns the arrangements or build a view of their own
 * to measure. The bundled font is installed first, since the application must exist before a
 * widget does and the expected arrangements depend on text widths. The application font and the
 * default locale belong to the whole process, so a test that changes the locale sets the C locale
 * again at its end. With CORVANE_WIDGET_SHOTS set to a folder, drawn widgets are saved there as
 * pictures too.
 */
#include <QApplication>
#include <QDir>
#include <QFontDatabase>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include "shared/kit/DeepLinkRoute.h"
#include "shared/widgetmodel/SpendEntries.h"
#include "testing/calendar_days.h"
#include "testing/painted_texts.h"
#include "testing/polish_lookup_probe.h"
#include "widget/views/SpendWidgetView.h"
#include "widget_test_app.h"

using namespace corvane;
using namespace std::chrono_literals;

namespace {

// A fixed instant that the fixture's resets and ages are counted from. The views are not compared
// against the real clock, so a countdown such as two hours and ten minutes reads the same on each
// run.
const Date kSpendNow = dateFromSecondsSince1970(1'800'000'000);

// A bundled face so measurements do not follow the machine's fonts.
void useBundledFont() {
    // Comes before the font calls: Qt's font database needs the application object.
    widgetTestApp();
    // The static's initializer runs once in the process, so each test may call this first at no
    // cost and the font is not added twice.
    static const bool loaded = [] {
        const int id = QFontDatabase::addApplicationFont(QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"));
        // The bold face shares the family name of the regular one, so its id is not needed. With
        // it loaded, bold text is measured with real bold glyphs and not with a thickened regular
        // face.
        QFontDatabase::addApplicationFont(QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf"));
        // The id is -1 when the font file could not be loaded; the application then keeps the font
        // it had.
        if (id >= 0) QApplication::setFont(QFont(QFontDatabase::applicationFontFamilies(id).value(0)));
        return id >= 0;
    }();
    (void)loaded;
}

// Eight rows, picked for their differences: the third has an empty short label, the fifth neither
// a value nor a reset, the sixth a reset already five minutes past, the last a label too long for
// a narrow row. The order matters: the expected arrangements name rows by position, and a later
// test takes the sixth row as fixtureRows()[5].
std::vector<CustomWindowRow> fixtureRows() {
    return {
        CustomWindowRow("claude-subscription|session", "claude-subscription", "Claude", "Current session (5h)",
                        "Claude · 5h", 0.82, kSpendNow + 2h + 10min, std::nullopt, 18000),
        CustomWindowRow("claude-subscription|weekly", "claude-subscription", "Claude", "Weekly", "Claude · Weekly",
                        0.41, kSpendNow + 3 * 24h),
        CustomWindowRow("chatgpt-subscription|codex5h", "chatgpt-subscription", "ChatGPT", "Codex 5h", "",
                        0.63, kSpendNow + 4h),
        CustomWindowRow("gemini|daily", "gemini", "Gemini", "Daily", "Gemini · Daily", 0.12, kSpendNow + 9h),
        CustomWindowRow("openai|monthly", "openai", "OpenAI", "Monthly", "OpenAI · Monthly", std::nullopt),
        CustomWindowRow("claude-subscription|opus", "claude-subscription", "Claude", "Weekly · Opus",
                        "Claude · Weekly Opus", 0.3, kSpendNow - 5min),
        CustomWindowRow("anthropic|daily", "anthropic", "Anthropic", "Daily", "Anthropic · Daily", 0.05, kSpendNow + 20h),
        CustomWindowRow("x|y", "x", "X", "Daily", "A very long short label that goes on", 0.5, kSpendNow + 1h),
    };
}

// The same data for each mode and style, so a difference between two pictures comes from the view
// and not from the entry. The amounts agree with each other: 48.2 of API spend and 100 of
// subscriptions make the 148.2 spent, and the reset lies the same nine days ahead that
// daysLeftInCycle says.
SpendEntry fixture(WidgetDisplayMode mode, WidgetStyle style) {
    SpendEntry::Init init;
    init.date = kSpendNow;
    init.writtenAt = kSpendNow - 12min;
    init.mode = mode;
    init.style = style;
    init.hasData = true;
    init.spendUSD = 148.2;
    init.budgetUSD = 200;
    init.apiSpendMTD = 48.2;
    init.subscriptionsMonthly = 100;
    init.daysLeftInCycle = 9;
    init.cycleResetAt = kSpendNow + 9 * 24h;
    init.sourceDeviceName = "Studio";
    init.customWindowRows = fixtureRows();
    // The windows on offer, apart from the chosen ones in customWindowRows. Tests use the
    // difference: clearing only the rows means none is chosen, clearing both means there is no
    // window at all.
    init.allWindows = {WindowChip::make("claude-subscription", "Claude Subscription", "Weekly", std::nullopt,
                                        "Weekly", 0.72, kSpendNow + 2 * 24h, std::nullopt, std::nullopt, 604800)};
    // Three providers in falling order of cost: 100, 31.4, and one whose cost is left at its
    // default. Only the first is marked official.
    UsageRecord a;
    a.provider = "Claude";
    a.costUSD = 100;
    a.confidence = Confidence::official;
    UsageRecord b;
    b.provider = "OpenAI API";
    b.costUSD = 31.4;
    UsageRecord c;
    c.provider = "Gemini";
    init.topProviders = {a, b, c};
    return SpendEntry(std::move(init));
}

// Draws the entry in a view of its own and returns the arrangements that view picked. The checks
// inside are EXPECT and not ASSERT, because a fatal assertion can only stand in a function that
// returns nothing. A misfit is thus reported under `name` and the caller still gets its list.
QStringList render(const SpendEntry& entry, WidgetFamily family, const QString& name,
                   SpendWidgetView::Preferences preferences = {}) {
    useBundledFont();
    SpendWidgetView view(entry, family, preferences);
    // Painted before allFitted() and arrangements() are asked, so both speak of a drawn view.
    const QImage image = view.grab().toImage();
    EXPECT_TRUE(view.allFitted()) << name.toStdString();
    // The picture is saved after the fit check but does not depend on it, so a widget that failed
    // to fit can still be looked at.
    const QString shots = qEnvironmentVariable("CORVANE_WIDGET_SHOTS");
    if (!shots.isEmpty()) {
        QDir().mkpath(shots);
        image.save(shots + QStringLiteral("/") + name + QStringLiteral(".png"));
    }
    return view.arrangements();
}

// Short names for failure messages and picture files; the tests here use the first three.
const char* familyName(WidgetFamily family) {
    switch (family) {
        case WidgetFamily::systemSmall: return "small";
        case WidgetFamily::systemMedium: return "medium";
        case WidgetFamily::systemLarge: return "large";
        default: return "other";
    }
}

}  // namespace

// The arrangements every fits-first container picks over the fixture.
TEST(SpendWidgetView, EveryFamilyModeAndStyleFitsWithTheCommittedArrangements) {
    // `expected` holds the view's whole list of arrangements joined by spaces, so "list:4
    // footer:2" stands for two entries. The comparison is exact, order included: a changed font,
    // padding or row height that makes a container fall back to another arrangement fails here and
    // the table has to be looked at again.
    struct Case {
        WidgetDisplayMode mode;
        WidgetStyle style;
        WidgetFamily family;
        QString expected;
    } cases[] = {
        {WidgetDisplayMode::customWindows, WidgetStyle::rows, WidgetFamily::systemSmall, "list:4 footer:2"},
        {WidgetDisplayMode::customWindows, WidgetStyle::rows, WidgetFamily::systemMedium,
         "list:5 row0:1 row1:1 row2:3 row3:1 row4:1 footer:1"},
        {WidgetDisplayMode::customWindows, WidgetStyle::rows, WidgetFamily::systemLarge,
         "list:7 row0:1 row1:2 row2:4c row3:2 row4:3 row5:1 row6:2 footer:1"},
        {WidgetDisplayMode::customWindows, WidgetStyle::gauge, WidgetFamily::systemSmall, "gauge:compact"},
        {WidgetDisplayMode::customWindows, WidgetStyle::gauge, WidgetFamily::systemMedium, "gauge:medium"},
        {WidgetDisplayMode::budgetTotal, WidgetStyle::rows, WidgetFamily::systemSmall, ""},
        {WidgetDisplayMode::budgetTotal, WidgetStyle::rows, WidgetFamily::systemMedium, "topProviders:3"},
        {WidgetDisplayMode::budgetTotal, WidgetStyle::gauge, WidgetFamily::systemLarge, ""},
    };
    for (const auto& c : cases) {
        // Mode, style and family together make the name unique, so no picture of this test
        // overwrites another.
        const QString name = QStringLiteral("%1-%2-%3")
                                 .arg(QString::fromStdString(widget_option::rawValue(c.mode)),
                                      QString::fromStdString(widget_option::rawValue(c.style)),
                                      QLatin1String(familyName(c.family)));
        EXPECT_EQ(render(fixture(c.mode, c.style), c.family, name).join(QLatin1Char(' ')).toStdString(), c.expected.toStdString()) << name.toStdString();
    }
}

// A first hour: three windows of one subscription. The medium and large
// widgets give each row the second line it needs for the reset's clock time
// ("4d 2h · Tue" lost it on a large widget with room to spare), in a 12-hour
// locale too; the medium budget summary shows the providers that cost most
// beside it instead of leaving its right half empty.
// The large budget widget's summary does not sit at the top with the lower
// 40 % of the widget empty: under its header it stands in the middle.
TEST(SpendWidgetView, TheLargeBudgetSummaryLeavesNoEmptyLowerPart) {
    useBundledFont();
    for (auto style : {WidgetStyle::rows, WidgetStyle::gauge}) {
        SpendWidgetView view(fixture(WidgetDisplayMode::budgetTotal, style), WidgetFamily::systemLarge, {});
        const QImage image = view.grab().toImage();
        // The background colour, taken near the top edge in the middle. Every later pixel is
        // compared with it, so nothing may be drawn at that point.
        const QColor fill = image.pixelColor(image.width() / 2, 6);
        // Tells whether a line of pixels has something drawn on it. The 24 pixels at each side are
        // left out. A pixel counts once its three channel differences add up to more than 60: a
        // grey 15 steps off in each channel gives 45 and is background, one 25 steps off gives 75
        // and is ink.
        auto inked = [&](int y) {
            for (int x = 24; x < image.width() - 24; ++x) {
                const QColor c = image.pixelColor(x, y);
                if (std::abs(c.red() - fill.red()) + std::abs(c.green() - fill.green()) +
                        std::abs(c.blue() - fill.blue()) > 60)
                    return true;
            }
            return false;
        };
        // `lowest` ends as the last inked line, leaving out the bottom 8 lines so that the
        // widget's edge does not count. If nothing is inked it stays 0, the empty part is then the
        // whole height, and the first expectation fails.
        int lowest = 0, highestBelowHeader = image.height();
        for (int y = 0; y < image.height() - 8; ++y)
            if (inked(y)) lowest = y;
        // Starts a sixth of the way down to pass over the header, and stops at the first inked
        // line. The value is still measured from the top of the image, so the room over the
        // summary includes the header.
        for (int y = image.height() / 6; y < image.height(); ++y)
            if (inked(y)) {
                highestBelowHeader = y;
                break;
            }
        const int emptyBelow = image.height() - lowest;
        EXPECT_LT(emptyBelow, image.height() * 3 / 10) << int(style);
        // Balanced: no more room under the summary than over it.
        EXPECT_LE(emptyBelow, highestBelowHeader + 8) << int(style);
        EXPECT_TRUE(view.allFitted());
    }
}

// The large widget is expected to pick the same arrangements in all three locales, so a longer
// clock time must not push a row into a form without it. All three rows carry a reset still to
// come.
TEST(SpendWidgetView, AFewWindowsUseTheWidgetsRoomAndKeepTheirClockTimes) {
    const std::vector<CustomWindowRow> rows = {
        CustomWindowRow("claude-subscription|five_hour", "claude-subscription", "Claude", "Current session (5h)", "",
                        0.38, kSpendNow + 2h + 10min, std::nullopt, 18000),
        CustomWindowRow("claude-subscription|seven_day", "claude-subscription", "Claude", "Weekly · All models", "",
                        0.12, kSpendNow + 4 * 24h + 2h, std::nullopt, 604800),
        CustomWindowRow("claude-subscription|seven_day_sonnet", "claude-subscription", "Claude",
                        "Weekly · Sonnet only", "", 0.05, kSpendNow + 4 * 24h + 2h, std::nullopt, 604800),
    };
    auto windows = fixture(WidgetDisplayMode::customWindows, WidgetStyle::rows);
    windows.customWindowRows = rows;
    auto costs = fixture(WidgetDisplayMode::budgetTotal, WidgetStyle::rows);
    // With budget monitoring off the top providers stay in the entry, and the medium widget is
    // expected to list all three.
    costs.budgetMonitoringEnabled = false;
    const struct {
        const char* locale;
        WidgetFamily family;
        // A reference to one of the entries above, which therefore have to outlive the table.
        const SpendEntry& entry;
        const char* expected;
    } cases[] = {
        {"en_GB", WidgetFamily::systemMedium, windows, "list:5 row0:3 row1:3 row2:3 footer:1"},
        {"en_GB", WidgetFamily::systemLarge, windows, "list:7 larger row0:4c row1:4c row2:4c footer:1"},
        {"en_US", WidgetFamily::systemLarge, windows, "list:7 larger row0:4c row1:4c row2:4c footer:1"},
        {"pl_PL", WidgetFamily::systemLarge, windows, "list:7 larger row0:4c row1:4c row2:4c footer:1"},
        {"en_GB", WidgetFamily::systemMedium, costs, "topProviders:3"},
    };
    for (const auto& c : cases) {
        // Set before render() builds its view, so that the view is made and painted under this
        // locale.
        QLocale::setDefault(QLocale(QString::fromLatin1(c.locale)));
        const QString name = QStringLiteral("first-hour-%1-%2-%3")
                                 .arg(QLatin1String(c.locale), QLatin1String(familyName(c.family)),
                                      QString::fromStdString(widget_option::rawValue(c.entry.mode)));
        EXPECT_EQ(render(c.entry, c.family, name).join(QLatin1Char(' ')).toStdString(), c.expected)
            << name.toStdString();
    }
    // The default locale holds for the whole process; left as it was, the last one of the table
    // would format the numbers and times of the tests that follow.
    QLocale::setDefault(QLocale::c());
}

TEST(SpendWidgetView, StateBlocksAndLinks) {
    auto none = fixture(WidgetDisplayMode::customWindows, WidgetStyle::rows);
    none.hasData = false;
    render(none, WidgetFamily::systemSmall, QStringLiteral("nodata-small"));
    // The arrangements of these two are not compared: what is checked is render()'s own
    // expectation that the text fits.
    render(none, WidgetFamily::systemMedium, QStringLiteral("privacy-medium"), {.privacyMode = true});

    useBundledFont();
    SpendWidgetView view(fixture(WidgetDisplayMode::customWindows, WidgetStyle::rows), WidgetFamily::systemMedium, {});
    // Paints the view once, so that the click and linkAt() below meet a drawn widget.
    view.grab();
    QSignalSpy spy(&view, &SpendWidgetView::linkActivated);
    // The point is in the view's own coordinates and lies on a part that links to the provider of
    // the fixture's first row. Another first row or a moved heading needs another point.
    QTest::mouseClick(&view, Qt::LeftButton, {}, QPoint(60, 14));
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(spy.at(0).at(0).toUrl(), CorvaneDeepLinkRoute::providerURL(QStringLiteral("claude-subscription")));
    // Close to the corner, away from the providers' parts, the answer is the overview link.
    EXPECT_EQ(view.linkAt(QPoint(2, 2)).toString(), QStringLiteral("corvane://open?screen=overview"));
}

// Under a Polish interface every text the view paints (headers, hints,
// budget lines, state blocks) is answered by the Polish table, and still fits.
TEST(SpendWidgetView, EveryPaintedTextIsPolishUnderAPolishInterface) {
    useBundledFont();
    // One probe lasts for the whole test, so the two expectations at the end speak for all the
    // views: four entries for each of twelve combinations of mode, style and family, and two more
    // without data.
    corvane::testing::PolishLookupProbe polish;
    ASSERT_TRUE(polish.loaded());
    for (const auto mode : {WidgetDisplayMode::customWindows, WidgetDisplayMode::budgetTotal})
        for (const auto style : {WidgetStyle::rows, WidgetStyle::gauge})
            for (const auto family : {WidgetFamily::systemSmall, WidgetFamily::systemMedium, WidgetFamily::systemLarge}) {
                // The prefix keeps these pictures from overwriting those of the same combinations
                // in the first test.
                const QString name = QStringLiteral("pl-%1-%2-%3")
                                         .arg(QString::fromStdString(widget_option::rawValue(mode)),
                                              QString::fromStdString(widget_option::rawValue(style)),
                                              QLatin1String(familyName(family)));
                render(fixture(mode, style), family, name);
                // No budget, a subscription without a price, nothing picked.
                auto unpriced = fixture(mode, style);
                unpriced.customWindowRows.clear();
                // allWindows stays filled here, so this is the case of windows on offer with none
                // picked, unlike the bare entry below.
                unpriced.showsPickHint = true;
                unpriced.budgetMonitoringEnabled = false;
                unpriced.hasUnknownSubscriptionPrice = true;
                render(unpriced, family, name + QStringLiteral("-unpriced"));
                // No window at all: every subscription switched off.
                auto bare = fixture(mode, style);
                bare.customWindowRows.clear();
                bare.allWindows.clear();
                render(bare, family, name + QStringLiteral("-bare"));
                // The one provider chosen switched off.
                auto off = fixture(mode, style);
                off.customWindowRows.clear();
                off.switchedOffChoice = {"Claude"};
                render(off, family, name + QStringLiteral("-switched-off"));
                // A second view, because render() returns only the arrangements and its own view
                // is gone by then.
                SpendWidgetView view(bare, family, {});
                view.grab();
                EXPECT_TRUE(view.elidedTexts().isEmpty()) << view.elidedTexts().join('|').toStdString();
            }
    auto none = fixture(WidgetDisplayMode::customWindows, WidgetStyle::rows);
    none.hasData = false;
    render(none, WidgetFamily::systemMedium, QStringLiteral("pl-nodata-medium"));
    render(none, WidgetFamily::systemMedium, QStringLiteral("pl-privacy-medium"), {.privacyMode = true});
    // Guards the next check: if the view had looked up no text at all, the list of unanswered ones
    // would be empty too and the test would pass without having seen anything.
    EXPECT_TRUE(polish.askedContexts().contains(QStringLiteral("SpendWidgetView")));
    EXPECT_EQ(polish.unanswered().join('\n').toStdString(), "");
}

// The budget summary of every family on every day of the calendar table,
// under and over the budget, in English and in Polish with its own amounts:
// nothing only an ellipsis ends, the whole line drawn (wrapped where it
// must), and the days counted as a person counts them.
TEST(SpendWidgetView, EveryBudgetLineIsWholeOnEveryDayOfTheCalendarTable) {
    useBundledFont();
    struct Language {
        const char* locale;
        bool polish;
        const char* lastDay;
    } languages[] = {{"en_US", false, "last day"}, {"pl_PL", true, "ostatni dzień"}};
    for (const auto& language : languages) {
        // Filled only in the Polish pass and destroyed at its end. In the English pass it stays
        // empty, so no Polish table answers there.
        std::optional<corvane::testing::PolishLookupProbe> polish;
        if (language.polish) {
            polish.emplace();
            ASSERT_TRUE(polish->loaded());
        }
        QLocale::setDefault(QLocale(QString::fromLatin1(language.locale)));
        for (const auto& day : corvane::testing::calendarDays()) {
            // Stands before instant(), daysLeftInCycle() and cycleReset() are called and lasts
            // until this day is done, so the day's instant, its count and the painted text are all
            // worked out under the same zone.
            corvane::testing::ProcessTimeZone zone(day.zone);
            const Date at = day.instant();
            // Against the budget of 170 these are 5.00 under, 4.25 over and 1,064.50 over, the
            // last one long enough to strain the small widget's line.
            for (const double spend : {165.0, 174.25, 1234.5}) {
                auto entry = fixture(WidgetDisplayMode::budgetTotal, WidgetStyle::rows);
                entry.date = at;
                entry.writtenAt = at - 1min;
                entry.spendUSD = spend;
                entry.budgetUSD = 170;
                // Replaces the fixture's fixed nine days with the program's own calculation for
                // this instant, so the calendar table tests that calculation and not only the
                // wording.
                entry.daysLeftInCycle = SpendEntries::daysLeftInCycle(at);
                entry.cycleResetAt = SpendEntries::cycleReset(at);
                for (const auto family :
                     {WidgetFamily::systemSmall, WidgetFamily::systemMedium, WidgetFamily::systemLarge}) {
                    // The amount goes in as whole cents, 174.25 as "17425c", which keeps a decimal
                    // point out of the picture's file name.
                    const std::string name = std::string(language.locale) + " " + day.name + " " +
                                             familyName(family) + " " + std::to_string(std::lround(spend * 100)) + "c";
                    SpendWidgetView view(entry, family, {});
                    if (const QString shots = qEnvironmentVariable("CORVANE_WIDGET_SHOTS"); !shots.isEmpty()) {
                        QDir().mkpath(shots);
                        view.grab().save(shots + QLatin1Char('/') + QString::fromStdString(name) + ".png");
                    }
                    // A wrapped line is painted in pieces. Joined with spaces and simplified, the
                    // pieces read as one line again and can be searched for the whole sentence.
                    const QString painted =
                        corvane::testing::paintedTexts(&view).join(QLatin1Char(' ')).simplified();
                    EXPECT_EQ(view.elidedTexts().join(QStringLiteral(" | ")).toStdString(), "") << name;
                    // Looks for the ellipsis character in what was really drawn, so one that the
                    // view does not report in elidedTexts() is found as well.
                    EXPECT_FALSE(painted.contains(QChar(0x2026))) << name << ": " << painted.toStdString();
                    // budgetLineText() takes a row size, not a family, so the family is translated
                    // here.
                    const auto size = family == WidgetFamily::systemSmall    ? WidgetRowSize::small
                                      : family == WidgetFamily::systemMedium ? WidgetRowSize::medium
                                                                             : WidgetRowSize::large;
                    const QString line = widget_view::budgetLineText(entry, size);
                    EXPECT_TRUE(painted.contains(line.simplified()))
                        << name << ": " << line.toStdString() << " in " << painted.toStdString();
                    // The small widget's line only has to be painted whole; how it ends is not
                    // checked.
                    if (size == WidgetRowSize::small) continue;
                    // Built from the table's own count, while the line was built from the computed
                    // one. A calculation that is a day off thus fails at the next expectation.
                    const QString days = widget_view::daysLeftText(day.daysLeft);
                    EXPECT_TRUE(line.endsWith(days)) << name << ": " << line.toStdString();
                    if (day.daysLeft == 0) {
                        EXPECT_EQ(days.toStdString(), language.lastDay) << name;
                    }
                    // Finds a zero standing alone before a space, as in "0 days left". In "10 days
                    // left" or "170 " a digit stands before the zero, so there is no word boundary
                    // and no match.
                    EXPECT_FALSE(line.contains(QRegularExpression(QStringLiteral("\\b0 "))))
                        << name << ": " << line.toStdString();
                }
            }
        }
    }
    QLocale::setDefault(QLocale::c());
}

// The day counts in both languages: one, a few, many.
TEST(SpendWidgetView, DayCountsFollowTheLanguagesPluralForms) {
    useBundledFont();
    const std::vector<std::pair<int, const char*>> english = {
        {0, "last day"}, {1, "1 day left"}, {2, "2 days left"}, {5, "5 days left"}, {22, "22 days left"}};
    // Runs before the Polish probe exists, so these are the source texts in English.
    for (const auto& [days, text] : english) EXPECT_EQ(widget_view::daysLeftText(days).toStdString(), text);
    corvane::testing::PolishLookupProbe polish;
    ASSERT_TRUE(polish.loaded());
    // Polish uses one form for 1, another for numbers ending in 2 to 4 except 12 to 14, and a
    // third for the rest. That is why 22 goes with 2, while 12, 21 and 25 go with 5. Zero has a
    // text of its own.
    const std::vector<std::pair<int, const char*>> polishForms = {
        {0, "ostatni dzień"},  {1, "został 1 dzień"},  {2, "zostały 2 dni"},   {4, "zostały 4 dni"},
        {5, "zostało 5 dni"},  {12, "zostało 12 dni"}, {21, "zostało 21 dni"}, {22, "zostały 22 dni"},
        {25, "zostało 25 dni"}, {30, "zostało 30 dni"}};
    for (const auto& [days, text] : polishForms) EXPECT_EQ(widget_view::daysLeftText(days).toStdString(), text);
}

// The host hands the entry, its preferences and the moment again on every
// tick: only a change of one of them repaints the widget.
TEST(SpendWidgetView, AnUnchangedEntryOrMomentPaintsNothing) {
    useBundledFont();
    SpendWidgetView view(fixture(WidgetDisplayMode::customWindows, WidgetStyle::rows), WidgetFamily::systemMedium, {});
    // The view has to be on screen here: Qt delivers no paint for an update() on a hidden widget,
    // and nothing could be counted.
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    // Lets the paints of showing the window pass before the counter is installed, so they are not
    // taken for an answer to a tick.
    QApplication::processEvents();
    int paints = 0;
    // Counts the paint events on their way to the view. It returns false, so the view still gets
    // each event and paints as usual.
    struct Counter : QObject {
        int* n;
        explicit Counter(int* count) : n(count) {}
        bool eventFilter(QObject*, QEvent* e) override {
            if (e->type() == QEvent::Paint) ++*n;
            return false;
        }
    } counter(&paints);
    view.installEventFilter(&counter);
    // Hands the view its data as the host does, then runs the event loop, because a requested
    // paint is delivered only there. Qt may merge requests or the platform may add one, so the
    // checks ask for more paints than before and not for an exact number.
    auto tick = [&](const SpendEntry& entry, Date at, SpendWidgetView::Preferences p = {}) {
        view.display(entry, at, p);
        QApplication::processEvents();
    };
    // Built anew and not taken from the view: equal in content but another object, so the view has
    // to compare values to see that nothing changed.
    const auto entry = fixture(WidgetDisplayMode::customWindows, WidgetStyle::rows);
    tick(entry, kSpendNow + 1min);
    const int afterFirst = paints;
    EXPECT_GE(afterFirst, 1);  // the moment moved on
    // Same entry, same moment, same preferences: the one tick that must not paint.
    tick(entry, kSpendNow + 1min);
    EXPECT_EQ(paints, afterFirst);
    tick(entry, kSpendNow + 2min);
    EXPECT_GT(paints, afterFirst);
    const int afterSecond = paints;
    // The moment stays at two minutes, so a paint here can only come from the changed preference.
    tick(entry, kSpendNow + 2min, {.privacyMode = true});
    EXPECT_GT(paints, afterSecond);
}

// A widget with no window to show says why in the middle and offers the
// way to mend it, as a button a click, Tab and Return and a screen reader
// all reach: with no window at all (every subscription switched off, none
// connected) the Providers screen; with windows but none chosen Corvane's
// window choice; a fresh list with the pick hint ends in the latter.
TEST(SpendWidgetView, NothingToShowSaysWhyAndOffersTheWay) {
    useBundledFont();
    auto noWindows = fixture(WidgetDisplayMode::customWindows, WidgetStyle::rows);
    noWindows.customWindowRows.clear();
    noWindows.allWindows.clear();
    auto gaugeNoWindows = fixture(WidgetDisplayMode::customWindows, WidgetStyle::gauge);
    gaugeNoWindows.customWindowRows.clear();
    gaugeNoWindows.allWindows.clear();
    auto noneChosen = fixture(WidgetDisplayMode::customWindows, WidgetStyle::rows);
    noneChosen.customWindowRows.clear();
    // Keeps the case honest: without a window on offer this entry would be the same as the one
    // with no windows and would lead to the providers.
    ASSERT_FALSE(noneChosen.allWindows.empty());
    auto hinted = fixture(WidgetDisplayMode::customWindows, WidgetStyle::rows);
    hinted.showsPickHint = true;
    // The only windows chosen are of a provider since switched off.
    auto switchedOff = noneChosen;
    // Copied from the entry with none chosen, so windows are still on offer. The expected
    // arrangement is nevertheless "switchedOff:alone", which means that the switched-off choice is
    // named before the general request to choose.
    switchedOff.switchedOffChoice = {"Claude"};
    auto twoOff = noneChosen;
    // Two names turn the sentence into the plural, both in its verb and in "switch them on".
    twoOff.switchedOffChoice = {"Claude", "Gemini"};
    const QString off = QStringLiteral("Claude is switched off \u2014 switch it on in Corvane");
    const QString bothOff = QStringLiteral("Claude, Gemini are switched off \u2014 switch them on in Corvane");
    const QString providers = QStringLiteral("Nothing to show \u2014 switch on or connect a provider in Corvane");
    const QString choose = QStringLiteral("No windows chosen \u2014 choose them in Corvane");
    const QUrl toProviders = CorvaneDeepLinkRoute::providersURL();
    const QUrl toChoice = CorvaneDeepLinkRoute::widgetCustomizeURL();
    // The entries, texts and links are references to the locals above. The text has to stay one: a
    // check below compares its address with that of `choose` to know which cases expect the window
    // choice, and a copy would never match.
    const struct {
        const char* name;
        const SpendEntry& entry;
        WidgetFamily family;
        const char* arrangement;
        const QString& text;
        const QUrl& link;
    } cases[] = {
        {"no-windows-small", noWindows, WidgetFamily::systemSmall, "providers:alone", providers, toProviders},
        {"no-windows-medium", noWindows, WidgetFamily::systemMedium, "providers:alone", providers, toProviders},
        {"no-windows-large", noWindows, WidgetFamily::systemLarge, "providers:alone", providers, toProviders},
        {"no-windows-gauge-small", gaugeNoWindows, WidgetFamily::systemSmall, "providers:alone", providers, toProviders},
        {"no-windows-gauge-medium", gaugeNoWindows, WidgetFamily::systemMedium, "providers:alone", providers,
         toProviders},
        {"none-chosen-small", noneChosen, WidgetFamily::systemSmall, "pick:alone", choose, toChoice},
        {"none-chosen-medium", noneChosen, WidgetFamily::systemMedium, "pick:alone", choose, toChoice},
        {"none-chosen-large", noneChosen, WidgetFamily::systemLarge, "pick:alone", choose, toChoice},
        {"switched-off-small", switchedOff, WidgetFamily::systemSmall, "switchedOff:alone", off, toProviders},
        {"switched-off-medium", switchedOff, WidgetFamily::systemMedium, "switchedOff:alone", off, toProviders},
        {"switched-off-large", switchedOff, WidgetFamily::systemLarge, "switchedOff:alone", off, toProviders},
        {"two-switched-off-medium", twoOff, WidgetFamily::systemMedium, "switchedOff:alone", bothOff, toProviders},
        {"hinted-medium", hinted, WidgetFamily::systemMedium, "pick", choose, toChoice},
        {"hinted-large", hinted, WidgetFamily::systemLarge, "pick", choose, toChoice},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QStringList arrangements = render(c.entry, c.family, QString::fromLatin1(c.name));
        // Only asks that the arrangement is among those reported, since the hinted widgets also
        // list their rows.
        EXPECT_TRUE(arrangements.contains(QLatin1String(c.arrangement))) << arrangements.join(' ').toStdString();
        SpendWidgetView view(c.entry, c.family, {});
        // Painted whole, wrapped where it must be, never elided.
        const QString painted = corvane::testing::paintedTexts(&view).join(' ');
        // Non-breaking spaces become plain ones and runs of space shrink to one, so the sentence
        // is found wherever it was wrapped.
        EXPECT_TRUE(QString(painted).replace(QChar(0x00a0), QLatin1Char(' ')).simplified().contains(c.text))
            << painted.toStdString();
        // Works both ways: the choice text has to be there in its own cases and must not appear in
        // the others.
        EXPECT_EQ(painted.contains(QStringLiteral("No windows chosen")), &c.text == &choose);
        EXPECT_TRUE(view.elidedTexts().isEmpty()) << view.elidedTexts().join('|').toStdString();
        // The button is the last stop; Tab reaches it and Return opens its way.
        ASSERT_GE(view.stopCount(), 1);
        QSignalSpy opened(&view, &SpendWidgetView::linkActivated);
        // As many Tabs as there are stops: the first press takes the first stop, so with three
        // stops the third press ends on the last and does not go past it.
        for (int i = 0; i < view.stopCount(); ++i) QTest::keyClick(&view, Qt::Key_Tab);
        EXPECT_EQ(view.focusedLink(), c.link);
        // Read while the focus is still on the button, before Return is sent.
        const QRect button = view.focusedRect();
        EXPECT_TRUE(view.rect().contains(button));
        QTest::keyClick(&view, Qt::Key_Return);
        // Fatal, because the next line reads the first recorded signal.
        ASSERT_EQ(opened.count(), 1);
        EXPECT_EQ(opened.at(0).at(0).toUrl(), c.link);
        EXPECT_EQ(view.linkAt(button.center()), c.link);
        if (QByteArray(c.arrangement).endsWith(":alone")) {
            // In the middle of the widget, not at an edge.
            EXPECT_LT(std::abs(button.center().y() - view.height() / 2), view.height() / 6);
        }
        // One and the same part has to carry the text, the button role and the focus; three parts
        // with one of these each do not count.
        bool named = false;
        for (const auto& part : kit::accessibleParts(&view))
            named |= part.name == c.text && part.role == QAccessible::Button && part.focusable;
        EXPECT_TRUE(named) << "a reader hears a button by that name";
    }
}

// A provider's name too long for its line in the list of top providers is
// elided at the size of the other names there, not shrunk to a few pixels
// beside them; the whole name stays in its tooltip.
TEST(SpendWidgetView, AnElidedNameIsDrawnAtTheSizeOfTheNamesBesideIt) {
    useBundledFont();
    auto longCost = fixture(WidgetDisplayMode::budgetTotal, WidgetStyle::rows);
    // Changes the second provider and leaves "Gemini", the third, as the short name to measure
    // against.
    longCost.topProviders[1].provider = "OpenAI API of the research organisation in Warsaw and Krakow";
    const struct {
        const char* name;
        SpendEntry entry;
        WidgetFamily family;
        std::vector<QString> names;
    } lists[] = {
        {"top providers, medium", longCost, WidgetFamily::systemMedium,
         {QStringLiteral("OpenAI API of the research organisation in Warsaw and Krakow"), QStringLiteral("Gemini")}},
        {"top providers, large", longCost, WidgetFamily::systemLarge,
         {QStringLiteral("OpenAI API of the research organisation in Warsaw and Krakow"), QStringLiteral("Gemini")}},
    };
    for (const auto& list : lists) {
        SCOPED_TRACE(list.name);
        SpendWidgetView view(list.entry, list.family, {});
        view.grab();
        const QString& longName = list.names[0];
        const QString& shortName = list.names[1];
        int longPx = 0, shortPx = 0;
        QString drawnLong;
        // A paint device that passes each drawn piece of text to the callback with its font, so
        // the size compared is the one really used for drawing.
        corvane::testing::TextCapture device(view.size(), [&](const QPointF&, const QTextItem& item, const QTransform&,
                                                             QPainter*) {
            const QString text = item.text();
            if (text == shortName) shortPx = item.font().pixelSize();
            // Recognizes the elided name by its beginning: "OpenAI API…" without its last
            // character is a start of the full name. The length check keeps out very short texts,
            // above all a single character, which would leave an empty start that matches any
            // name.
            if (text.size() > 3 && longName.startsWith(text.left(text.size() - 1)) && text != shortName) {
                longPx = item.font().pixelSize();
                drawnLong = text;
            }
        });
        view.render(&device);
        // Without this, two names that were never drawn would both stay at 0 and pass as equal.
        ASSERT_GT(shortPx, 0);
        EXPECT_EQ(longPx, shortPx) << drawnLong.toStdString();
        EXPECT_TRUE(view.elidedTexts().contains(longName)) << view.elidedTexts().join('|').toStdString();
    }
}

// One to three windows leave no half of a medium or large widget empty: the
// rows go a size up and spread over the height, the data's age at the bottom;
// so does one window waiting for its refresh.
TEST(SpendWidgetView, AFewRowsFillTheWidgetsHeight) {
    useBundledFont();
    auto three = fixture(WidgetDisplayMode::customWindows, WidgetStyle::rows);
    three.customWindowRows.resize(3);
    // Made from the first row, whose reset is still ahead and which has a value, so it shows a
    // percentage. The waiting entry below is the opposite case.
    auto one = three;
    one.customWindowRows.resize(1);
    auto waiting = three;
    waiting.customWindowRows = {fixtureRows()[5]};  // its reset passed five minutes ago
    const struct {
        const char* name;
        const SpendEntry& entry;
    } lists[] = {{"three", three}, {"one", one}, {"one-waiting", waiting}};
    for (const auto& list : lists)
    for (const auto family : {WidgetFamily::systemMedium, WidgetFamily::systemLarge}) {
        SCOPED_TRACE(std::string(list.name) + " " + familyName(family));
        render(list.entry, family, QStringLiteral("few-%1-%2").arg(QLatin1String(list.name), QLatin1String(familyName(family))));
        SpendWidgetView view(list.entry, family, {});
        const QImage image = view.grab().toImage();
        const QColor fill = image.pixelColor(image.width() / 2, 4);
        // The same measure of ink as in the budget summary's test, with narrower margins at the
        // sides.
        auto inked = [&](int y) {
            for (int x = 16; x < image.width() - 16; ++x) {
                const QColor c = image.pixelColor(x, y);
                if (std::abs(c.red() - fill.red()) + std::abs(c.green() - fill.green()) +
                        std::abs(c.blue() - fill.blue()) > 60)
                    return true;
            }
            return false;
        };
        // The bands: empty runs of lines, top to bottom.
        std::vector<int> bands{0};
        // An empty line lengthens the last band; the first inked line after a band opens a new
        // one, and further inked lines leave that at 0. Three empty lines, two inked and five
        // empty thus give 3 and 5. The outer 8 lines are left out at both ends.
        for (int y = 8; y < image.height() - 8; ++y) {
            if (!inked(y)) ++bands.back();
            else if (bands.back() > 0) bands.push_back(0);
        }
        const int longest = *std::max_element(bands.begin(), bands.end());
        if (list.entry.customWindowRows.size() >= 3) {
            // Three rows have to spread: in an image 400 pixels high no empty band may reach 80.
            EXPECT_LT(longest, image.height() / 5) << "an empty band of " << longest << " px";
        } else {
            // One row stands large in the middle, between the heading (or
            // the top) and the bottom line, not at the top over an empty widget.
            ASSERT_GE(bands.size(), 3u);
            // The large widget has a heading, so its first band lies over the heading and the
            // second between heading and row; the medium one has the row after its first band.
            // From the end, the last band lies under the bottom line and the one before it between
            // row and bottom line. The check for three bands keeps these positions valid.
            const int above = family == WidgetFamily::systemLarge ? bands[1] : bands[0];
            const int below = bands[bands.size() - 2];
            // The two gaps may differ by less than an eighth of the height, under 50 of 400
            // pixels.
            EXPECT_LT(std::abs(above - below), image.height() / 8) << above << " px above, " << below << " below";
            EXPECT_LT(longest, image.height() * 2 / 5) << "an empty band of " << longest << " px";
        }
        // Words in a figure's place are drawn at the countdown's size, not a percentage's.
        int figure = 0, words = 0, countdown = 0;
        // Collects sizes while the view is drawn: the largest text ending in a percent sign, the
        // largest beginning with the countdown's arrow, and the words that replace a figure. A
        // size left at 0 means that no such text was drawn.
        corvane::testing::TextCapture device(view.size(), [&](const QPointF&, const QTextItem& item, const QTransform&,
                                                             QPainter*) {
            const int px = item.font().pixelSize();
            if (item.text().endsWith(QLatin1Char('%'))) figure = std::max(figure, px);
            if (item.text() == QStringLiteral("Awaiting refresh")) words = px;
            if (item.text().startsWith(QChar(0x21ba))) countdown = std::max(countdown, px);
        });
        view.render(&device);
        // Only the waiting window draws the words. They may be one pixel larger than the
        // countdown, and fail if no countdown was drawn. The other entries have to show a
        // percentage.
        if (words > 0) EXPECT_LE(words, countdown + 1) << "Awaiting refresh at " << words << " px";
        else EXPECT_GT(figure, 0);
        // One window with its figure: a size larger still.
        if (list.entry.customWindowRows.size() == 1 && words == 0)
            EXPECT_TRUE(view.arrangements().contains(QStringLiteral("largest")))
                << view.arrangements().join(' ').toStdString();
        EXPECT_TRUE(view.allFitted());
        EXPECT_TRUE(view.elidedTexts().isEmpty()) << view.elidedTexts().join('|').toStdString();
    }
}
