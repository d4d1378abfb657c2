#pragma once
// A rounded fill with an optional 1-px border, painted by the widget itself.
// A style sheet would draw the same, but it puts every widget inside under
// the style-sheet style, which keeps rules and palettes for each of them
// (hidden ones too) for as long as they live.

#include <QColor>
#include <QFrame>

#include "shared/kitwidgets/InPlace.h"

namespace corvane {

class RoundedPanel : public QFrame, public in_place::Figures {
    Q_OBJECT
public:
    // A valid `border` is drawn inside the edge, and the content sits inside it.
    RoundedPanel(QColor fill, QColor border, qreal radius, QWidget* parent = nullptr);

    void setFill(const QColor& fill);
    QColor fill() const { return fill_; }
    QColor border() const { return border_; }
    bool takeFigures(QWidget& draft) override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor fill_;
    QColor border_;
    qreal radius_;
};

// Paints the rounded fill and border of `widget` (a panel's or a row's own paint event).
void paintRoundedPanel(QWidget& widget, const QColor& fill, const QColor& border, qreal radius);

}  // namespace corvane
