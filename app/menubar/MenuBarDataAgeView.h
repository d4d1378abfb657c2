#pragma once
// The data-age badge: how old the oldest displayed reading is, kept current
// by a one-minute clock while the badge is shown. The clock's moment comes
// from an injected source so a test can step it tick by tick.

#include <QLabel>
#include <QObject>
#include <QTimer>

#include <functional>
#include <optional>

#include "shared/model/JsonCoding.h"

namespace corvane {

class DataAgeClock : public QObject {
    Q_OBJECT
public:
    using Now = std::function<Date()>;
    static constexpr int tickIntervalMs = 60'000;

    explicit DataAgeClock(Now now = dateNow, QObject* parent = nullptr);

    // The moment of the last tick (or of creation or start).
    Date now() const { return now_; }
    // Takes the moment afresh and ticks every minute until stopped.
    void start();
    void stop();
    bool isRunning() const { return timer_.isActive(); }
    const QTimer& timer() const { return timer_; }

public slots:
    // What every timeout does: takes the moment and reports it.
    void tick();

signals:
    void ticked();

private:
    Now source_;
    Date now_;
    QTimer timer_;
};

class MenuBarDataAgeView : public QLabel {
    Q_OBJECT
public:
    explicit MenuBarDataAgeView(bool compact, DataAgeClock::Now now = dateNow, QWidget* parent = nullptr);

    void setReadAt(std::optional<Date> readAt);
    const std::optional<Date>& readAt() const { return readAt_; }
    bool isCompact() const { return compact_; }
    DataAgeClock& clock() { return clock_; }

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void refresh();

    bool compact_;
    std::optional<Date> readAt_;
    DataAgeClock clock_;
};

}  // namespace corvane
