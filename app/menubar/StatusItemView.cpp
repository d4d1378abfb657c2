/*
 * Paints the status label's model into a tray icon, writes its tooltip and keeps both current. A
 * changed model goes through redraw, which paints again and ends in refreshToolTip; a clock tick
 * re-evaluates the label and refreshes the tooltip. The latest pixmap and text are kept in the
 * view, so it works without a tray and attach can hand both over at once. attach also starts the
 * clock or, given null, stops it.
 */
#include "app/menubar/StatusItemView.h"

#include <QFontMetricsF>
#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>
#include <QSystemTrayIcon>

#include <algorithm>

#include "app/menubar/StatusLabelController.h"
#include "platform/qt/kit/symbols.h"
#include "shared/kitwidgets/KitPalette.h"
#include "shared/menubar/MenuBarProviderSelection.h"

namespace corvane {

namespace status_item {

namespace {

// Panels come in both lightnesses; the palette only decides the kit colours.
QPalette paletteFor(bool dark) {
    QPalette palette;
    palette.setColor(QPalette::Window, dark ? QColor(32, 32, 32) : QColor(242, 242, 242));
    palette.setColor(QPalette::WindowText, dark ? QColor(245, 245, 245) : QColor(20, 20, 20));
    return palette;
}

constexpr double pixelsPerPoint = 1.25;

struct Mark {
    std::optional<QString> symbol;
    double diameter = 0;
    QColor color;
};

// One mark per cell: its symbol when the kit can draw it, else its dot,
// else a dot of its tint.
std::vector<Mark> marksOf(const StatusLabelModel& model, const QPalette& palette) {
    std::vector<Mark> marks;
    for (const auto& cell : model.cells) {
        Mark mark;
        mark.color = kit::color(cell.dot ? cell.dot->color : cell.tint, palette);
        // Dot sizes are given in points: the default of 6 becomes 6 * 1.25 = 7.5 px.
        mark.diameter = (cell.dot ? cell.dot->diameter : 6) * pixelsPerPoint;
        if (cell.symbol) {
            const QString name = QString::fromStdString(*cell.symbol);
            if (platform::Symbols::hasBundledGlyph(name) || !platform::Symbols::themeName(name).isEmpty())
                mark.symbol = name;
        }
        marks.push_back(mark);
    }
    return marks;
}

// Centres the marks as one row in area, none larger than its slot. In an area 40 wide and 13 high,
// three symbols get slots of (40 - 2 * 2) / 3 = 12; a symbol would take the full 13, so it shrinks
// to 12, and the row is 3 * 12 + 4 = 40 wide. Dots keep their diameter when it fits.
void drawMarks(QPainter& p, const std::vector<Mark>& marks, const QRectF& area) {
    if (marks.empty()) return;
    constexpr double gap = 2;
    const double n = double(marks.size());
    const double widest = (area.width() - gap * (n - 1)) / n;
    double total = 0;
    std::vector<double> sizes;
    for (const auto& m : marks) {
        const double size = std::min({m.symbol ? area.height() : m.diameter, widest, area.height()});
        sizes.push_back(size);
        total += size;
    }
    total += gap * (n - 1);
    double x = area.center().x() - total / 2;
    for (std::size_t i = 0; i < marks.size(); ++i) {
        const double s = sizes[i];
        const QRectF box(x, area.center().y() - s / 2, s, s);
        if (marks[i].symbol) {
            const QSize px(int(std::ceil(s)), int(std::ceil(s)));
            platform::Symbols::tintedIcon(*marks[i].symbol, marks[i].color, px).paint(&p, box.toAlignedRect());
        } else {
            p.setPen(Qt::NoPen);
            p.setBrush(marks[i].color);
            p.drawEllipse(box);
        }
        x += s + gap;
    }
}

// The figure, as large as fits, with a thin halo so it reads on any panel.
void drawFigure(QPainter& p, const QString& text, const QRectF& area, const QColor& colour, const QColor& halo) {
    QFont font = QGuiApplication::font();
    font.setBold(true);
    double size = 14;
    // Only the width is tested. If no size fits, the loop ends at 7 and the text is cut with an
    // ellipsis below.
    for (; size > 7; size -= 0.5) {
        font.setPixelSize(int(size));
        if (QFontMetricsF(font).horizontalAdvance(text) <= area.width()) break;
    }
    font.setPixelSize(int(size));
    const QFontMetricsF metrics(font);
    const QString shown = metrics.elidedText(text, Qt::ElideRight, area.width());
    const double width = metrics.horizontalAdvance(shown);
    // addText places the baseline, not the box: with an ascent of 12 and a descent of 4 it lies 4
    // below the centre, and the text spans 8 either way.
    const QPointF origin(area.center().x() - width / 2,
                         area.center().y() + (metrics.ascent() - metrics.descent()) / 2);
    QPainterPath path;
    path.addText(origin, font, shown);
    QColor outline = halo;
    outline.setAlphaF(0.55f);
    // The stroke lies half inside the letters, so the fill must come second to cover that half.
    p.strokePath(path, QPen(outline, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.fillPath(path, colour);
}

// A provider failed: a red disc with an exclamation mark in the top right
// corner, over whatever the format draws.
void drawProblemBadge(QPainter& p, const QPalette& palette) {
    constexpr double side = 13;
    const QRectF disc(iconSide - side, 0, side, side);
    p.setPen(QPen(palette.color(QPalette::Window), 1.5));
    p.setBrush(kit::color(KitColor::systemRed, palette));
    p.drawEllipse(disc);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    const double x = disc.center().x();
    // On the 13 px disc the bar runs from 2.5 to 8 and the dot from 9.1 to 11.3, which leaves a
    // gap of 1.1 between them.
    p.drawRoundedRect(QRectF(x - 1, disc.top() + 2.5, 2, 5.5), 1, 1);
    p.drawEllipse(QPointF(x, disc.bottom() - 2.8), 1.1, 1.1);
}

}  // namespace

QPixmap paint(const StatusLabelModel& model, qreal devicePixelRatio, bool dark) {
    const qreal dpr = devicePixelRatio > 0 ? devicePixelRatio : 1;
    // The pixmap is sized in device pixels, rounded up, while everything after setDevicePixelRatio
    // is drawn in units of iconSide. At a ratio of 1.25 a side of 10 would need 12.5 and gets 13.
    QPixmap pixmap(int(std::ceil(iconSide * dpr)), int(std::ceil(iconSide * dpr)));
    pixmap.setDevicePixelRatio(dpr);
    pixmap.fill(Qt::transparent);

    const QPalette palette = paletteFor(dark);
    const QRectF whole(0, 0, iconSide, iconSide);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);

    // The figure of the first cell that has one; the compact dots have none.
    const StatusLabelCell* lead = nullptr;
    for (const auto& cell : model.cells)
        if (!cell.shortText.empty()) {
            lead = &cell;
            break;
        }
    const auto marks = marksOf(model, palette);
    if (!lead) {
        drawMarks(p, marks, whole.adjusted(1, 8, -1, -8));
        if (!model.problems.empty()) drawProblemBadge(p, palette);
        return pixmap;
    }
    const QRectF top(1, 1, iconSide - 2, 13);
    const QRectF bottom(0, 15, iconSide, iconSide - 16);
    // A lone percent-only figure carries its tint itself and needs no mark.
    const bool onlyTintedText = model.cells.size() == 1 && lead->textTinted;
    if (!onlyTintedText) drawMarks(p, marks, top);
    if (lead->hot) {
        QColor capsule = kit::color(lead->tint, palette);
        capsule.setAlphaF(float(MenuBarLabel::hotCapsuleOpacity));
        p.setPen(Qt::NoPen);
        p.setBrush(capsule);
        p.drawRoundedRect(bottom, bottom.height() / 2, bottom.height() / 2);
    }
    const QColor text = lead->textTinted ? kit::color(lead->tint, palette) : kit::color(KitColor::primary, palette);
    // Both areas are iconSide wide, so the choice changes where the figure stands in the icon and
    // not its size.
    drawFigure(p, QString::fromStdString(lead->shortText), onlyTintedText ? whole.adjusted(0, 4, 0, -4) : bottom,
               text, palette.color(QPalette::Window));
    if (!model.problems.empty()) drawProblemBadge(p, palette);
    return pixmap;
}

QString toolTip(const StatusLabelModel& model, Date now) {
    // The age once, in words on its own line: the compact "· 5m" after the
    // label read as one more figure of it.
    QString text = QString::fromStdString(model.line()) + QLatin1Char('\n') +
                   QString::fromStdString(MenuBarDataAge::fullText(model.dataReadAt, now));
    for (const auto& problem : model.problems) text += QLatin1Char('\n') + QString::fromStdString(problem);
    return text;
}

}  // namespace status_item

// Draws once at the end so that a pixmap and a tooltip exist before attach hands them over. label
// is held by reference and has to outlive the view.
StatusItemView::StatusItemView(StatusLabelController& label, DataAgeClock::Now now, QObject* parent)
    : QObject(parent), label_(label), clock_(std::move(now)) {
    connect(&label_, &StatusLabelController::modelChanged, this, &StatusItemView::redraw);
    connect(&clock_, &DataAgeClock::ticked, this, [this] {
        // Date-bound texts (days left, resets) move on with the minute too.
        label_.reevaluate();
        // If reevaluate emits modelChanged, redraw has already done this; the call is needed for
        // the case where only the age has moved on.
        refreshToolTip();
    });
    redraw();
}

// Null detaches: the clock stops, but changes of the model still update the kept pixmap and text.
void StatusItemView::attach(QSystemTrayIcon* tray) {
    tray_ = tray;
    if (!tray_) {
        clock_.stop();
        return;
    }
    tray_->setIcon(QIcon(pixmap_));
    tray_->setToolTip(toolTip_);
    clock_.start();
}

void StatusItemView::redraw() {
    // Ratio and lightness are read at each redraw, so a change in either shows only from the next
    // one.
    const qreal dpr = qGuiApp ? qGuiApp->devicePixelRatio() : 1;
    const bool dark = qGuiApp && kit::isDark(QGuiApplication::palette());
    pixmap_ = status_item::paint(label_.model(), dpr, dark);
    ++redraws_;
    if (tray_) tray_->setIcon(QIcon(pixmap_));
    refreshToolTip();
}

void StatusItemView::refreshToolTip() {
    const QString text = status_item::toolTip(label_.model(), clock_.now());
    if (text == toolTip_) return;
    toolTip_ = text;
    if (tray_) tray_->setToolTip(toolTip_);
}

}  // namespace corvane

#include "moc_StatusItemView.cpp"
