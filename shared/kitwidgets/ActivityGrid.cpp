/*
 * Draws a grid of day cells from one list, and the same list feeds the tooltip and the parts a
 * screen reader reads. One rectangle formula serves painting, hit testing and accessibility, so
 * the three agree on where a day sits. New cells repaint and are announced; a new cell size or
 * spacing also asks the layout for a new size.
 */
#include "shared/kitwidgets/ActivityGrid.h"

#include <cmath>

#include <QHelpEvent>
#include <QPainter>
#include <QToolTip>

#include "shared/kit/WidgetTexts.h"
#include "shared/kitwidgets/AccessibleFace.h"
#include "shared/kitwidgets/KitPalette.h"

namespace corvane {

CorvaneActivityGrid::CorvaneActivityGrid(QWidget* parent) : QWidget(parent) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAccessibleName(tr("Daily activity"));
    // Each day is read as its tooltip says it.
    kit::setAccessibleFace(this, {.role = QAccessible::Grouping, .parts = [this] {
                                      // Built afresh from the current cells at each request, so
                                      // the parts need no update of their own when the cells
                                      // change.
                                      std::vector<kit::AccessiblePart> parts;
                                      for (const auto& cell : cells_)
                                          parts.push_back({cellText(cell), QAccessible::StaticText,
                                                           cellRect(cell.weekIndex, cell.weekdayIndex)});
                                      return parts;
                                  }});
}

QString CorvaneActivityGrid::cellText(const CorvaneBento::ActivityCell& cell) {
    const QString day = QString::fromStdString(cell.day);
    return cell.peak ? tr("%1: peak %2%").arg(day).arg(shownPercent(*cell.peak)) : tr("%1: no activity").arg(day);
}

void CorvaneActivityGrid::setCells(std::vector<CorvaneBento::ActivityCell> cells) {
    cells_ = std::move(cells);
    update();
    // Comes after the new cells are stored, because the parts are read from them.
    kit::announceChange(this);
}

bool CorvaneActivityGrid::takeFigures(QWidget& draft) {
    // The cast is unchecked: the draft must be a grid of this class.
    auto& d = static_cast<CorvaneActivityGrid&>(draft);
    const bool drawn = in_place::take(cells_, d.cells_);
    // The single | runs both takes; with || a true result for the size would skip the spacing.
    if (in_place::take(cellSize_, d.cellSize_) | in_place::take(spacing_, d.spacing_)) {
        updateGeometry();
        update();
    } else if (drawn) {
        update();
    }
    if (drawn) kit::announceChange(this);
    return true;
}

void CorvaneActivityGrid::setCellSize(int size) {
    cellSize_ = std::max(1, size);
    updateGeometry();
    update();
}

void CorvaneActivityGrid::setSpacing(int spacing) {
    spacing_ = std::max(0, spacing);
    updateGeometry();
    update();
}

double CorvaneActivityGrid::levelOpacity(int level) {
    switch (level) {
        case 1: return 0.3;
        case 2: return 0.5;
        case 3: return 0.75;
        // Level 4, like any value outside 1 to 3, gets the full accent.
        default: return 1.0;
    }
}

QRect CorvaneActivityGrid::cellRect(int weekIndex, int weekdayIndex) const {
    // With the default size 10 and spacing 3 the step is 13, so week 2, weekday 3 starts at x 26,
    // y 39.
    const int step = cellSize_ + spacing_;
    return {weekIndex * step, weekdayIndex * step, cellSize_, cellSize_};
}

QSize CorvaneActivityGrid::sizeHint() const {
    const int step = cellSize_ + spacing_;
    // No gap follows the last column or row: seven default rows take 7 * 13 - 3 = 88 pixels.
    return {CorvaneBento::activityWeeks * step - spacing_, 7 * step - spacing_};
}

std::optional<CorvaneBento::ActivityCell> CorvaneActivityGrid::cellAt(const QPoint& point) const {
    // A point in the gap between two cells lies in neither, so it yields no cell.
    for (const auto& cell : cells_)
        if (cellRect(cell.weekIndex, cell.weekdayIndex).contains(point)) return cell;
    return std::nullopt;
}

void CorvaneActivityGrid::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    const QColor empty = kit::color(KitColor::quaternary, palette());
    const qreal radius = std::max(1.0, cellSize_ / 5.0);
    for (const auto& cell : cells_) {
        painter.setBrush(cell.level ? kit::color(KitTint{KitColor::accent, levelOpacity(*cell.level)}, palette())
                                    : empty);
        painter.drawRoundedRect(cellRect(cell.weekIndex, cell.weekdayIndex), radius, radius);
    }
}

bool CorvaneActivityGrid::event(QEvent* event) {
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        if (auto cell = cellAt(help->pos())) {
            QToolTip::showText(help->globalPos(), cellText(*cell), this);
        } else {
            QToolTip::hideText();
            // An ignored tooltip event is offered by Qt to the parent widget, which may have a
            // tooltip of its own.
            event->ignore();
        }
        return true;
    }
    return QWidget::event(event);
}

}  // namespace corvane

#include "moc_ActivityGrid.cpp"
