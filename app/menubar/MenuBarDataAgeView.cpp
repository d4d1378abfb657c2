/*
 * Shows the age of a reading as a label and keeps it current. The clock holds one moment, taken
 * from its source when built, started and ticked; the label works out its texts from that held
 * moment, both on a tick and when a new reading time is set. Showing the label starts the clock,
 * which ticks at once, and hiding it stops the clock.
 */
#include "app/menubar/MenuBarDataAgeView.h"

#include "shared/menubar/MenuBarProviderSelection.h"

namespace corvane {

// source_ is declared before now_, so it is already set when now_ is initialised by calling it.
DataAgeClock::DataAgeClock(Now now, QObject* parent) : QObject(parent), source_(std::move(now)), now_(source_()) {
    timer_.setInterval(tickIntervalMs);
    timer_.setTimerType(Qt::PreciseTimer);  // no slack: the age turns on the minute
    connect(&timer_, &QTimer::timeout, this, &DataAgeClock::tick);
}

void DataAgeClock::start() {
    now_ = source_();
    timer_.start();
    emit ticked();
}

void DataAgeClock::stop() { timer_.stop(); }

void DataAgeClock::tick() {
    now_ = source_();
    emit ticked();
}

MenuBarDataAgeView::MenuBarDataAgeView(bool compact, DataAgeClock::Now now, QWidget* parent)
    : QLabel(parent), compact_(compact), clock_(std::move(now)) {
    setObjectName(QStringLiteral("menuBarDataAge"));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);  // never truncated or wrapped
    QFont small = font();
    // The full form is two points below the label's font but at least 8: 11 gives 9, while 9 gives
    // 8 and not 7.
    if (compact_)
        small.setPointSizeF(10);
    else
        small.setPointSizeF(std::max(8.0, small.pointSizeF() - 2));
    setFont(small);
    setForegroundRole(QPalette::PlaceholderText);  // the secondary text colour
    connect(&clock_, &DataAgeClock::ticked, this, &MenuBarDataAgeView::refresh);
    refresh();
}

void MenuBarDataAgeView::setReadAt(std::optional<Date> readAt) {
    readAt_ = readAt;
    refresh();
}

void MenuBarDataAgeView::showEvent(QShowEvent* event) {
    QLabel::showEvent(event);
    clock_.start();
}

void MenuBarDataAgeView::hideEvent(QHideEvent* event) {
    clock_.stop();
    QLabel::hideEvent(event);
}

void MenuBarDataAgeView::refresh() {
    const QString full = QString::fromStdString(MenuBarDataAge::fullText(readAt_, clock_.now()));
    setText(QString::fromStdString(MenuBarDataAge::shownText(readAt_, clock_.now(), compact_)));
    setToolTip(full);
    setAccessibleName(full);
    adjustSize();
}

}  // namespace corvane

#include "moc_MenuBarDataAgeView.cpp"
