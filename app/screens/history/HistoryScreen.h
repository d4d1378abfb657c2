#pragma once
// The History section: one card per usage window over the chosen range, as a
// chart or a table, with its figures and forecast. The document is read on a
// worker through the state provider the composition root hands in; the
// newest load of the current generation is the one shown.

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>

#include "platform/base/notification_center.h"
#include "shared/kitwidgets/InPlace.h"
#include "shared/history/HistoryViewModel.h"

class QBoxLayout;
class QButtonGroup;
class QScrollArea;
class QLabel;
class QTimer;
class QVBoxLayout;

namespace corvane {

struct ScreenServices;

class HistoryScreen : public QWidget {
    Q_OBJECT
public:
    using Clock = std::function<Date()>;
    // `clock` absent: the system clock.
    HistoryScreen(HistoryView::StateProvider stateProvider, QWidget* parent = nullptr, Clock clock = {});
    ~HistoryScreen() override;

    // A load without a new generation (the refresh action).
    void reload();
    // A reload trigger: a newer generation cancels the running load.
    void reloadNewGeneration();
    void setRange(HistoryView::HistoryRange range);
    void setMode(HistoryView::DisplayMode mode);

    const HistoryView::ScreenModel& model() const { return model_; }
    // The pickers one above the other because a row does not fit.
    bool controlsStacked() const;
    // Charts built so far, for tests.
    int chartBuilds() const { return chartBuilds_; }

signals:
    void stateApplied();

protected:
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void render();
    void arrangeControls();
    QWidget* seriesCard(const UsageHistorySeries& series, const UsageHistorySummary& summary);
    QWidget* chartView(const UsageHistorySeries& series, const UsageHistorySummary& summary);
    QWidget* tableView(const UsageHistorySeries& series);
    QWidget* forecastBlock(const UsageHistoryForecast& forecast);

    HistoryView::StateProvider stateProvider_;
    Clock clock_;
    HistoryView::ScreenModel model_;
    QLabel* subtitle_ = nullptr;
    QLabel* recordingStopped_ = nullptr;
    QVBoxLayout* content_ = nullptr;
    QPointer<QWidget> shown_;  // the cards, drawn in place
    in_place::QueuedDraw draw_{this, [this] { render(); }};
    QBoxLayout* controls_ = nullptr;
    QScrollArea* scroll_ = nullptr;
    QButtonGroup* ranges_ = nullptr;
    QButtonGroup* modes_ = nullptr;
    QTimer* ticker_ = nullptr;
    platform::ObserverToken changes_;
    platform::ObserverToken lockChanges_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    int chartBuilds_ = 0;
};

QWidget* makeHistoryScreen(const ScreenServices& services, QWidget* parent);

}  // namespace corvane
