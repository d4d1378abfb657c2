/*
 * Places the visible cards in turn across the columns and stacks each column separately. arrange()
 * computes this without changing anything, and both heightForWidth() and setGeometry() use it;
 * only setGeometry() stores the new column count, which then feeds the next count.
 */
#include "app/screens/overview/OverviewColumnsLayout.h"

#include <QWidget>

#include <algorithm>

#include "shared/overview/OverviewGrid.h"

namespace corvane {

OverviewColumnsLayout::OverviewColumnsLayout(OverviewLayoutOption option, QWidget* parent)
    : QBoxLayout(QBoxLayout::TopToBottom, parent), option_(option) {
    setContentsMargins(0, 0, 0, 0);
    setSpacing(OverviewGrid::spacing);
}

int OverviewColumnsLayout::columns() const {
    return shown_ ? shown_ : OverviewGrid::columnCount(option_, geometry().width());
}

OverviewColumnsLayout::Arrangement OverviewColumnsLayout::arrange(int width) const {
    Arrangement a;
    const int gap = spacing();
    a.columns = OverviewGrid::columnCount(option_, width, shown_);
    // The gaps come off first: 1000 px with 3 columns and a gap of 10 gives (1000 - 20) / 3 = 326.
    // Where columns are capped at 520, 1200 px with 2 columns leaves (1200 - 1050) / 2 = 75 on the
    // left.
    int column = std::max((width - (a.columns - 1) * gap) / a.columns, 1);
    int left = 0;
    if (OverviewGrid::maximumWidth(option_, a.columns)) {
        column = std::min(column, OverviewGrid::autoMaximumColumn);
        left = std::max((width - (a.columns * column + (a.columns - 1) * gap)) / 2, 0);
    }
    std::vector<int> tops(std::size_t(a.columns), 0);
    int placed = 0;
    for (int i = 0; i < count(); ++i) {
        QLayoutItem* item = itemAt(i);
        // A hidden item still gets an empty cell, so cells keeps the items' indexes, but it uses
        // up no column turn.
        if (!item || item->isEmpty()) {
            a.cells.emplace_back();
            continue;
        }
        const auto c = std::size_t(placed++ % a.columns);
        const int w = std::min(column, item->maximumSize().width());
        const int h = std::max(item->hasHeightForWidth() ? item->heightForWidth(w) : item->sizeHint().height(),
                               item->minimumSize().height());
        if (tops[c] > 0) tops[c] += gap;
        a.cells.emplace_back(left + int(c) * (column + gap), tops[c], w, h);
        tops[c] += h;
    }
    a.height = *std::max_element(tops.begin(), tops.end());
    return a;
}

int OverviewColumnsLayout::heightForWidth(int width) const { return arrange(width).height; }

// The width a card would have on its own; the grid never asks for more, so
// longer lines wrap inside their cards instead of taking a column away.
QSize OverviewColumnsLayout::sizeHint() const {
    const int width = OverviewGrid::autoMinimumColumn;
    return {width, heightForWidth(width)};
}

QSize OverviewColumnsLayout::minimumSize() const { return {0, 0}; }

void OverviewColumnsLayout::setGeometry(const QRect& rect) {
    // Calls QLayout and not QBoxLayout, which would stack the cards in a single column. It records
    // the rectangle that geometry() returns.
    QLayout::setGeometry(rect);
    const Arrangement a = arrange(rect.width());
    shown_ = a.columns;
    for (int i = 0; i < count(); ++i)
        if (QLayoutItem* item = itemAt(i); item && !item->isEmpty())
            item->setGeometry(a.cells[std::size_t(i)].translated(rect.topLeft()));
}

}  // namespace corvane
