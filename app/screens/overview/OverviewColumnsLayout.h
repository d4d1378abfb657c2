#pragma once
// The dashboard grid's layout: its cards in columns, card i in column i mod n,
// each column a stack with the grid's spacing, so a short card never leaves a
// hole beside a tall one. The count follows the width the layout is given
// (with the grid's hysteresis), never its cards; automatic columns stop at
// 520 px, centred in the row. A box layout to the in-place drawing, which
// keeps and moves its cards like any column's.

#include <QBoxLayout>

#include <vector>

#include "shared/overview/OverviewLayout.h"

namespace corvane {

class OverviewColumnsLayout : public QBoxLayout {
public:
    explicit OverviewColumnsLayout(OverviewLayoutOption option, QWidget* parent = nullptr);

    // The columns of the last arrangement (none yet: what the width would give).
    int columns() const;

    QSize sizeHint() const override;
    QSize minimumSize() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    Qt::Orientations expandingDirections() const override { return Qt::Horizontal; }
    void setGeometry(const QRect& rect) override;

private:
    struct Arrangement {
        int columns = 1;
        std::vector<QRect> cells;  // by item, empty for a hidden one
        int height = 0;
    };
    Arrangement arrange(int width) const;

    OverviewLayoutOption option_;
    int shown_ = 0;  // the count on screen
};

}  // namespace corvane
