#pragma once
// The frame every content card wears: 13 px of padding, the full width it is
// offered, a rounded fill of radius 15 and a 1-px hairline border. The card
// is exactly its content's height plus the padding.

#include <QColor>
#include <QFrame>
#include <QVBoxLayout>

#include "shared/kitwidgets/InPlace.h"

namespace corvane {

class CardChrome : public QFrame, public in_place::Figures {
    Q_OBJECT
public:
    // Invalid colours fall back to the palette's card fill and hairline.
    explicit CardChrome(QWidget* parent = nullptr, QColor fill = QColor(), QColor stroke = QColor());

    // Where the card's content goes; its margins are the card padding.
    QVBoxLayout* contentLayout() const { return layout_; }
    // Puts one widget in the card (the usual case: a column with a header first).
    void setContent(QWidget* content);

    void setFill(const QColor& fill);
    void setStroke(const QColor& stroke);
    QColor fill() const;
    QColor stroke() const;
    bool takeFigures(QWidget& draft) override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QVBoxLayout* layout_;
    QColor fill_;
    QColor stroke_;
};

}  // namespace corvane
