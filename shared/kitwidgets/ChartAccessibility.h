#pragma once
// A Qt chart as a screen reader reads it: its summary as its name and one
// child per point ("13 Apr: 41%"), then one per axis with the marks it
// draws. The points live on the chart itself, so a chart handed to a kept
// view brings its points with it. For the screens that link Qt Charts.

#include <QAbstractAxis>
#include <QBarCategoryAxis>
#include <QCategoryAxis>
#include <QChart>
#include <QChartView>
#include <QCoreApplication>
#include <QStringList>
#include <QValueAxis>

#include <cmath>

#include "shared/kitwidgets/AccessibleFace.h"

namespace corvane::kit {

// The marks an axis draws, as text: its categories, or its ticks in its label format.
inline QStringList axisMarks(QAbstractAxis* axis) {
    if (auto* c = qobject_cast<QCategoryAxis*>(axis)) return c->categoriesLabels();
    if (auto* b = qobject_cast<QBarCategoryAxis*>(axis)) return b->categories();
    QStringList marks;
    if (auto* v = qobject_cast<QValueAxis*>(axis)) {
        const bool dynamic = v->tickType() == QValueAxis::TicksDynamic && v->tickInterval() > 0;
        const double first = dynamic ? v->tickAnchor() : v->min();
        const double step = dynamic ? v->tickInterval() : (v->max() - v->min()) / std::max(1, v->tickCount() - 1);
        const QByteArray format = v->labelFormat().isEmpty() ? QByteArray("%g") : v->labelFormat().toUtf8();
        const bool whole = format.contains('d') || format.contains('i');
        for (double at = first; step > 0 && at <= v->max() + step * 1e-9; at += step) {
            if (at < v->min() - step * 1e-9) continue;
            marks << (whole ? QString::asprintf(format.constData(), int(std::lround(at)))
                            : QString::asprintf(format.constData(), at));
        }
    }
    return marks;
}

inline void describeChart(QChartView* view, const QString& summary, const QStringList& points) {
    view->setAccessibleName(summary);
    view->chart()->setProperty("corvaneAccessiblePoints", points);
    setAccessibleFace(view, {.role = QAccessible::Chart, .parts = [view] {
                                 std::vector<AccessiblePart> parts;
                                 QChart* chart = view->chart();
                                 if (!chart) return parts;
                                 for (const QString& point : chart->property("corvaneAccessiblePoints").toStringList())
                                     parts.push_back({point});
                                 for (QAbstractAxis* axis : chart->axes()) {
                                     QStringList marks;
                                     for (QString mark : axisMarks(axis)) {
                                         mark.remove(QChar(0x200b));  // what tells repeated marks apart
                                         if (!mark.trimmed().isEmpty()) marks << mark.trimmed();
                                     }
                                     if (marks.isEmpty() || !axis->isVisible()) continue;
                                     const bool across = axis->orientation() == Qt::Horizontal;
                                     parts.push_back({QCoreApplication::translate("ChartAccessibility",
                                                                                  across ? "Horizontal axis: %1"
                                                                                         : "Vertical axis: %1")
                                                          .arg(marks.join(QStringLiteral(", ")))});
                                 }
                                 return parts;
                             }});
}

}  // namespace corvane::kit
