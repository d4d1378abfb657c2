#include "app/webview/BusyBar.h"

#include <QPainter>
#include <QStyleOptionProgressBar>

namespace corvane::webview {

namespace {
constexpr int kPositions = 10;  // one sweep across and back in two seconds
}

BusyBar::BusyBar(QWidget* parent) : QProgressBar(parent) {
    setRange(0, 0);
    setTextVisible(false);
    tick_.setInterval(1000 / kStepsPerSecond);
    connect(&tick_, &QTimer::timeout, this, [this] {
        ++step_;
        update();
    });
}

void BusyBar::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    QStyleOptionProgressBar option;
    initStyleOption(&option);
    style()->drawControl(QStyle::CE_ProgressBarGroove, &option, &painter, this);
    const QRect inside = style()->subElementRect(QStyle::SE_ProgressBarContents, &option, this);
    if (inside.width() < 4) return;
    // A quarter of the bar, going to and fro.
    const int chunk = std::max(2, inside.width() / 4);
    const int phase = step_ % (2 * kPositions);
    const int at = phase < kPositions ? phase : 2 * kPositions - phase;
    const int x = inside.left() + (inside.width() - chunk) * at / kPositions;
    painter.fillRect(QRect(x, inside.top(), chunk, inside.height()), palette().brush(QPalette::Highlight));
}

void BusyBar::showEvent(QShowEvent* event) {
    QProgressBar::showEvent(event);
    tick_.start();
}

void BusyBar::hideEvent(QHideEvent* event) {
    QProgressBar::hideEvent(event);
    tick_.stop();
}

}  // namespace corvane::webview
