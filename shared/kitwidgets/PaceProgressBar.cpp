/*
 * Draws a used share as a capsule fill over a full-width track, with an optional marker for
 * elapsed time. The static paint() holds all the drawing and works only from its arguments, so the
 * widget's paintEvent() and outside painters get the same bar. Setters store a value and ask for a
 * repaint; the bar height also feeds sizeHint(), so changing it tells the layout as well.
 */
#include "shared/kitwidgets/PaceProgressBar.h"

#include <cmath>

#include <QPainter>
#include <QPainterPath>

#include "shared/kitwidgets/KitPalette.h"

namespace corvane {

PaceProgressBar::PaceProgressBar(QWidget* parent) : PaceProgressBar(0, std::nullopt, QColor(), 6, parent) {}

PaceProgressBar::PaceProgressBar(double value, std::optional<double> elapsedFraction, QColor tint, qreal barHeight,
                                 QWidget* parent)
    : QWidget(parent), value_(value), elapsed_(elapsedFraction), tint_(tint), barHeight_(barHeight) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAccessibleName(tr("Usage progress"));
}

void PaceProgressBar::setValue(double value) {
    value_ = value;
    update();
}

void PaceProgressBar::setElapsedFraction(std::optional<double> fraction) {
    elapsed_ = fraction;
    update();
}

void PaceProgressBar::setTint(const QColor& tint) {
    tint_ = tint;
    update();
}

void PaceProgressBar::setBarHeight(qreal height) {
    // A negative height counts as 0, which capsule() then skips drawing.
    barHeight_ = std::max<qreal>(0, height);
    updateGeometry();
    update();
}

QColor PaceProgressBar::resolve(KitColor role, const QPalette& palette) { return kit::color(role, palette); }

QColor PaceProgressBar::tint(double paceDelta, bool isNeutral, const QPalette& palette) {
    return resolve(pace_progress_bar::tint(paceDelta, isNeutral), palette);
}

QSize PaceProgressBar::sizeHint() const {
    // Rounds up so a fractional marker height is not cut off.
    return {120, int(std::ceil(pace_progress_bar::markerHeight(barHeight_)))};
}

QSize PaceProgressBar::minimumSizeHint() const { return {0, sizeHint().height()}; }

void PaceProgressBar::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    paint(painter, QRectF(rect()), value_, elapsed_, tint_, barHeight_, palette());
}

void PaceProgressBar::paint(QPainter& painter, const QRectF& rect, double value, std::optional<double> elapsedFraction,
                            QColor tint, qreal barHeight, const QPalette& palette) {
    namespace bar = pace_progress_bar;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    const qreal w = rect.width();
    const qreal h = barHeight;
    // In a rect 10 high, a bar of 6 starts 2 below the top.
    const qreal top = rect.top() + (rect.height() - h) / 2;  // the bar is centred; the marker overhangs it

    auto capsule = [&](qreal width, const QColor& color) {
        if (width <= 0 || h <= 0) return;
        // Half the shorter side keeps the ends round: at height 6 a 100-wide fill gets radius 3, a
        // 3-wide one 1.5.
        const qreal radius = std::min(width, h) / 2;
        painter.setBrush(color);
        painter.drawRoundedRect(QRectF(rect.left(), top, width, h), radius, radius);
    };
    // Later shapes cover earlier ones, so the order is track, fill, marker.
    capsule(w, kit::color(KitColor::quaternary, palette));
    capsule(bar::fillWidth(value, w), tint.isValid() ? tint : kit::color(KitColor::secondary, palette));

    // No value from markerX() means no marker is drawn.
    if (auto x = bar::markerX(elapsedFraction, w)) {
        const qreal mh = bar::markerHeight(h);
        painter.setBrush(kit::color(KitTint{KitColor::primary, bar::markerOpacity}, palette));
        painter.drawRect(QRectF(rect.left() + *x, rect.top() + (rect.height() - mh) / 2, bar::markerWidth, mh));
    }
    // Hands the painter back with the caller's pen, brush and hints.
    painter.restore();
}

bool PaceProgressBar::takeFigures(QWidget& draft) {
    auto& d = static_cast<PaceProgressBar&>(draft);
    // With || a true result would skip the takes after it.
    const bool drawn = in_place::take(value_, d.value_) | in_place::take(elapsed_, d.elapsed_) |
                       in_place::take(tint_, d.tint_);
    if (in_place::take(barHeight_, d.barHeight_)) updateGeometry();
    if (drawn) update();
    return true;
}

}  // namespace corvane

#include "moc_PaceProgressBar.cpp"
