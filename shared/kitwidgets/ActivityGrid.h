#pragma once
// A year of daily peaks drawn as 53 week columns of 7 weekday cells, each
// tinted by its level; cells without data are faint. Hovering a cell shows
// its day and peak.

#include <optional>
#include <vector>

#include <QWidget>

#include "shared/kit/Bento.h"
#include "shared/kitwidgets/InPlace.h"

namespace corvane {

class CorvaneActivityGrid : public QWidget, public in_place::Figures {
    Q_OBJECT
public:
    explicit CorvaneActivityGrid(QWidget* parent = nullptr);

    void setCells(std::vector<CorvaneBento::ActivityCell> cells);
    const std::vector<CorvaneBento::ActivityCell>& cells() const { return cells_; }
    void setCellSize(int size);
    void setSpacing(int spacing);

    // Opacity of the accent for a level 1…4.
    static double levelOpacity(int level);
    // The cell drawn at a point, if any.
    std::optional<CorvaneBento::ActivityCell> cellAt(const QPoint& point) const;
    QRect cellRect(int weekIndex, int weekdayIndex) const;

    QSize sizeHint() const override;
    bool takeFigures(QWidget& draft) override;
    // "2026-03-05: peak 25%", as its tooltip and a screen reader read the cell.
    static QString cellText(const CorvaneBento::ActivityCell& cell);

protected:
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;

private:
    std::vector<CorvaneBento::ActivityCell> cells_;
    int cellSize_ = 10;
    int spacing_ = 3;
};

}  // namespace corvane
