/*
 * Drives the provider detail sheet, its usage-windows section and its history charts as live Qt
 * widgets, and checks them by object name, text, colour, scroll position and lifetime. The chart
 * tests fill a ProviderDetailHistory by hand and pass it straight to makeHistoryChart, so they
 * wait for nothing. The sheet tests create DetailStores, then a sheet over it, and wait for
 * historyApplied before they look, because the history is read on the worker pool and applied
 * later on the GUI thread. The stores have to outlive both the sheet and its load, and app() has
 * to run before the first widget is made.
 */
#include <gtest/gtest.h>

#include <QApplication>

#include <atomic>
#include <cmath>
#include <future>
#include <QFontDatabase>
#include <QLabel>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <QRegularExpression>
#include <QTimeZone>
#include <QtCharts/QAreaSeries>
#include <QtCharts/QCategoryAxis>
#include <QtCharts/QChartView>
#include <QtCharts/QLineSeries>
#include <QtCharts/QValueAxis>

#include "app/screens/providers/detail/ProviderDetailSheet.h"
#include "platform/base/atomic_file.h"
#include "platform/base/background_work.h"
#include "shared/detail/StatsSelection.h"
#include "shared/history/HourlyUsageStore.h"
#include "shared/history/UsageHistoryStore.h"
#include "shared/storage/CorvaneStorageContext.h"
#include "testing/test_root.h"

using namespace corvane;
using namespace std::chrono_literals;

namespace {
// An empty map is allowed and gives a provider without usage windows, as the range test at the end
// of the axis cases uses it.
Provider claude(std::map<std::string, UsageState> windows) {
    ProviderInit init;
    init.displayName = "Claude";
    init.slug = "claude-subscription";
    init.windowStates = std::move(windows);
    return Provider(std::move(init));
}
// Here p is the used share as a fraction, so 0.42 shows as 42 %, and reset is the moment the
// window starts afresh. The reading is stamped with the current time, so it counts as recent.
UsageState state(double p, Date reset) { return UsageState(0, dateNow(), Confidence::official, std::nullopt, reset, p); }

// The stores a sheet reads, on the test's stack. A sheet's history load reads
// them on the process's worker pool, so they go only once the pool has run
// what was posted: a test may close its sheet before the load returns.
struct DetailStores {
    // Without arguments the day store gets no file and no other copy to rebuild from. The
    // slow-load test passes both, to steer how the store reads its days.
    explicit DetailStores(std::optional<std::filesystem::path> daysFile = std::nullopt,
                          UsageHistoryStore::OtherCopy otherDays = {})
        : days(std::move(daysFile), std::move(otherDays)) {}
    // The body of a destructor runs before the members are destroyed, so the stores are still
    // whole while this waits.
    ~DetailStores() {
        // The wait is bounded: if the pool is still busy after five seconds the test fails here
        // with a message instead of hanging.
        EXPECT_TRUE(platform::processWorkers().waitUntilIdle(std::chrono::steady_clock::now() + 5s))
            << "a history load still reads the stores";
    }
    // The result points into this object, so it must not be used after it. The refresh interval is
    // left out, which gives the sheet its default of 15 minutes.
    ProviderDetailServices services() { return {&hourly, &days, &selection}; }
    HourlyUsageStore hourly{std::nullopt, 100};
    UsageHistoryStore days;
    StatsSelectionModel selection{CorvaneStorageContext::current().standardDefaults()};
};
QApplication& app() {
    // QApplication keeps references to argc and argv for as long as it lives, so they are static
    // rather than locals of the first call.
    static int argc = 1;
    static char name[] = "test";
    static char* argv[] = {name};
    // Left alive to the end: the charts' and fonts' statics outlive the tests.
    static auto* a = new QApplication(argc, argv);
    return *a;
}
}  // namespace

TEST(ProviderDetailSheetTest, LimitsSectionRowsDividersAndElision) {
    app();
    Date now = dateNow();
    // The third name is far too long for a narrow row, which is what brings out the elision below.
    // Three windows also make the divider count telling: dividers go between rows, so three rows
    // have two.
    auto p = claude({{"five_hour", state(0.42, now + 2h)},
                     {"seven_day", state(0.85, now + 50h)},
                     {"a window with an exceedingly long descriptive name of many words", state(0.1, now + 90h)}});
    ProviderLimitsSection section(p, std::nullopt, now);
    // Whether a name fits depends on the font as well as the width, so both are set before the
    // section is shown and laid out.
    section.setFont(QFontDatabase::systemFont(QFontDatabase::GeneralFont));
    section.setFixedWidth(300);
    section.show();
    QApplication::processEvents();
    EXPECT_EQ(section.findChildren<QWidget*>("provider-detail-window-row").size(), 3);
    EXPECT_EQ(section.findChildren<QFrame*>("provider-detail-divider").size(), 2);
    auto names = section.findChildren<QLabel*>("provider-detail-window-name");
    auto used = section.findChildren<QLabel*>("provider-detail-window-used");
    ASSERT_EQ(names.size(), 3);
    // U+2026 is the ellipsis that elided text ends with. One elided name is enough, as the short
    // names may fit whole.
    bool someElided = false;
    for (auto* n : names) someElided |= n->text().endsWith(QChar(0x2026));
    EXPECT_TRUE(someElided);
    for (auto* u : used) EXPECT_TRUE(u->text().endsWith("% used")) << u->text().toStdString();
}

TEST(ProviderDetailSheetTest, HourlyChartDrawsEachRunAsItsOwnUnstackedSeries) {
    app();
    Date now = dateNow();
    ProviderDetailHistory h;
    // The axis spans twelve hours while the points lie in the last six, so the range comes from
    // these two fields and not from the points.
    h.from = now - 12h;
    h.to = now;
    using P = HourlyUsageStore::Point;
    // The first two entries are one window before and after a reset: the key is the same, the run
    // number goes from 0 to 1 and the use falls from 0.9 to 0.03. The third window ends at 1.03,
    // over its limit, to test the top of the axis.
    h.segments = {{"five_hour", "5h", 0, {P{now - 6h, 0.5}, P{now - 5h, 0.9}}},
                  {"five_hour", "5h", 1, {P{now - 4h, 0.03}, P{now - 3h, 0.2}}},
                  {"seven_day", "7d", 0, {P{now - 6h, 0.4}, P{now - 1h, 1.03}}}};
    std::unique_ptr<QWidget> chart(makeHistoryChart(CorvaneStatsGranularity::hourly, h));
    auto* view = qobject_cast<QChartView*>(chart.get());
    ASSERT_TRUE(view);
    std::vector<QLineSeries*> lines;
    std::set<QRgb> colours;
    // The chart lists areas and lines side by side. An area's two edges are not listed as series
    // of their own, so the lines collected here are the three drawn ones.
    for (auto* s : view->chart()->series()) {
        if (auto* area = qobject_cast<QAreaSeries*>(s)) {
            // A lower edge at zero shows that the area stands on the axis; in a stacked chart it
            // would rest on the series below.
            EXPECT_EQ(area->lowerSeries()->points().front().y(), 0);
            continue;
        }
        auto* line = qobject_cast<QLineSeries*>(s);
        ASSERT_TRUE(line);
        lines.push_back(line);
        colours.insert(line->pen().color().rgb());
    }
    ASSERT_EQ(lines.size(), 3u);
    // Three lines in two colours: the colour belongs to the window, so both runs of five_hour
    // share one. The steepest fall allowed within a line is 50 points, while joining the two runs
    // would make one of 87, from 90 to 3.
    EXPECT_EQ(colours.size(), 2u);
    // No line joins the fall from 90 % to 3 %.
    for (auto* line : lines)
        for (int i = 1; i < line->count(); ++i) EXPECT_GT(line->at(i).y() - line->at(i - 1).y(), -50);
    // Each area's upper edge is its own line.
    for (auto* s : view->chart()->series())
        if (auto* area = qobject_cast<QAreaSeries*>(s)) {
            // An area and its line carry the same object name, which is how the pair is found
            // whatever the order of the series.
            auto twin = std::find_if(lines.begin(), lines.end(), [&](auto* l) { return l->objectName() == area->objectName(); });
            ASSERT_NE(twin, lines.end());
            EXPECT_EQ(area->upperSeries()->points(), (*twin)->points());
        }
    // The points are fractions and the axis is in percent, so 1.03 is drawn at 103 and needs an
    // axis that reaches beyond 100.
    auto* y = qobject_cast<QValueAxis*>(view->chart()->axes(Qt::Vertical).front());
    EXPECT_EQ(y->max(), 105);
    EXPECT_LE(103, y->max());
    // The areas' own lines go with the chart: a rebuild drops the old one.
    std::vector<QPointer<QLineSeries>> edges;
    // QAreaSeries does not own its edge lines, so something else in the chart has to delete them.
    // The guarded pointers are taken while the chart lives and turn null when their line is
    // deleted; three areas with two edges make six.
    for (auto* s : view->chart()->series())
        if (auto* area = qobject_cast<QAreaSeries*>(s)) edges.insert(edges.end(), {area->upperSeries(), area->lowerSeries()});
    ASSERT_EQ(edges.size(), 6u);
    chart.reset();
    for (const auto& edge : edges) EXPECT_TRUE(edge.isNull()) << "an area's line outlived its chart";

    // With no buckets the factory still returns a widget, the empty state, so a caller never has
    // to handle null here.
    ProviderDetailHistory empty;
    std::unique_ptr<QWidget> none(makeHistoryChart(CorvaneStatsGranularity::daily, empty));
    EXPECT_EQ(none->objectName(), "provider-detail-history-empty");
}

// The daily and monthly axis marks follow the range's limit, not the number
// of days or months recorded so far: a new user with 25 recorded days in a
// 365-day range gets marks every second month, not every week.
TEST(ProviderDetailSheetTest, AxisMarksFollowTheRangeNotTheRecordedCount) {
    app();
    const QTimeZone zone = QTimeZone::systemTimeZone();
    // Days are added to the calendar date and only then turned into local midnight. Adding 24
    // hours at a time would drift off midnight when the clocks change.
    auto day = [&](int offset) {
        return Date(std::chrono::milliseconds(QDate(2025, 1, 6).addDays(offset).startOfDay(zone).toMSecsSinceEpoch()));
    };
    // The empty state is not a chart view and yields an empty list, which then fails the lower
    // bound of the marks, as that is at least two in each case.
    auto labels = [](QWidget* chart) {
        QStringList out;
        auto* view = qobject_cast<QChartView*>(chart);
        if (!view) return out;
        for (auto* axis : view->chart()->axes(Qt::Horizontal))
            if (auto* category = qobject_cast<QCategoryAxis*>(axis)) out = category->categoriesLabels();
        return out;
    };
    // The form of a mark tells which scale was chosen: a bare month name has no digit, while a day
    // mark is a month name followed by a number.
    static const QRegularExpression monthOnly(QStringLiteral("^\\D+$"));
    static const QRegularExpression monthAndDay(QStringLiteral("^\\D+ \\d+$"));
    struct Case {
        const char* name;
        CorvaneStatsGranularity granularity;
        int limit;        // the range's days or months
        int recorded;     // days or months in the store
        int spacing;      // days between recorded days
        int fewest, most; // marks expected
        const QRegularExpression* form;
    };
    // In the first case 25 days spaced 10 apart run from 6 January to 3 September, so marks every
    // second month come to about four. With 25 days on a 30-day range the dates end on 30 January
    // and the marks name days. Four recorded months give two marks on a 12-month range but four on
    // a 6-month one.
    const Case cases[] = {
        {"365 days, 25 recorded over eight months", CorvaneStatsGranularity::daily, 365, 25, 10, 3, 5, &monthOnly},
        {"90 days, 25 recorded", CorvaneStatsGranularity::daily, 90, 25, 3, 2, 4, &monthOnly},
        {"30 days, 25 recorded", CorvaneStatsGranularity::daily, 30, 25, 1, 3, 5, &monthAndDay},
        {"14 days, 10 recorded", CorvaneStatsGranularity::daily, 14, 10, 1, 4, 6, &monthAndDay},
        {"12 months, 4 recorded", CorvaneStatsGranularity::monthly, 12, 4, 0, 2, 2, &monthOnly},
        {"6 months, 4 recorded", CorvaneStatsGranularity::monthly, 6, 4, 0, 4, 4, &monthOnly},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ProviderDetailHistory h;
        // The limit goes into the field of the granularity under test; the other keeps the default
        // from its declaration.
        h.dailyDays = c.granularity == CorvaneStatsGranularity::daily ? c.limit : 30;
        h.monthlyMonths = c.granularity == CorvaneStatsGranularity::monthly ? c.limit : 6;
        for (int i = 0; i < c.recorded; ++i) {
            if (c.granularity == CorvaneStatsGranularity::daily) {
                // A daily bucket starts and ends on the same day.
                h.buckets.push_back({day(i * c.spacing), day(i * c.spacing), 0.3, std::nullopt, "x"});
            } else {
                // Counting from the first of the month keeps each date valid, where adding months
                // to a 31st would be clamped to shorter months. The spacing is not used for
                // months.
                const QDate month = QDate(2025, 1, 1).addMonths(i);
                h.months.push_back({Date(std::chrono::milliseconds(month.startOfDay(zone).toMSecsSinceEpoch())), 0.4, 0});
            }
        }
        std::unique_ptr<QWidget> chart(makeHistoryChart(c.granularity, h));
        const QStringList marks = labels(chart.get());
        EXPECT_GE(marks.size(), c.fewest) << marks.join(", ").toStdString();
        EXPECT_LE(marks.size(), c.most) << marks.join(", ").toStdString();
        for (const QString& mark : marks) EXPECT_TRUE(c.form->match(mark).hasMatch()) << mark.toStdString();
    }
    // The load takes the limits from the range chosen.
    HourlyUsageStore hourly(std::nullopt, 100);
    // Neither store holds a record and the provider has no windows, so 365 and 12 can only come
    // from the selection. They also differ from the defaults of 30 and 6, so a limit that was
    // never set would show. The load runs right here, on the test's own thread.
    UsageHistoryStore days(std::nullopt);
    CorvaneStatsSelection selection(CorvaneStatsGranularity::daily, {});
    selection.setGranularity(CorvaneStatsGranularity::daily);
    selection.setRange(CorvaneStatsRange::days365);
    EXPECT_EQ(ProviderDetailHistory::load(claude({}), selection, hourly, days, dateNow()).dailyDays, 365);
    selection.setGranularity(CorvaneStatsGranularity::monthly);
    selection.setRange(CorvaneStatsRange::months12);
    EXPECT_EQ(ProviderDetailHistory::load(claude({}), selection, hourly, days, dateNow()).monthlyMonths, 12);
}

TEST(ProviderDetailSheetTest, SheetOpensLoadsHistoryAndClosesOnEscape) {
    app();
    DetailStores stores;
    QWidget host;
    auto p = claude({{"five_hour", state(0.42, dateNow() + 2h)}});
    ProviderDetailSheet sheet(p, stores.services());
    // wait() counts signals that arrive after it is called, so this relies on the load being
    // delivered through the event loop and not from within show().
    QSignalSpy loaded(&sheet, &ProviderDetailSheet::historyApplied);
    sheet.show();
    ASSERT_TRUE(loaded.wait(5000));
    // Two widgets share this name, so a lookup with findChild would reach just one of them.
    EXPECT_EQ(sheet.findChildren<QWidget*>("provider-detail-done").size(), 2);
    for (const char* id : {"provider-detail-current-limits", "provider-detail-wallet", "provider-detail-spend",
                           "provider-detail-history", "provider-detail-activity", "provider-detail-source-health"})
        EXPECT_TRUE(sheet.findChild<QWidget*>(id)) << id;
    EXPECT_EQ(sheet.findChildren<QLabel*>("provider-detail-legend-square").size(), 5);
    // Lets pending layout work finish, as the scroll bar's maximum is not settled before that.
    QApplication::processEvents();
    auto* scroll = sheet.findChild<QScrollArea*>("provider-detail-activity-scroll");
    ASSERT_TRUE(scroll);
    // The activity strip opens at its right-hand end, not at its start.
    EXPECT_EQ(scroll->horizontalScrollBar()->value(), scroll->horizontalScrollBar()->maximum());
    // Escape rejects the dialog, which hides it. This sheet lives on the stack, so it must not
    // delete itself on closing.
    QTest::keyClick(&sheet, Qt::Key_Escape);
    EXPECT_FALSE(sheet.isVisible());
}

// A segment chosen with the keyboard on a sheet scrolled half way: the loads
// it starts (and a load with the same figures) draw the sheet again in place,
// the focus, the scroll position and the cards staying as they are.
TEST(ProviderDetailSheetTest, ItKeepsThePlaceWhileItsHistoryLoadsAgain) {
    app();
    DetailStores stores;
    auto p = claude({{"five_hour", state(0.42, dateNow() + 2h)}, {"seven_day", state(0.7, dateNow() + 90h)}});
    ProviderDetailSheet sheet(p, stores.services());
    QSignalSpy loaded(&sheet, &ProviderDetailSheet::historyApplied);
    // Low enough for the page to need scrolling; the check on the scroll bar's maximum further
    // down makes sure that it does.
    sheet.resize(520, 420);
    sheet.show();
    ASSERT_TRUE(loaded.wait(5000));
    QApplication::processEvents();
    // Qt reports a focus widget only for the active window, and the checks below depend on it.
    QApplication::setActiveWindow(&sheet);
    // Without a name findChild prefers the match nearest to the sheet, so this is the page's own
    // scroll area and not the one inside the activity card.
    auto* page = sheet.findChild<QScrollArea*>();
    ASSERT_NE(page, nullptr);
    // Kept to compare addresses later: a redraw that swapped the page's content would lose focus
    // and scroll position with it.
    QWidget* content = page->widget();
    auto* history = sheet.findChild<QWidget*>("provider-detail-history");
    ASSERT_NE(history, nullptr);
    QToolButton* current = nullptr;
    // The card may hold checked buttons of other groups, so the accessible name of the parent
    // picks out the granularity row.
    for (auto* b : history->findChildren<QToolButton*>())
        if (b->isCheckable() && b->isChecked() && b->parentWidget()->accessibleName() == "History granularity") current = b;
    ASSERT_NE(current, nullptr);
    current->setFocus(Qt::TabFocusReason);
    ASSERT_GT(page->verticalScrollBar()->maximum(), 0);
    // Half way is neither end, so both a jump back to the top and a jump to the bottom would show.
    page->verticalScrollBar()->setValue(page->verticalScrollBar()->maximum() / 2);
    const int scrolled = page->verticalScrollBar()->value();

    QTest::keyClick(current, Qt::Key_Right);  // another granularity: a new load and chart
    // The arrow key moves the focus along with the choice, so the newly chosen button is whichever
    // one has the focus now.
    auto* weekly = qobject_cast<QToolButton*>(QApplication::focusWidget());
    ASSERT_NE(weekly, nullptr);
    ASSERT_NE(weekly, current);
    ASSERT_TRUE(loaded.wait(5000));
    QApplication::processEvents();
    EXPECT_EQ(page->widget(), content);
    // The chart inside the card is new, yet the card around it has to be the same widget.
    EXPECT_EQ(sheet.findChild<QWidget*>("provider-detail-history"), history);
    EXPECT_TRUE(weekly->isChecked());
    EXPECT_EQ(QApplication::focusWidget(), weekly);
    EXPECT_EQ(page->verticalScrollBar()->value(), scrolled);

    // The same figures again: nothing is made again.
    QSet<QWidget*> widgets;
    // Comparing the whole set of widgets catches one that was deleted as well as one that was
    // added.
    for (auto* w : sheet.findChildren<QWidget*>()) widgets.insert(w);
    // Emitted by hand, as nothing in the selection has changed: it starts a load whose result
    // equals the one on show.
    emit stores.selection.changed();
    ASSERT_TRUE(loaded.wait(5000));
    QApplication::processEvents();
    QSet<QWidget*> now;
    for (auto* w : sheet.findChildren<QWidget*>()) now.insert(w);
    EXPECT_EQ(now, widgets);
    EXPECT_EQ(QApplication::focusWidget(), weekly);
    EXPECT_EQ(page->verticalScrollBar()->value(), scrolled);
}

// The header's mark is the accent's dot on a pale square of the same colour,
// no letter; a switched-off provider's mark is paler; and a provider without
// windows says so in the words the rest of the sheet uses for this computer.
TEST(ProviderDetailSheetTest, HeaderMarkIsTheAccentDotAndTheTextsSpeakOfThisComputer) {
    app();
    DetailStores stores;
    ProviderInit init;
    init.displayName = "Northwind";
    init.slug = "northwind-subscription";
    init.brandHex = "#D97706";
    // The same colour as brandHex above, spelled as channels for the comparison.
    const QColor accent(0xD9, 0x77, 0x06);
    // Each call builds its own sheet and leaves init.enabled as it was passed, which is why it is
    // set back to true before the last sheet.
    auto centreAndCorner = [&](bool enabled) {
        init.enabled = enabled;
        ProviderDetailSheet sheet(Provider(init), stores.services());
        QSignalSpy loaded(&sheet, &ProviderDetailSheet::historyApplied);
        sheet.show();
        EXPECT_TRUE(loaded.wait(5000));
        auto* icon = sheet.findChild<QWidget*>(QStringLiteral("provider-detail-icon"));
        EXPECT_TRUE(icon);
        // The fatal assertions of GoogleTest need a function that returns void, so the lambda
        // reports the failure and returns invalid colours instead.
        if (!icon) return std::pair<QColor, QColor>();
        EXPECT_EQ(icon->size(), QSize(40, 40));
        EXPECT_EQ(qobject_cast<QLabel*>(icon), nullptr) << "drawn, not a letter";
        const QImage image = icon->grab().toImage();
        // The mark is 40 by 40, so (20, 20) is the middle of the dot, and (20, 3) lies near the
        // top edge, on the square but outside the dot.
        return std::pair<QColor, QColor>(image.pixelColor(20, 20), image.pixelColor(20, 3));
    };
    const auto [centre, edge] = centreAndCorner(true);
    // The three channel differences together may reach 12, room for rounding and blending but not
    // for another colour.
    EXPECT_LE(std::abs(centre.red() - accent.red()) + std::abs(centre.green() - accent.green()) +
                  std::abs(centre.blue() - accent.blue()), 12)
        << centre.name().toStdString();
    // The square: the accent at 16 % over the card, far lighter than the dot.
    EXPECT_GT(edge.lightness(), centre.lightness() + 60) << edge.name().toStdString();
    // On a white card the accent has a lightness of about 111, the pale square about 232 and the
    // dot at 55 % about 176, so both margins leave room. The square is already so pale that
    // dimming may hardly change it, hence no margin for the edge.
    const auto [dimCentre, dimEdge] = centreAndCorner(false);
    EXPECT_GT(dimCentre.lightness(), centre.lightness() + 20) << "drawn at 55 %";
    EXPECT_GE(dimEdge.lightness(), edge.lightness());

    init.enabled = true;
    ProviderDetailSheet sheet(Provider(init), stores.services());
    QSignalSpy loaded(&sheet, &ProviderDetailSheet::historyApplied);
    sheet.show();
    EXPECT_TRUE(loaded.wait(5000));
    QStringList texts;
    // Collects the text of all labels, hidden ones included, so the unwanted word is looked for in
    // the whole sheet.
    for (auto* l : sheet.findChildren<QLabel*>()) texts << l->text();
    EXPECT_TRUE(texts.contains(QStringLiteral("No usage limit windows in the last refresh on this computer.")))
        << texts.join(" | ").toStdString();
    EXPECT_FALSE(texts.join(" ").contains(QStringLiteral("snapshot")));
}

// Saves the sheet per granularity when CORVANE_DETAIL_SHOT names a folder.
TEST(ProviderDetailSheetTest, PicturesForReview) {
    // Without the variable the test skips before it makes any widget or store.
    const char* folder = std::getenv("CORVANE_DETAIL_SHOT");
    if (!folder) GTEST_SKIP();
    app();
    Date now = dateNow();
    DetailStores stores;
    ProviderInit init;
    init.displayName = "Claude";
    init.slug = "claude-subscription";
    init.monthlyPriceUSD = 20;
    init.monthlyPriceSource = MonthlyPriceSource::userConfirmed;
    init.windowStates = {{"five_hour", state(0.42, now + 2h)}, {"seven_day", state(0.86, now + 50h)},
                         {"seven_day_opus", state(0.97, now + 50h)}};
    Provider p(init);
    // CORVANE_DETAIL_SHOT_HISTORY=1 records a week of samples and a year of days first.
    const bool withHistory = std::getenv("CORVANE_DETAIL_SHOT_HISTORY") != nullptr;
    if (withHistory) {
        using Window = SpendSnapshot::SnapshotWindow;
        // One snapshot holds both windows at the given time. The window lengths are in seconds:
        // 18000 is five hours and 604800 is seven days.
        auto snap = [&](Date at, double session, double week) {
            return SpendSnapshot(
                {.writtenAt = at,
                 .providers = {SpendSnapshot::SnapshotProvider(
                     {.slug = "claude-subscription", .displayName = "Claude", .kind = "subscription",
                      .monthlyPriceUSD = 20,
                      .windows = {Window({.label = "Current session (5h)", .percent = session,
                                          .windowKey = "five_hour", .limitWindowSeconds = 18000}),
                                  Window({.label = "Weekly (7d)", .percent = week, .windowKey = "seven_day",
                                          .limitWindowSeconds = 604800})}})}});
        };
        // Seven days of 48 half hours, recorded from the oldest to now, both ends included: 337
        // samples.
        for (int half = 7 * 48; half >= 0; --half) {
            const Date at = now - std::chrono::minutes(30 * half);
            // Ten half hours make one cycle. At half = 9 the use is 0.03, at half = 0 it is 0.03 +
            // 0.09 * 9 = 0.84, and the step from 10 to 9 is the reset.
            const double session = 0.03 + 0.09 * (9 - half % 10);  // fills for five hours, then resets
            // Rises evenly from 0.1 a week ago to 0.9 now, without a reset.
            const double week = 0.1 + 0.8 * (1.0 - half / double(7 * 48));
            stores.hourly.record(snap(at, session, week), at);
        }
        // 371 days, a few more than the longest daily range of 365, so the year's chart is filled
        // to its start.
        for (int d = 370; d >= 0; --d) {
            const Date at = now - std::chrono::hours(24 * d);
            // A wave between 0.05 and 0.95 that repeats about every 57 days, so the activity
            // squares and the charts show quiet and busy stretches.
            const double peak = 0.5 + 0.45 * std::sin(d / 9.0);
            stores.days.record(snap(at, peak, peak * 0.7), at);
        }
        // Recording may still be going on in the background; the sheets below should read the
        // finished history.
        stores.hourly.waitForPendingWork();
        stores.days.waitForPendingWork();
    }
    for (auto g : stats_granularity::allCases()) {
        // The selection is shared, so choosing before the sheet is built makes its first load use
        // this granularity.
        stores.selection.chooseGranularity(g);
        ProviderDetailSheet sheet(p, stores.services());
        QSignalSpy loaded(&sheet, &ProviderDetailSheet::historyApplied);
        // Tall enough to get the cards into one picture without scrolling.
        sheet.resize(560, 1900);
        sheet.show();
        loaded.wait(5000);
        QTest::qWait(100);
        // The two name prefixes keep a run with recorded history from overwriting the pictures of
        // a run without.
        sheet.grab().save(QString::fromUtf8(folder) + (withHistory ? "/provider-detail-recorded-" : "/provider-detail-") + QString::fromStdString(stats_granularity::rawValue(g)) + ".png");
    }
}

// A sheet closed while its history still loads, here a damaged day file being
// rebuilt (held until the sheet is gone): the load runs to its end after the
// sheet, and its result goes nowhere.
TEST(ProviderDetailSheetTest, ASheetClosedWhileItsHistoryLoadsLeavesTheLoadToEndAlone) {
    app();
    const auto file = corvane::testing::makeTempDir("detail-slow-load") / UsageHistoryStore::fileName;
    // Text that does not parse makes the store rebuild its days, and that asks the callback given
    // to DetailStores below.
    ASSERT_TRUE(platform::writeFileAtomically(file, "{ not a history"));
    std::promise<void> reached;
    std::promise<void> release;
    // The callback may run more than once, and a shared future can be waited on repeatedly.
    std::shared_future<void> released = release.get_future().share();
    // A promise can be fulfilled once; a second set_value would throw, so only the first call
    // reports.
    std::atomic<bool> first{true};
    QPointer<ProviderDetailSheet> watch;
    bool applied = false;
    {
        // The stores live in an inner block on purpose: their destructor waits for the worker
        // pool, so the load has ended by the closing brace.
        DetailStores stores(file, [&] {
            if (first.exchange(false)) reached.set_value();
            // Bounded, so a check that fails before the release leaves the worker held for five
            // seconds at most.
            released.wait_for(5s);
            return std::vector<UsageHistoryDay>{};
        });
        ProviderDetailSheet* sheet =
            openProviderDetailSheet(claude({{"five_hour", state(0.42, dateNow() + 2h)}}), stores.services(), nullptr);
        watch = sheet;
        // The receiver is the application and not the sheet, and the flag is declared outside the
        // block, so a late signal would still be noted.
        QObject::connect(sheet, &ProviderDetailSheet::historyApplied, qApp, [&] { applied = true; });
        ASSERT_EQ(reached.get_future().wait_for(5s), std::future_status::ready) << "the load reads the day file";
        QTest::keyClick(sheet, Qt::Key_Escape);
        // The sheet is deleted through the event loop, which this macro keeps running while the
        // worker is still held in the callback.
        QTRY_VERIFY_WITH_TIMEOUT(watch.isNull(), 5000);  // closed and gone
        // Must come after the sheet is gone and before the block ends: earlier would let the load
        // finish under a living sheet, later would make the stores wait for a held worker.
        release.set_value();
    }
    // The load ended before its stores went; its result, handed to the GUI
    // thread, finds no sheet.
    QCoreApplication::processEvents();
    // Hands out whatever the load posted to the GUI thread, so a result that still reached someone
    // would set the flag before it is read.
    QCoreApplication::sendPostedEvents();
    EXPECT_FALSE(applied);
}
