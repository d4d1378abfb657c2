// The History screen offscreen over a fixture document of three windows: it
// builds in chart and in table mode, a range switch rebuilds each chart once,
// and "Show older observations" grows the table. With CORVANE_HISTORY_SHOT
// set it also saves a picture of the 7-day chart there.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCategoryAxis>
#include <QChart>
#include <QChartView>
#include <QLineSeries>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QSignalSpy>
#include <QTest>
#include <QTableView>

#include <atomic>
#include <cstdlib>

#include "app/screens/history/HistoryScreen.h"
#include "shared/history/UsageHistoryProjection.h"
#include "platform/base/notification_center.h"
#include "shared/snapshot/AppGroupStateLock.h"
#include "shared/snapshot/RecordingStopped.h"
#include "testing/cut_texts.h"
#include "testing/keeps_place.h"
#include "testing/polish_lookup_probe.h"
#include "testing/test_root.h"

#include <QLabel>
#include <fstream>

using namespace corvane;
namespace V = HistoryView;

namespace {

struct App {
    int argc = 1;
    char name[24] = "history_screen_tests";
    char* argv[2] = {name, nullptr};
    QApplication app{argc, argv};
};

const Date kNow = Date(std::chrono::seconds(1'775'000'000));
Date ago(double hours) { return kNow - std::chrono::milliseconds(static_cast<std::int64_t>(hours * 3600000)); }

UsageHistorySample reading(const std::string& id, const std::string& slug, const std::string& key,
                           std::int64_t length, Date at, double fraction, Date reset, std::int64_t segment) {
    return {id, slug, key, length, "", at, static_cast<std::int64_t>(std::llround(fraction * 10000)), std::nullopt,
            reset, segment, UsageHistorySampleOrigin::carrier};
}

// Claude's weekly window (reset four days ago, running out before the next),
// its five-hour session and a Codex week with a long pause.
UsageHistoryFile fixture() {
    UsageHistoryFile file;
    const Date reset1 = ago(96), reset2 = reset1 + std::chrono::hours(168);
    for (double h = 9 * 24; h >= 0; h -= 0.5) {
        const Date at = ago(h);
        const bool second = at >= reset1;
        const double since = (at - (second ? reset1 : reset1 - std::chrono::hours(168))).count() / 3600000.0;
        file.samples.push_back(reading("claude-subscription|seven_day|604800", "claude-subscription", "seven_day",
                                       604800, at, std::min(1.0, 0.009 * since), second ? reset2 : reset1,
                                       second ? 1 : 0));
    }
    for (double h = 48; h >= 0; h -= 0.5) {
        const Date at = ago(h);
        const int window = static_cast<int>((48 - h) / 5);
        const Date reset = ago(48) + std::chrono::hours(5 * (window + 1));
        const double into = (48 - h) - 5 * window;
        file.samples.push_back(reading("claude-subscription|five_hour|18000", "claude-subscription", "five_hour",
                                       18000, at, 0.12 * into, reset, window));
    }
    for (double h = 20 * 24; h >= 1; h -= 2) {
        if (h < 70 && h > 50) continue;  // the computer was off
        file.samples.push_back(reading("chatgpt-subscription|seven_day|604800", "chatgpt-subscription", "seven_day",
                                       604800, ago(h), 0.35 + 0.1 * std::sin(h / 30), kNow + std::chrono::hours(50),
                                       0));
    }
    return file;
}

V::StateProvider fixtureProvider() {
    auto file = std::make_shared<UsageHistoryFile>(fixture());
    return [file](Date at) {
        return V::stateFrom(*file, at, {{"claude-subscription", "Claude"}, {"chatgpt-subscription", "Codex"}});
    };
}

bool waitForState(HistoryScreen& screen) {
    QSignalSpy applied(&screen, &HistoryScreen::stateApplied);
    return applied.wait(10000);
}

}  // namespace

TEST(HistoryScreenTest, BuildsInChartAndTableModeAndRebuildsChartsOncePerRangeSwitch) {
    App app;
    HistoryScreen screen(fixtureProvider(), nullptr, [] { return kNow; });
    screen.resize(900, 1400);
    screen.show();
    EXPECT_EQ(screen.model().subtitle(), "Reading history\u2026");
    ASSERT_TRUE(waitForState(screen));
    // Becoming the active window reloads once more when a state is already
    // there; on a busy machine that comes after the first load, so let it land.
    QSignalSpy later(&screen, &HistoryScreen::stateApplied);
    if (QTest::qWaitForWindowActive(&screen) && later.isEmpty()) later.wait(1000);
    EXPECT_EQ(screen.model().content(), V::Content::series);
    QApplication::processEvents();
    EXPECT_EQ(screen.findChildren<QChartView*>("historyChart").size(), 3);
    const int built = screen.chartBuilds();

    screen.setRange(V::HistoryRange::week);
    QApplication::processEvents();
    EXPECT_EQ(screen.chartBuilds(), built + 3);  // one per card
    EXPECT_EQ(screen.findChildren<QChartView*>("historyChart").size(), 3);

    if (const char* shot = std::getenv("CORVANE_HISTORY_SHOT")) {
        QApplication::processEvents();
        screen.grab().save(QString::fromLocal8Bit(shot));
    }

    screen.setMode(V::DisplayMode::table);
    QApplication::processEvents();
    EXPECT_EQ(screen.chartBuilds(), built + 3);
    auto tables = screen.findChildren<QTableView*>("historyTable");
    ASSERT_EQ(tables.size(), 3);
    // Laid over the chart cards: every table has its rows (its model came along).
    for (auto* t : tables) {
        ASSERT_NE(t->model(), nullptr);
        EXPECT_GT(t->model()->rowCount(), 0);
        EXPECT_GT(t->rowHeight(0), 0);
    }
    QPushButton* more = nullptr;
    for (auto* b : screen.findChildren<QPushButton*>())
        if (b->text() == "Show older observations") more = b;
    ASSERT_NE(more, nullptr);
    more->click();
    QApplication::processEvents();
    auto grown = [&] {
        int n = 0;
        for (const auto& s : screen.model().visible()) n += screen.model().tableLimit(s.seriesID) == 140;
        return n;
    };
    EXPECT_EQ(grown(), 1);
    screen.setRange(V::HistoryRange::day);
    EXPECT_EQ(grown(), 0);
}

// Each range's chart at the width the window first gives the screen: a reset
// an hour or two before now has its cycle caption beside its rule, inside the
// chart, not cut at its edge ("Cy"); nothing else is cut either.
TEST(HistoryScreenTest, ResetCaptionsStayInsideTheChart) {
    App app;
    // And a session that reset ten minutes ago, read once since.
    auto file = std::make_shared<UsageHistoryFile>(fixture());
    const Date reset = kNow - std::chrono::minutes(10);
    for (double h = 4; h >= 0.5; h -= 0.5)
        file->samples.push_back(reading("chatgpt-subscription|five_hour|18000", "chatgpt-subscription", "five_hour",
                                        18000, ago(h), 0.1 * (5 - h), reset, 0));
    file->samples.push_back(reading("chatgpt-subscription|five_hour|18000", "chatgpt-subscription", "five_hour", 18000,
                                    kNow, 0.02, reset + std::chrono::hours(5), 1));
    HistoryScreen screen(
        [file](Date at) {
            return V::stateFrom(*file, at, {{"claude-subscription", "Claude"}, {"chatgpt-subscription", "Codex"}});
        },
        nullptr, [] { return kNow; });
    screen.resize(950, 1800);
    screen.show();
    ASSERT_TRUE(waitForState(screen));
    for (const auto range : {V::HistoryRange::day, V::HistoryRange::week, V::HistoryRange::month}) {
        screen.setRange(range);
        QApplication::processEvents();
        const QStringList faults = corvane::testing::cutTextFaults(&screen);
        EXPECT_TRUE(faults.isEmpty()) << V::rawValue(range) << ":\n  " << faults.join("\n  ").toStdString();
    }
}

// A table read half way down with the keyboard: the 30-second tick, a load of
// the same document and a load with a new reading keep the focus, the page's
// and the table's scroll positions and the current row; a tick that changes
// no text changes, makes and paints no widget.
TEST(HistoryScreenTest, KeepsTheTableBeingReadThroughTicksAndLoads) {
    App app;
    auto file = std::make_shared<UsageHistoryFile>(fixture());
    auto provider = [file](Date at) {
        return V::stateFrom(*file, at, {{"claude-subscription", "Claude"}, {"chatgpt-subscription", "Codex"}});
    };
    HistoryScreen screen(provider, nullptr, [] { return kNow; });
    screen.resize(900, 700);
    screen.setMode(V::DisplayMode::table);
    screen.setRange(V::HistoryRange::week);
    screen.show();
    ASSERT_TRUE(waitForState(screen));
    QSignalSpy later(&screen, &HistoryScreen::stateApplied);
    if (QTest::qWaitForWindowActive(&screen) && later.isEmpty()) later.wait(1000);
    corvane::testing::settle();
    auto tables = screen.findChildren<QTableView*>("historyTable");
    ASSERT_EQ(tables.size(), 3);
    // The first table Tab reaches (a table keeps Tab for its cells once it has the focus).
    QTableView* table = nullptr;
    for (QWidget* w = screen.nextInFocusChain(); w != &screen && !table; w = w->nextInFocusChain())
        if (tables.contains(w)) table = static_cast<QTableView*>(w);
    ASSERT_NE(table, nullptr);
    ASSERT_TRUE(corvane::testing::tabTo(&screen, table));
    auto* page = screen.findChild<QScrollArea*>();
    ASSERT_NE(page, nullptr);
    page->verticalScrollBar()->setValue(page->verticalScrollBar()->maximum() / 2);
    auto* rows = table->verticalScrollBar();
    ASSERT_GT(rows->maximum(), 0);
    rows->setValue(rows->maximum() / 2);
    const QModelIndex chosen = table->indexAt(QPoint(5, table->viewport()->height() / 2));
    table->setCurrentIndex(chosen);
    const QString chosenText = chosen.data().toString();
    const QString topText = table->indexAt(QPoint(5, 2)).data().toString();
    const int pageAt = page->verticalScrollBar()->value();
    auto check = [&](const char* step) {
        EXPECT_EQ(QApplication::focusWidget(), table) << step;
        EXPECT_EQ(page->verticalScrollBar()->value(), pageAt) << step;
        EXPECT_EQ(table->currentIndex().data().toString(), chosenText) << step;
        EXPECT_EQ(table->indexAt(QPoint(5, 2)).data().toString(), topText) << step;
    };

    corvane::testing::settle();  // what the scrolling itself repaints
    const auto widgets = corvane::testing::widgetsUnder(&screen);
    {
        corvane::testing::PaintCounter paints(&screen);
        corvane::testing::fire(screen.findChild<QTimer*>("historyTicker"));
        corvane::testing::settle();
        EXPECT_EQ(corvane::testing::widgetsUnder(&screen), widgets);
        EXPECT_EQ(paints.count(), 0);
    }
    check("tick");

    screen.reload();  // the same document
    ASSERT_TRUE(waitForState(screen));
    corvane::testing::settle();
    EXPECT_EQ(corvane::testing::widgetsUnder(&screen), widgets);
    check("same figures");

    // A newer reading of the weekly window: a row more at the top of its table.
    file->samples.push_back(reading("claude-subscription|seven_day|604800", "claude-subscription", "seven_day", 604800,
                                    kNow - std::chrono::minutes(5), 0.87, ago(96) + std::chrono::hours(168), 1));
    screen.reloadNewGeneration();
    ASSERT_TRUE(waitForState(screen));
    corvane::testing::settle();
    EXPECT_EQ(screen.findChildren<QTableView*>("historyTable").size(), 3);
    EXPECT_TRUE(screen.findChildren<QTableView*>("historyTable").contains(table));
    EXPECT_FALSE(table->model()->match(table->model()->index(0, 1), Qt::DisplayRole, QStringLiteral("87%")).isEmpty());
    check("new figures");
}

// A first hour of readings seen at 30 days: the axis spans the month and marks
// days, not hours; the weekly window, climbing 10 % an hour with three hours to
// its reset, is projected up to the reset (60 %), not on to 100 % after it.
TEST(HistoryScreenTest, AFirstHourAtThirtyDaysSpansTheMonthAndStopsTheProjectionAtTheReset) {
    App app;
    UsageHistoryFile file;
    const Date reset = kNow + std::chrono::hours(3);
    for (int minutes = 60; minutes >= 0; minutes -= 10)
        file.samples.push_back(reading("claude-subscription|seven_day|604800", "claude-subscription", "seven_day",
                                       604800, ago(minutes / 60.0), 0.30 - 0.10 * minutes / 60.0, reset, 0));
    auto shared = std::make_shared<UsageHistoryFile>(file);
    HistoryScreen screen([shared](Date at) { return V::stateFrom(*shared, at, {{"claude-subscription", "Claude"}}); },
                         nullptr, [] { return kNow; });
    screen.setRange(V::HistoryRange::month);
    screen.resize(1000, 900);
    screen.show();
    ASSERT_TRUE(waitForState(screen));
    QApplication::processEvents();
    QApplication::processEvents();
    auto charts = screen.findChildren<QChartView*>("historyChart");
    ASSERT_EQ(charts.size(), 1);
    auto* chart = charts.front()->chart();
    auto* x = qobject_cast<QCategoryAxis*>(chart->axes(Qt::Horizontal).value(0));
    ASSERT_NE(x, nullptr);
    EXPECT_LE(x->min(), double((kNow - std::chrono::hours(24 * 30)).time_since_epoch().count()));
    EXPECT_GE(x->max(), double(reset.time_since_epoch().count()));
    const auto labels = x->categoriesLabels();
    EXPECT_GE(labels.size(), 3);
    for (const auto& label : labels)
        EXPECT_EQ(QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(x->endValue(label))).time(), QTime(0, 0))
            << label.toStdString();

    const QLineSeries* projection = nullptr;
    for (auto* series : chart->series())
        if (auto* line = qobject_cast<QLineSeries*>(series); line && line->pen().widthF() == 1.5) projection = line;
    ASSERT_NE(projection, nullptr);
    ASSERT_EQ(projection->count(), 2);
    EXPECT_EQ(projection->at(1).x(), double(reset.time_since_epoch().count()));
    EXPECT_NEAR(projection->at(1).y(), 60, 0.5);
    if (const char* shot = std::getenv("CORVANE_HISTORY_MONTH_SHOT")) screen.grab().save(QString::fromLocal8Bit(shot));
}

// While the shared folder's lock cannot be used nothing is recorded: the page
// says so, with the file, instead of only growing older; the line goes once a
// lock works again.
TEST(HistoryScreenTest, SaysThatRecordingStoppedWhileTheSharedLockCannotBeUsed) {
    App app;
    const auto folder = corvane::testing::makeTempDir("history-lock");
    const auto taken = folder / "container";
    std::ofstream(taken) << "a file where the shared folder belongs";
    HistoryScreen screen(fixtureProvider(), nullptr, [] { return kNow; });
    screen.resize(900, 1400);
    screen.show();
    ASSERT_TRUE(waitForState(screen));
    auto* line = screen.findChild<QLabel*>("historyRecordingStopped");
    ASSERT_NE(line, nullptr);
    EXPECT_TRUE(line->isHidden());

    EXPECT_FALSE(withAppGroupStateLock(taken, [] {}));
    platform::NotificationCenter::defaultCenter().drainMainThreadQueue();  // as the program's executor does
    QApplication::processEvents();
    EXPECT_TRUE(line->isVisible());
    EXPECT_TRUE(line->text().contains("Recording stopped")) << line->text().toStdString();
    EXPECT_TRUE(line->text().contains(QString::fromStdString(taken.string()))) << line->text().toStdString();
    EXPECT_EQ(screen.model().content(), V::Content::series) << "what was recorded before is still shown";

    EXPECT_TRUE(withAppGroupStateLock(folder / "shared", [] {}));
    platform::NotificationCenter::defaultCenter().drainMainThreadQueue();  // as the program's executor does
    QApplication::processEvents();
    EXPECT_TRUE(line->isHidden());
}

TEST(HistoryScreenTest, TheStoppedRecordingLineIsPolishUnderAPolishInterface) {
    App app;
    corvane::testing::PolishLookupProbe polish;
    ASSERT_TRUE(polish.loaded());
    const auto folder = corvane::testing::makeTempDir("history-lock");
    std::ofstream(folder / "container") << "a file where the shared folder belongs";
    EXPECT_FALSE(withAppGroupStateLock(folder / "container", [] {}));
    const auto text = recording_stopped::text();
    ASSERT_TRUE(text);
    EXPECT_TRUE(text->startsWith(QStringLiteral("Zapis wstrzymany: Corvane nie może użyć "))) << text->toStdString();
    EXPECT_EQ(polish.unanswered().join('\n').toStdString(), "");
}

TEST(HistoryScreenTest, ShowsTheNewerVersionCard) {
    App app;
    HistoryScreen screen([](Date) { return UsageHistoryScreenState::unavailable(UsageHistoryUnavailableKind::futureSchema); },
                         nullptr, [] { return kNow; });
    ASSERT_TRUE(waitForState(screen));
    EXPECT_EQ(screen.model().content(), V::Content::unavailable);
    EXPECT_EQ(screen.model().subtitle(), "Written by a newer version of Corvane");
}

// The pickers wrap under each other when their row no longer fits (narrow window or large
// text); F5 reads the document again; the time axis is marked at local midnights for a week.
TEST(HistoryScreenTest, ControlsWrapReloadActionAndCalendarTicks) {
    App app;
    std::atomic<int> loads = 0;
    auto file = std::make_shared<UsageHistoryFile>(fixture());
    HistoryScreen screen(
        [file, &loads](Date at) {
            ++loads;
            return V::stateFrom(*file, at, {{"claude-subscription", "Claude"}});
        },
        nullptr, [] { return kNow; });
    screen.resize(1000, 900);
    screen.show();
    ASSERT_TRUE(waitForState(screen));
    QApplication::processEvents();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !screen.controlsStacked(); }, 2000));
    // Layout passes follow each other in posted events; a reload may also bring new cards.
    const auto statsShown = [&](const char* name) {
        return QTest::qWaitFor([&] {
            auto* block = screen.findChild<QWidget*>(name);
            return block && block->isVisible();
        }, 2000);
    };
    EXPECT_TRUE(statsShown("historyStatsRow"));
    screen.resize(290, 900);
    QApplication::processEvents();
    EXPECT_TRUE(QTest::qWaitFor([&] { return screen.controlsStacked(); }, 2000));
    EXPECT_TRUE(statsShown("historyStatsColumn"));
    EXPECT_FALSE(screen.findChild<QWidget*>("historyStatsRow")->isVisible());
    if (const char* shot = std::getenv("CORVANE_HISTORY_NARROW_SHOT")) screen.grab().save(QString::fromLocal8Bit(shot));
    screen.resize(1000, 900);
    QApplication::processEvents();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !screen.controlsStacked(); }, 2000));
    EXPECT_TRUE(statsShown("historyStatsRow"));
    QFont large = screen.font();
    large.setPointSizeF(large.pointSizeF() * 4);
    screen.setFont(large);
    QApplication::processEvents();
    QApplication::processEvents();
    EXPECT_TRUE(QTest::qWaitFor([&] { return screen.controlsStacked(); }, 2000));
    if (const char* shot = std::getenv("CORVANE_HISTORY_STACKED_SHOT")) screen.grab().save(QString::fromLocal8Bit(shot));
    screen.setFont(QFont());
    QApplication::processEvents();
    QApplication::processEvents();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !screen.controlsStacked(); }, 2000));

    QAction* reloadAction = screen.findChild<QAction*>("historyReload");
    ASSERT_NE(reloadAction, nullptr);
    EXPECT_EQ(reloadAction->shortcuts(), QList<QKeySequence>{QKeySequence(Qt::Key_F5)});
    // The key itself, through the window's shortcut map (a display without a window manager
    // may never make the window active; then the action is triggered directly).
    screen.activateWindow();
    const bool active = QTest::qWaitForWindowActive(&screen);
    QSignalSpy activation(&screen, &HistoryScreen::stateApplied);
    if (active) activation.wait(1000);  // becoming active reloads once; let that land first
    const int before = loads;
    QSignalSpy applied(&screen, &HistoryScreen::stateApplied);
    if (active)
        QTest::keyClick(&screen, Qt::Key_F5);
    else
        reloadAction->trigger();
    ASSERT_TRUE(applied.wait(10000));
    EXPECT_GT(loads.load(), before);

    screen.setRange(V::HistoryRange::week);
    QApplication::processEvents();
    auto charts = screen.findChildren<QChartView*>("historyChart");
    ASSERT_FALSE(charts.isEmpty());
    auto axes = charts.front()->chart()->axes(Qt::Horizontal);
    ASSERT_EQ(axes.size(), 1);
    auto* x = qobject_cast<QCategoryAxis*>(axes.front());
    ASSERT_NE(x, nullptr);
    const auto labels = x->categoriesLabels();
    EXPECT_GE(labels.size(), 3);
    for (const auto& label : labels) {
        const qint64 at = static_cast<qint64>(x->endValue(label));
        EXPECT_EQ(QDateTime::fromMSecsSinceEpoch(at).time(), QTime(0, 0)) << label.toStdString();
    }
}
