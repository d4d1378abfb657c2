#pragma once
// A small capsule bar for one usage window: the used share as a coloured fill
// and, when known, a thin marker at the share of the window's time already
// gone, so usage running ahead of time shows at a glance.

#include <optional>

#include <QColor>
#include <QWidget>

class QPainter;

#include "shared/kit/PaceBar.h"
#include "shared/kitwidgets/InPlace.h"

namespace corvane {

class PaceProgressBar : public QWidget, public in_place::Figures {
    Q_OBJECT
public:
    explicit PaceProgressBar(QWidget* parent = nullptr);
    PaceProgressBar(double value, std::optional<double> elapsedFraction, QColor tint, qreal barHeight = 6,
                    QWidget* parent = nullptr);

    double value() const { return value_; }
    std::optional<double> elapsedFraction() const { return elapsed_; }
    QColor tint() const { return tint_; }
    qreal barHeight() const { return barHeight_; }

    void setValue(double value);
    void setElapsedFraction(std::optional<double> fraction);
    // An invalid colour draws the fill in the secondary text colour.
    void setTint(const QColor& tint);
    void setBarHeight(qreal height);

    // The two colour rules, resolved for a palette.
    static QColor tint(double paceDelta, bool isNeutral, const QPalette& palette);
    template <typename BurnRateResult>
    static QColor tintFor(const BurnRateResult& result, const QPalette& palette) {
        return resolve(pace_progress_bar::tintFor(result), palette);
    }

    // Draws such a bar into `rect` with `painter`, as the widget draws
    // itself: for a view that paints its own rows and must not make a
    // widget (which assistive technology is told of) on every paint.
    static void paint(QPainter& painter, const QRectF& rect, double value, std::optional<double> elapsedFraction,
                      QColor tint, qreal barHeight, const QPalette& palette);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool takeFigures(QWidget& draft) override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    static QColor resolve(KitColor role, const QPalette& palette);

    double value_ = 0;
    std::optional<double> elapsed_;
    QColor tint_;
    qreal barHeight_ = 6;
};

}  // namespace corvane
