/*
 * Decides whether a live chart must change by writing both charts out as text and comparing the
 * two strings. Equal text leaves the live chart object alone; different text moves the draft's
 * chart into the live view and retires the old one. Whatever chartFigures does not write cannot
 * cause an exchange, so a newly used visual property has to be added there to be noticed. Order
 * counts as well: the same series listed in another order give different text.
 */
#pragma once
// A chart view that stays on screen while its chart is drawn again: a draft
// whose chart shows the same axes, series and captions leaves it alone; one
// that shows something else hands its chart over. For the screens that link
// Qt Charts.

#include <QAbstractAxis>
#include <QAbstractBarSeries>
#include <QAreaSeries>
#include <QBarCategoryAxis>
#include <QBarSet>
#include <QCategoryAxis>
#include <QChart>
#include <QChartView>
#include <QGraphicsSimpleTextItem>
#include <QLegend>
#include <QLegendMarker>
#include <QPen>
#include <QScatterSeries>
#include <QTextStream>
#include <QValueAxis>
#include <QXYSeries>

#include "shared/kitwidgets/InPlace.h"

namespace corvane::in_place {

// What a chart shows, as text to compare.
inline QString chartFigures(QChart* chart) {
    // A view without a chart compares as empty text, so two such views are equal.
    if (!chart) return {};
    QString out;
    QTextStream s(&out);
    const QMargins m = chart->margins();
    s << m.left() << ',' << m.top() << ',' << m.right() << ',' << m.bottom() << ';' << chart->isBackgroundVisible()
      << chart->legend()->isVisible() << ';' << chart->title() << ';';
    const auto axes = chart->axes();
    for (QAbstractAxis* axis : axes) {
        s << axis->metaObject()->className() << ':' << int(axis->alignment()) << ':' << axis->labelsColor().name()
          << ':' << axis->isVisible() << ':';
        if (auto* value = qobject_cast<QValueAxis*>(axis)) s << value->min() << '-' << value->max() << ':';
        // The control character keeps the categories "a,b" and "a", "b" apart, which a comma would
        // not.
        if (auto* bars = qobject_cast<QBarCategoryAxis*>(axis)) s << bars->categories().join(QChar(0x1f)) << ':';
        // QCategoryAxis derives from QValueAxis, so such an axis has already written its range
        // above and adds its labels and their end values here.
        if (auto* category = qobject_cast<QCategoryAxis*>(axis)) {
            s << category->startValue() << ':' << int(category->labelsPosition()) << ':';
            for (const QString& label : category->categoriesLabels())
                s << label << '@' << category->endValue(label) << ',';
        }
        s << ';';
    }
    // Writes one boundary line of an area series. The boundaries are reached through the area
    // because the chart's own series list need not contain them.
    auto points = [&s](const QXYSeries* xy) {
        const QPen pen = xy->pen();
        s << pen.color().name(QColor::HexArgb) << '/' << pen.widthF() << '/' << int(pen.style()) << '/';
        for (qreal d : pen.dashPattern()) s << d << ' ';
        s << xy->color().name(QColor::HexArgb) << ':';
        for (const QPointF& p : xy->points()) s << p.x() << ' ' << p.y() << ',';
    };
    for (QAbstractSeries* series : chart->series()) {
        s << series->metaObject()->className() << ':' << series->name() << ':' << series->attachedAxes().size() << ':'
          << series->opacity() << ':';
        if (auto* bars = qobject_cast<QAbstractBarSeries*>(series)) {
            s << bars->barWidth() << ':';
            for (QBarSet* set : bars->barSets()) {
                s << set->label() << '/' << set->color().name(QColor::HexArgb) << '/'
                  << set->borderColor().name(QColor::HexArgb) << '/';
                // A set with the values 3 and 5 adds "3 5 " and then the closing bar, so a value
                // moving from one set to the next changes the text.
                for (int i = 0; i < set->count(); ++i) s << set->at(i) << ' ';
                s << '|';
            }
        }
        if (auto* area = qobject_cast<QAreaSeries*>(series)) {
            s << area->brush().color().name(QColor::HexArgb) << '/' << area->pen().color().name(QColor::HexArgb) << ':';
            if (area->upperSeries()) points(area->upperSeries());
            // Separates upper from lower, so a lone boundary reads differently depending on which
            // side it is.
            s << '~';
            if (area->lowerSeries()) points(area->lowerSeries());
        }
        // Line, spline and scatter series all arrive here; an area series does not, as it is no
        // QXYSeries. The marker size and border exist only for scatter, hence the nested cast.
        if (auto* xy = qobject_cast<QXYSeries*>(series)) {
            const QPen pen = xy->pen();
            s << pen.color().name(QColor::HexArgb) << '/' << pen.widthF() << '/' << int(pen.style()) << '/';
            for (qreal d : pen.dashPattern()) s << d << ' ';
            s << xy->color().name(QColor::HexArgb) << ':';
            if (auto* scatter = qobject_cast<QScatterSeries*>(series))
                s << scatter->markerSize() << '/' << scatter->borderColor().name(QColor::HexArgb) << ':';
            for (const QPointF& p : xy->points()) s << p.x() << ' ' << p.y() << ',';
        }
        s << ';';
    }
    for (const QLegendMarker* marker : chart->legend()->markers())
        s << "m:" << marker->label() << ':' << marker->isVisible() << ';';
    // Captions are plain text items placed directly on the chart. Graphics items are not QObjects,
    // so dynamic_cast is used. Their position is not compared, so a caption that only moved leaves
    // the text equal.
    for (QGraphicsItem* item : chart->childItems())
        if (auto* text = dynamic_cast<QGraphicsSimpleTextItem*>(item))
            s << "t:" << text->text() << ':' << text->brush().color().name() << ':' << text->font().toString() << ';';
    return out;
}

class ChartView : public QChartView, public Figures {
public:
    explicit ChartView(QChart* chart, QWidget* parent = nullptr) : QChartView(chart, parent) {}

    bool takeFigures(QWidget& draft) override {
        auto& d = static_cast<ChartView&>(draft);
        // Render hints belong to the view and are not part of the compared text, so they are taken
        // separately, even when the chart stays.
        if (renderHints() != d.renderHints()) setRenderHints(d.renderHints());
        if (chartFigures(chart()) == chartFigures(d.chart())) return true;
        // The draft's chart moves here with what it drives (its captions follow its plot area).
        QChart* old = chart();
        QChart* fresh = d.chart();
        // setChart releases the previous chart to the caller. Giving the draft an empty one frees
        // `fresh` from it, so deleting the draft later does not destroy the chart now on screen.
        d.setChart(new QChart);
        setChart(fresh);
        // Deferred so that the old chart stays valid until the event being handled is over.
        if (old) old->deleteLater();
        return true;
    }
    Children childPolicy() const override { return Children::own; }
};

}  // namespace corvane::in_place
