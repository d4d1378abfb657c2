#pragma once
// One provider in depth: header, usage windows, quota wallet, spend, the
// statistics card, history charts, a year of daily activity and the health of
// its data. Read-only; its one control that changes anything is the shared
// statistics selection.

#include <functional>
#include <optional>
#include <vector>

#include <QDialog>
#include <QPointer>

#include "shared/detail/DetailSheetModel.h"
#include "shared/detail/StatisticsSummary.h"
#include "shared/detail/StatsSeries.h"
#include "shared/kitwidgets/CardChrome.h"
#include "shared/kitwidgets/InPlace.h"

class QChartView;
class QLabel;
class QScrollArea;
class QVBoxLayout;

namespace corvane {

class HourlyUsageStore;
class UsageHistoryStore;
class StatsSelectionModel;

struct ProviderDetailServices {
    HourlyUsageStore* hourly = nullptr;
    UsageHistoryStore* days = nullptr;
    StatsSelectionModel* selection = nullptr;
    // The refresh interval in minutes, read at each drawing: a reading is
    // stale after two intervals, as on the Overview. Absent: 15 minutes.
    std::function<double()> refreshIntervalMinutes;
};

// The usage-windows card's content: a header and one row per window.
class ProviderLimitsSection : public QWidget, public in_place::Figures {
    Q_OBJECT
public:
    ProviderLimitsSection(const Provider& provider, const std::optional<SpendSnapshot::SnapshotChange>& change, Date now,
                          QWidget* parent = nullptr);
    bool takeFigures(QWidget&) override { return true; }
};

// What the sheet reads from the history stores, worked out off the GUI thread.
struct ProviderDetailHistory {
    std::vector<CorvaneStatsHourlySegment> segments;  // only those with two points or more
    std::vector<CorvaneStatsDailyBucket> buckets;
    std::vector<UsageHistoryStore::ProviderDayPoint> chartDays;
    std::vector<UsageHistoryStore::UsageHistoryMonth> months;
    // The range's limits, which set the axis marks (the stores may hold fewer).
    int dailyDays = 30;
    int monthlyMonths = 6;
    std::vector<CorvaneBento::ActivityCell> activity;
    std::vector<ProviderWindowBurnRateRow> burnRows;
    Date from{};
    Date to{};
    static ProviderDetailHistory load(const Provider& provider, const CorvaneStatsSelection& selection,
                                      HourlyUsageStore& hourly, UsageHistoryStore& days, Date now);
};

// The history card's chart for one granularity (a Qt chart or the empty state).
QWidget* makeHistoryChart(CorvaneStatsGranularity granularity, const ProviderDetailHistory& history,
                          QWidget* parent = nullptr);

class ProviderDetailSheet : public QDialog {
    Q_OBJECT
public:
    ProviderDetailSheet(Provider provider, ProviderDetailServices services,
                        std::optional<SpendSnapshot::SnapshotChange> recentChange = std::nullopt,
                        QWidget* parent = nullptr);

    Date renderedAt() const { return renderedAt_; }
    // True once the first history load has been applied.
    bool historyLoaded() const { return loaded_; }
    const Provider& provider() const { return provider_; }

    // The sheet sizes itself to its content, within `available` (the screen's
    // free area): no fixed size of its own.
    QSize fittedSize(const QRect& available) const;
    QSize sizeHint() const override;

protected:
    void showEvent(QShowEvent* event) override;

signals:
    void historyApplied();

private:
    void rebuild();
    void loadHistory();
    QWidget* headerCard();
    QWidget* walletCard(const std::optional<TodayInputProvider>& entry);
    QWidget* spendCard(const std::optional<TodayInputProvider>& entry);
    QWidget* statisticsCard();
    QWidget* historyCard();
    QWidget* activityCard();
    QWidget* sourceHealthCard(const std::optional<TodayInputProvider>& entry);

    Provider provider_;
    ProviderDetailServices services_;
    std::optional<SpendSnapshot::SnapshotChange> recentChange_;
    Date renderedAt_;
    ProviderDetailHistory history_;
    bool loaded_ = false;
    int generation_ = 0;
    QVBoxLayout* column_ = nullptr;
    QScrollArea* scroll_ = nullptr;
    QLayout* footer_ = nullptr;
    bool sized_ = false;
};

// Opens the sheet window-modal over `parent` and deletes it when closed; the
// keyboard then goes back to where it was, or into `focusHome` (else `parent`).
ProviderDetailSheet* openProviderDetailSheet(const Provider& provider, ProviderDetailServices services,
                                             QWidget* parent, QWidget* focusHome = nullptr);

}  // namespace corvane
