#pragma once
// A text of at most `maxLines` lines that first shrinks, down to
// `minimumScale` of its font size, and only then is cut at the tail with an
// ellipsis. It takes the height its lines need at its width; text() keeps
// the whole text (and so does the accessible name's source).

#include <QLabel>
#include <QStringList>

#include "shared/kitwidgets/InPlace.h"

namespace corvane {

class FittedTextLabel : public QLabel, public in_place::Figures {
    Q_OBJECT
public:
    FittedTextLabel(const QString& text, int maxLines, double minimumScale, QWidget* parent = nullptr);

    struct Fit {
        double scale = 1.0;  // of the label's font size
        QStringList lines;   // as drawn, the last one cut when `elided`
        bool elided = false;
        int lineHeight = 0;  // of the scaled font
        int height() const { return int(lines.size()) * lineHeight; }
    };
    // How the text is laid out at `width`.
    Fit fit(int width) const;
    // At the label's current width.
    Fit currentFit() const { return fit(contentsRect().width()); }
    int maxLines() const { return maxLines_; }
    double minimumScale() const { return minimumScale_; }
    void setTextColor(const QColor& color);
    bool takeFigures(QWidget& draft) override;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QFont scaledFont(double scale) const;
    int maxLines_;
    double minimumScale_;
};

}  // namespace corvane
