/*
 * Draws one spend entry as a desktop card with a `QPainter` and records, while drawing, what the
 * mouse, keyboard, tooltips and screen reader use later: links, Tab stops, spoken parts and
 * shortened texts. `draw` picks the layout from `content()` and hands it to a short-lived
 * `Painter`, which writes those records into the view. They describe the latest run of `draw`; new
 * data or focus sets `partsStale_`, and code that needs fresh records before the next paint runs
 * `draw` into a throwaway `QPicture`. Clicks and keys end in `linkActivated`, with a recorded link
 * or, where there is none, `tapURL()`.
 */
#include "widget/views/SpendWidgetView.h"

#include <cmath>

#include <QCoreApplication>
#include <QFontMetrics>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPicture>
#include <QPainterPath>
#include <QToolTip>

#include "shared/kit/DeepLinkRoute.h"
#include "shared/kit/WidgetTexts.h"
#include "shared/kitwidgets/AccessibleFace.h"
#include "shared/kitwidgets/KeyboardFocus.h"
#include "shared/kitwidgets/KitPalette.h"
#include "shared/kitwidgets/PaceProgressBar.h"

namespace corvane {
namespace {

using namespace widget_view;

// Looks texts up under the fixed context "SpendWidgetView", so that free functions and the nested
// `Painter`, which have no `tr` of their own, share the class's translations.
QString trSpendWidget(const char* text) { return QCoreApplication::translate("SpendWidgetView", text); }

// Sizes are in pixels, not points, because the layout is worked out against a card whose size is
// given in pixels too.
QFont pxFont(int pixelSize, QFont::Weight weight = QFont::Normal) {
    QFont f;
    f.setPixelSize(pixelSize);
    f.setWeight(weight);
    return f;
}

// Text styles at the widget's default text size, in pixels.
const int caption2 = 11, caption = 12, subheadline = 15, callout = 16, headline = 13;

WidgetRowSize rowSizeOf(Content content) {
    switch (content) {
        case Content::windowsMedium:
        case Content::gauge: return WidgetRowSize::medium;
        case Content::windowsLarge: return WidgetRowSize::large;
        default: return WidgetRowSize::small;
    }
}

// `value` in lines of `width` broken after its " · " separators, so that
// each part ("2 days left") stays whole; empty when a part alone is wider.
QStringList brokenAtSeparators(const QString& value, const QFontMetricsF& fm, qreal width) {
    const QString separator = QStringLiteral(" \u00b7 ");
    const QString lineEnd = QStringLiteral(" \u00b7");  // what a broken line ends with
    const QStringList parts = value.split(separator);
    QStringList lines;
    QString current;
    for (qsizetype i = 0; i < parts.size(); ++i) {
        const bool last = i + 1 == parts.size();
        const QString longer = current.isEmpty() ? parts[i] : current + separator + parts[i];
        // A line that is not the last must also hold the dot it ends with. If "A · B · C" has room
        // for "A · B ·" but not for the whole, the result is "A · B ·" and "C".
        if (fm.horizontalAdvance(last ? longer : longer + lineEnd) <= width) {
            current = longer;
            continue;
        }
        if (current.isEmpty()) return {};  // the part alone is wider
        lines << current + lineEnd;
        current = parts[i];
        // The part that opens a new line is measured at once: the next round measures it only
        // together with its neighbour, so a part too wide alone would slip through.
        if (fm.horizontalAdvance(last ? current : current + lineEnd) > width) return {};
    }
    lines << current;
    return lines;
}

}  // namespace

// Lives for one run of `draw` and holds references to the view, the painter and the entry, so all
// three must outlive it. Blocks are drawn and recorded through it, and `larger` and `roomyRows`,
// set by `windowList`, steer measuring and drawing alike; the two agree only while neither changes
// in between.
struct SpendWidgetView::Painter {
    SpendWidgetView& view;
    QPainter& p;
    const SpendEntry& entry;
    QPalette palette;

    QColor color(KitColor role) const { return kit::color(role, palette); }
    QColor tint(double fraction) const { return color(widget_view::tint(entry.colorTheme, fraction)); }

    // What a screen reader reads of a drawn block, in drawing order; a part
    // with a link opens it when pressed.
    // A part with a link is one of the widget's Tab stops.
    void say(const QString& sentence, QRect rect = {}, QUrl link = {}, QAccessible::Role role = QAccessible::Link) {
        // A blank sentence leaves no part behind, so callers may pass optional texts without
        // checking them.
        if (sentence.trimmed().isEmpty()) return;
        kit::AccessiblePart part{sentence, QAccessible::StaticText, rect, {}};
        if (link.isValid()) {
            part.role = role;
            // The part stays in the view after this `Painter` is gone, so the handler captures the
            // view and a copy of the link, not `this`.
            part.press = [view = &view, link] { emit view->linkActivated(link); };
            part.focusable = true;
            // The stop is not pushed yet, so the present size of `stops_` is the index it is about
            // to get: with two stops recorded, the third has the focus when `focusedStop_` is 2.
            part.focused = view.hasFocus() && view.focusedStop_ == int(view.stops_.size());
            // Stops and focusable parts are added in pairs and in the same order; `announceFocus`
            // relies on that to find the part of a stop.
            view.stops_.push_back({rect, link});
        }
        view.parts_.push_back(std::move(part));
    }

    // Draws `value` at the top of `rect`: on one line, shrunk down to
    // `minimumScale` where it must, else over up to `lines` lines at its own
    // size broken between its parts, and elided only when neither holds it;
    // returns the height used.
    // Measured in fractions of a pixel: a text whose rounded width equals
    // the room can still be a hair too wide for it.
    int text(QRect rect, const QString& value, QFont f, QColor c, Qt::Alignment align = Qt::AlignLeft,
             double minimumScale = 1.0, int lines = 1) {
        const auto fits = [&](const QFont& font) {
            return QFontMetricsF(font).horizontalAdvance(value) <= rect.width();
        };
        QFont shown = f;
        if (!fits(shown) && minimumScale < 1.0) {
            // A bold 22 pixel text with a scale of 0.75 gives 16.5, rounded down to 16, so the
            // sizes 21 to 16 are tried. If none fits, the smallest one is kept for the steps
            // below.
            const int smallest = std::max(1, int(std::floor(f.pixelSize() * minimumScale)));
            for (int size = f.pixelSize() - 1; size >= smallest && !fits(shown); --size) shown.setPixelSize(size);
        }
        p.setPen(c);
        // Breaking into lines starts again from the full size `f`; the shrunk font is used only
        // for a single line.
        if (!fits(shown) && lines > 1) {
            const QFontMetricsF fm(f);
            const QStringList broken = brokenAtSeparators(value, fm, rect.width());
            if (!broken.isEmpty() && broken.size() <= lines) {
                p.setFont(f);
                int y = rect.top();
                for (const QString& line : broken) {
                    p.drawText(QRect(rect.left(), y, rect.width(), int(std::ceil(fm.height()))),
                               int(align) | Qt::AlignVCenter, line);
                    y += int(std::ceil(fm.lineSpacing()));
                }
                return y - rect.top();
            }
            // A part too long for a line of its own: broken between words.
            const QRectF width(rect.left(), rect.top(), rect.width(), 10000);
            // The height of 10000 merely gives the wrapping free room downwards. A single word
            // wider than the room makes the measured rectangle wider than the one passed in, and
            // the test below then turns wrapping down.
            const QRectF needed = fm.boundingRect(width, int(align) | Qt::TextWordWrap, value);
            // Lines counted rather than heights compared: the measured height
            // is a fraction above whole lines.
            if (needed.width() <= rect.width() && std::lround(needed.height() / fm.lineSpacing()) <= lines) {
                const QRectF room(rect.left(), rect.top(), rect.width(), std::ceil(needed.height()));
                p.setFont(f);
                p.drawText(room, int(align) | Qt::AlignTop | Qt::TextWordWrap, value);
                return int(room.height());
            }
        }
        const QFontMetrics fm(shown);
        QString drawn = value;
        if (!fits(shown)) {
            // Cut at the shrunk size, which is the last resort. The full text is noted so that the
            // shortening can be found out after the paint.
            drawn = fm.elidedText(value, Qt::ElideRight, rect.width());
            view.elidedTexts_ << value;
        }
        p.setFont(shown);
        const QRect line(rect.left(), rect.top(), rect.width(), fm.height());
        // A hover area is recorded only when the string really changed. It is mapped through the
        // painter's transform, because the tooltip code compares it with positions in the widget.
        if (drawn != value) view.elidedAt_.push_back({p.transform().mapRect(line), value});
        p.drawText(line, int(align) | Qt::AlignVCenter, drawn);
        // This is the height of the font actually used, which after shrinking can be less than
        // that of `f`. Callers add it to their `y`, so what follows moves up with it.
        return fm.height();
    }

    void capsule(QRectF r, double fraction, QColor fill) {
        p.setPen(Qt::NoPen);
        QColor track = color(KitColor::secondary);
        track.setAlphaF(0.18);
        p.setBrush(track);
        p.drawRoundedRect(r, r.height() / 2, r.height() / 2);
        // NaN counts as 0 and anything outside 0 to 1 is clamped, so a budget spent to 1.3 gives a
        // full bar, not one running past its track.
        const double f = std::clamp(std::isnan(fraction) ? 0.0 : fraction, 0.0, 1.0);
        if (f > 0) {
            p.setBrush(fill);
            // The filled part is at least as wide as it is high, so that its round ends keep their
            // shape: 1 percent of a bar 100 wide and 4 high is drawn 4 wide, not 1.
            QRectF filled(r.left(), r.top(), std::max(r.height(), r.width() * f), r.height());
            p.drawRoundedRect(filled, r.height() / 2, r.height() / 2);
        }
        p.setBrush(Qt::NoBrush);
    }

    void stateBlock(QRect r, const QString& headlineText, const QString& captionText, bool compact) {
        say(headlineText);
        say(captionText);
        r.adjust(4, 2, -4, -2);
        if (!compact) text(r, trSpendWidget("Corvane"), pxFont(caption2), color(KitColor::secondary));
        const int capH = QFontMetrics(pxFont(caption2)).height();
        const QFont big = pxFont(22, QFont::Bold);
        const int bigH = QFontMetrics(big).height();
        // The block is laid out from the bottom up: the caption sits on the lower edge, the
        // headline 8 pixels above it, and the room left over stays at the top.
        const int top = r.bottom() - capH - 8 - bigH;
        text(QRect(r.left(), top, r.width(), bigH), headlineText, big, color(KitColor::primary), Qt::AlignLeft,
             0.75);
        text(QRect(r.left(), r.bottom() - capH, r.width(), capH), captionText, pxFont(caption2),
             color(KitColor::secondary), Qt::AlignLeft, 0.75);
    }

    // --- window rows ---

    int compactRowHeight(int index) const {
        // Mirrors what `compactRow` draws: title line, 9 pixel countdown line, bar of 4 for the
        // first row or 3 for the others, and one spare pixel. A change there has to be made here
        // too, or the list is fitted with wrong heights.
        return QFontMetrics(pxFont(index == 0 ? caption : caption2, index == 0 ? QFont::DemiBold : QFont::Normal))
                   .height() +
               QFontMetrics(pxFont(9)).height() + (index == 0 ? 4 : 3) + 1;
    }

    // `detailed` fills these by position, so their order matters. `indent` is the dot plus the 6
    // pixel gap behind it (7 + 6 = 13), which puts a second line right under the title;
    // `percentMin` keeps the percentages of the rows in one column; `padding` counts above and
    // below.
    struct DetailedMetrics {
        int dot, percentMin, indent, gap, barHeight, padding;
        QFont title, percent, countdown;
    };
    // The rows a size up: a list of a few rows fills a medium or large widget.
    bool larger = false;
    DetailedMetrics detailed(WidgetRowSize size) const {
        if (larger && size == WidgetRowSize::large)
            return {11, 84, 17, 4, 6, 6, pxFont(callout + 3, QFont::DemiBold), pxFont(24, QFont::Bold),
                    pxFont(subheadline - 1)};
        // One size up for a medium list means the ordinary metrics of a large one; the large list
        // has its own bigger set above.
        if (larger) size = WidgetRowSize::large;
        if (size == WidgetRowSize::large)
            return {9, 66, 15, 3, 4, 3, pxFont(subheadline, QFont::DemiBold), pxFont(callout, QFont::Bold), pxFont(caption)};
        return {7, 42, 13, 1, 3, 0, pxFont(caption, QFont::DemiBold), pxFont(caption, QFont::Bold), pxFont(caption2)};
    }

    // The rows, by index, whose one line cannot hold the clock time and that
    // take the two lines that can, before the line that drops it: the list
    // gives as many rows this room as its height allows.
    std::vector<bool> roomyRows;
    // An index beyond the vector counts as not roomy, so an empty `roomyRows` simply switches the
    // extra room off for the whole list.
    bool roomy(int index) const { return index >= 0 && std::size_t(index) < roomyRows.size() && roomyRows[std::size_t(index)]; }

    // The first of the four arrangements whose line fits `width`.
    int detailedArrangement(const CustomWindowRow& row, int index, WidgetRowSize size, int width, const QString& title,
                            const QString& percent) const {
        const auto m = detailed(size);
        const int titleW = QFontMetrics(m.title).horizontalAdvance(title);
        const int pctW = std::max(m.percentMin, QFontMetrics(m.percent).horizontalAdvance(percent));
        const QFontMetrics cfm(m.countdown);
        const int clockW = cfm.horizontalAdvance(resetCountdownText(row.resetAt, entry.date, ResetCountdownStyle::withClock));
        const int dayW = cfm.horizontalAdvance(resetCountdownText(row.resetAt, entry.date, ResetCountdownStyle::withWeekday));
        // With a dot of 7, a title of 80 and a percentage of 42 this is 7 + 6 + 80 + 6 + 6 + 42 =
        // 147. A clock text of 100 needs 253 in all: a width of 300 gives arrangement 1, while at
        // 240 a weekday text of 70 needs 223 and gives 2.
        const int base = m.dot + 6 + titleW + 6 + 6 + pctW;
        if (base + 6 + clockW <= width) return 1;
        const bool twoLines = base <= width && m.indent + clockW <= width;
        // Must be asked before the weekday line: that one fits in many rows that were granted two
        // lines, and would take the clock time away from them.
        if (roomy(index) && twoLines) return 3;
        if (base + 6 + dayW <= width) return 2;
        if (twoLines) return 3;
        return 4;
    }

    int detailedRowHeight(const CustomWindowRow& row, int index, WidgetRowSize size, int width) const {
        // Has to choose the same arrangement as `detailedRow`, so it is given the same width and
        // texts. Only arrangements 3 and 4 add a countdown line, and only a live row adds the bar;
        // on an ordinary medium row that is 1 pixel of gap and 3 of bar.
        const auto m = detailed(size);
        const auto presentation = rowPresentation(row, entry.date);
        const int arrangement = detailedArrangement(row, index, size, width,
                                                    displayedRowTitle(row, size, entry.allWindows),
                                                    presentation.percentText());
        int h = std::max(QFontMetrics(m.title).height(), QFontMetrics(m.percent).height());
        if (arrangement >= 3) h += 1 + QFontMetrics(m.countdown).height();
        if (presentation.kind == WidgetWindowUsagePresentation::Kind::live) h += m.gap + m.barHeight;
        return h + 2 * m.padding;
    }

    int rowHeight(const CustomWindowRow& row, int index, WidgetRowSize size, int width) const {
        return size == WidgetRowSize::small ? compactRowHeight(index) : detailedRowHeight(row, index, size, width);
    }

    void compactRow(QRect r, int index, const CustomWindowRow& row) {
        say(rowSentence(row, entry.date), r);
        const auto presentation = rowPresentation(row, entry.date);
        const bool live = presentation.kind == WidgetWindowUsagePresentation::Kind::live;
        // A row without live usage counts as 0 and turns grey. Here its empty track is still
        // drawn, whereas a detailed row leaves the bar out altogether.
        const double fraction = live ? presentation.fraction : 0;
        const QColor c = live ? tint(fraction) : color(KitColor::secondary);
        const QFont titleFont = pxFont(index == 0 ? caption : caption2, index == 0 ? QFont::DemiBold : QFont::Normal);
        const int lineH = QFontMetrics(titleFont).height();
        const QString pct = presentation.percentText();
        const QFont pctFont = pxFont(caption2, QFont::Bold);
        const int pctW = QFontMetrics(pctFont).horizontalAdvance(pct);
        p.setPen(Qt::NoPen);
        p.setBrush(c);
        p.drawEllipse(QRectF(r.left(), r.top() + lineH / 2.0 - 2, 4, 4));
        p.setBrush(Qt::NoBrush);
        // The title gets what the percentage leaves, but never less than 34 pixels, and may shrink
        // to 0.65 before it is cut.
        text(QRect(r.left() + 8, r.top(), std::max(34, r.width() - 8 - pctW - 2), lineH),
             displayedRowTitle(row, WidgetRowSize::small, entry.allWindows), titleFont, color(KitColor::primary),
             Qt::AlignLeft, 0.65);
        // `QRect::right()` is the last column inside the rectangle, one less than left plus width.
        // Starting at `right - pctW` therefore takes a width of `pctW + 1` to end exactly at the
        // row's edge; the other right-aligned texts do the same.
        text(QRect(r.right() - pctW, r.top(), pctW + 1, lineH), pct, pctFont, c, Qt::AlignRight);
        int y = r.top() + lineH;
        y += text(QRect(r.left(), y, r.width(), 12),
                  resetCountdownText(row.resetAt, entry.date, ResetCountdownStyle::countdownOnly), pxFont(9),
                  color(KitColor::secondary), Qt::AlignLeft, 0.75);
        capsule(QRectF(r.left(), y, r.width(), index == 0 ? 4 : 3), fraction, c);
    }

    void detailedRow(QRect r, int index, const CustomWindowRow& row, WidgetRowSize size) {
        const auto m = detailed(size);
        const auto presentation = rowPresentation(row, entry.date);
        const bool live = presentation.kind == WidgetWindowUsagePresentation::Kind::live;
        const double fraction = live ? presentation.fraction : 0;
        const QColor c = live ? tint(fraction) : color(KitColor::secondary);
        const QString title = displayedRowTitle(row, size, entry.allWindows);
        const QString pct = presentation.percentText();
        const int arrangement = detailedArrangement(row, index, size, r.width(), title, pct);
        // The padding comes off for drawing only; the link and the spoken part below add it back,
        // so the whole row can be clicked.
        r.adjust(0, m.padding, 0, -m.padding);
        const int lineH = std::max(QFontMetrics(m.title).height(), QFontMetrics(m.percent).height());
        // On a line of its own the countdown keeps the clock time whenever that fits.
        const QString withClock = resetCountdownText(row.resetAt, entry.date, ResetCountdownStyle::withClock);
        // Arrangement 4 may come from a title too long for its line while the countdown line has
        // plenty of room. With an indent of 13 and a clock text of 100, a row 200 wide keeps the
        // clock time.
        const bool clockFits =
            arrangement == 4 && m.indent + QFontMetrics(m.countdown).horizontalAdvance(withClock) <= r.width();
        const QString countdown = arrangement == 1 || arrangement == 3 || clockFits
                                      ? withClock
                                      : resetCountdownText(row.resetAt, entry.date, ResetCountdownStyle::withWeekday);
        // "4c": the fourth arrangement with the clock time on its own line.
        view.arrangements_ << QStringLiteral("row%1:%2%3").arg(index).arg(arrangement).arg(clockFits ? "c" : "");
        const int cdW = QFontMetrics(m.countdown).horizontalAdvance(countdown);
        const int pctW = std::max(m.percentMin, QFontMetrics(m.percent).horizontalAdvance(pct));
        p.setPen(Qt::NoPen);
        p.setBrush(c);
        p.drawEllipse(QRectF(r.left(), r.top() + (lineH - m.dot) / 2.0, m.dot, m.dot));
        p.setBrush(Qt::NoBrush);
        // The first line is filled from the right: the countdown if it stands there, then the
        // percentage, each followed by 6 pixels, and the title takes the rest.
        int right = r.right();
        if (arrangement <= 2) {
            text(QRect(right - cdW, r.top(), cdW + 1, lineH), countdown, m.countdown, color(KitColor::secondary),
                 Qt::AlignRight);
            right -= cdW + 6;
        }
        text(QRect(right - pctW, r.top(), pctW + 1, lineH), pct, m.percent, c, Qt::AlignRight);
        right -= pctW + 6;
        const int titleLeft = r.left() + m.dot + 6;
        // Shrinking is allowed only in arrangement 4; the other three were chosen because the
        // title fits at its full size. The width stays at least 1 so that the rectangle does not
        // turn negative.
        text(QRect(titleLeft, r.top(), std::max(1, right - titleLeft), lineH), title, m.title,
             color(KitColor::primary), Qt::AlignLeft, arrangement == 4 ? 0.7 : 1.0);
        int y = r.top() + lineH;
        if (arrangement >= 3) {
            y += 1;
            y += text(QRect(r.left() + m.indent, y, r.width() - m.indent, 20), countdown, m.countdown,
                      color(KitColor::secondary), Qt::AlignLeft, arrangement == 4 ? 0.75 : 1.0);
        }
        if (live) {
            y += m.gap;
            // Drawn, not a widget rendered: a widget made on every paint
            // is an object a screen reader is told of and finds gone.
            const QRectF barRect(r.left(), y, r.width(), m.barHeight);
            // The state is saved and restored around the bar, because the clip would otherwise cut
            // off the rows drawn after it.
            p.save();
            p.setClipRect(barRect);
            PaceProgressBar::paint(p, barRect, fraction,
                                   WindowPace::elapsedFraction(row.resetAt, entry.date,
                                                               WindowPace::windowLength(row.windowLabel)),
                                   c, m.barHeight, palette);
            p.restore();
        }
        const QUrl link = CorvaneDeepLinkRoute::providerURL(QString::fromStdString(row.providerSlug));
        // The row is recorded twice: here for the mouse, and through `say` as a Tab stop and a
        // spoken part. Both use the same rectangle and link, so pointer and keyboard lead to the
        // same place.
        view.links_.push_back({r.adjusted(0, -m.padding, 0, m.padding), link});
        say(rowSentence(row, entry.date), r.adjusted(0, -m.padding, 0, m.padding), link);
    }

    // --- lists ---

    int footerHeight(WidgetRowSize size) const {
        return QFontMetrics(size == WidgetRowSize::small ? pxFont(9) : pxFont(caption2)).height();
    }

    int spacing(WidgetRowSize size) const {
        return size == WidgetRowSize::small ? 0 : size == WidgetRowSize::medium ? 2 : 10;
    }

    // Adds up what `windowList` would draw, using the current `larger` and `roomyRows`. That makes
    // it the test for each trial layout, so these two must be set before it is called.
    int listHeight(const ResolvedList& list, WidgetRowSize size, int width) const {
        int h = 0;
        int elements = 0;
        if (size == WidgetRowSize::large) {
            h += QFontMetrics(pxFont(headline, QFont::DemiBold)).height();
            ++elements;
        }
        for (std::size_t i = 0; i < list.rows.size(); ++i, ++elements)
            h += rowHeight(list.rows[i], int(i), size, width);
        // The last line is either the button or the footer, as in `windowList`, and the button is
        // the taller kind of entry to reserve for by its own measure.
        h += showsPickHint(entry, size) ? pickButtonHeight() : footerHeight(size);
        ++elements;
        // Spacing stands between elements only: three medium rows and a footer are 4 elements with
        // 3 gaps of 2, so 6 pixels.
        h += spacing(size) * std::max(0, elements - 1);
        // The 4 is the inset of 2 above and 2 below that `windowList` takes off, so the result can
        // be compared with the height of the full area.
        return h + (size == WidgetRowSize::small ? 0 : 4);
    }

    // --- the way to what would give the widget something to show ---

    // Why the list is empty and where in Corvane that is mended.
    struct Way {
        // `text` is both drawn and spoken; `arrangement` is the tag noted in the record of the
        // layout.
        QString text;
        QUrl link;
        QString arrangement;
    };
    // Windows there are, but none of them chosen: Corvane's window choice.
    static Way windowChoice() {
        return {trSpendWidget("No windows chosen \u2014 choose them in Corvane"),
                CorvaneDeepLinkRoute::widgetCustomizeURL(), QStringLiteral("pick")};
    }
    // No window at all (every provider switched off or none connected yet):
    // a choice would offer nothing, the Providers screen mends it.
    static Way providers() {
        return {trSpendWidget("Nothing to show \u2014 switch on or connect a provider in Corvane"),
                CorvaneDeepLinkRoute::providersURL(), QStringLiteral("providers")};
    }
    static QFont pickFont() { return pxFont(caption, QFont::DemiBold); }
    // The 8 is the padding of 4 above and 4 below the text in `pickButton`; `listHeight` reserves
    // this height for the button, so the two must match.
    static int pickButtonHeight() { return QFontMetrics(pickFont()).height() + 8; }

    // A button to `way`, drawn in the accent colour: on one line at the
    // bottom of a list (`room` its line), or, where the widget has nothing
    // else to show, wrapped in the middle of `room`. Returns its rectangle.
    QRect pickButton(QRect room, bool centred, const Way& way) {
        const QFont f = pickFont();
        const QFontMetricsF fm(f);
        const int padX = 10, padY = 4;
        QRect textRect;
        // Too long for one line: broken after its dash first, between the why and the what.
        QString shown = way.text;
        // Only the drawn copy gets the line break; the spoken sentence below still uses `way.text`
        // as it is.
        if (centred && fm.horizontalAdvance(shown) > room.width() - 2 * padX)
            shown.replace(QStringLiteral(" \u2014 "), QStringLiteral("\u00a0\u2014\n"));
        if (centred) {
            // Measured with free height first, since the number of lines is known only after
            // wrapping. The result is then centred in the room and the button grown around it.
            const QRectF needed = fm.boundingRect(QRectF(0, 0, room.width() - 2 * padX, 1000),
                                                  Qt::AlignHCenter | Qt::TextWordWrap, shown);
            const QSize size(int(std::ceil(needed.width())), int(std::ceil(needed.height())));
            textRect = QRect(QPoint(room.center().x() - size.width() / 2, room.center().y() - size.height() / 2), size);
        } else {
            // A text wider than the room is held to the room's width here, and `text` then shrinks
            // it down to 0.75 before cutting it.
            const int w = std::min(room.width() - 2 * padX, int(std::ceil(fm.horizontalAdvance(way.text))));
            textRect = QRect(room.left() + padX, room.top() + padY, w, int(std::ceil(fm.height())));
        }
        const QRect button = textRect.adjusted(-padX, -padY, padX, padY);
        const QColor accent = color(KitColor::accent);
        QColor fill = accent;
        fill.setAlphaF(0.14);
        p.setPen(Qt::NoPen);
        p.setBrush(fill);
        p.drawRoundedRect(QRectF(button), 8, 8);
        p.setBrush(Qt::NoBrush);
        p.setPen(accent);
        p.setFont(f);
        if (centred) {
            // In the width it was measured in, so it breaks where measured.
            p.drawText(QRectF(room.left() + padX, textRect.top(), room.width() - 2 * padX, textRect.height() + 2),
                       Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap, shown);
        } else {
            text(textRect, way.text, f, accent, Qt::AlignLeft, 0.75);
        }
        view.links_.push_back({button, way.link});
        // `say` also makes the button a Tab stop, because the link is given; the role tells a
        // screen reader that it is a button and not a row's link.
        say(way.text, button, way.link, QAccessible::Button);
        view.arrangements_ << (centred ? way.arrangement + QStringLiteral(":alone") : way.arrangement);
        return button;
    }

    void footer(QRect r, WidgetRowSize size, int hidden) {
        const QFont f = size == WidgetRowSize::small ? pxFont(9) : pxFont(caption2);
        const auto line = footerLine(entry, entry.date, size, view.preferences_.desktopUpgradeRequired, hidden);
        const QFontMetrics fm(f);
        // Starts at the last candidate, and the loop measures only those before it, so the last is
        // the fallback when nothing fits. There must be at least one candidate, as the size minus
        // one would wrap around otherwise.
        std::size_t chosen = line.candidates.size() - 1;
        for (std::size_t i = 0; i + 1 < line.candidates.size(); ++i)
            if (fm.horizontalAdvance(line.candidates[i]) <= r.width()) {
                chosen = i;
                break;
            }
        view.arrangements_ << QStringLiteral("footer:%1").arg(chosen + 1);
        say(spokenLine(line.candidates[chosen]), r);
        const QColor c = line.orange ? color(KitColor::systemOrange) : color(KitColor::secondary);
        // The candidates before the last were measured to fit, so shrinking and cutting can only
        // really matter for the fallback.
        text(r, line.candidates[chosen], f, c, line.trailing ? Qt::AlignRight : Qt::AlignLeft, 0.7);
    }

    void windowList(QRect area, WidgetRowSize size) {
        const int inset = size == WidgetRowSize::small ? 2 : 4;
        const int vInset = size == WidgetRowSize::small ? 0 : 2;
        const QRect r = area.adjusted(inset, vInset, -inset, -vInset);
        const auto tries = listTries(size, view.preferences_.accessibilityTextSize);
        ResolvedList list;
        // Reading the last try requires a list of tries that is not empty. It stands as the answer
        // when none of them fits.
        int chosen = tries.back();
        bool fitted = false;
        // As many rows as fit; then, in order, the room of two lines to each
        // row whose clock time needs it while the list still fits.
        const auto fits = [&] { return listHeight(list, size, r.width()) <= area.height(); };
        // The tries are taken in the order given and the first that fits wins. The marks for
        // two-line rows are cleared for each new count, since they belong to the rows of one
        // resolved list and change its height.
        for (int count : tries) {
            list = resolveList(entry, size, count, entry.date);
            roomyRows.assign(list.rows.size(), false);
            if (!fits()) continue;
            fitted = true;
            chosen = count;
            if (size != WidgetRowSize::small)
                for (std::size_t i = 0; i < roomyRows.size(); ++i) {
                    // Each row is tried with two lines while the rows before it keep what they
                    // got, and set back if the list overflows. Earlier rows thus come first, yet a
                    // later one can still get the room when one in the middle cannot.
                    roomyRows[i] = true;
                    if (!fits()) roomyRows[i] = false;
                }
            break;
        }
        if (!fitted) {
            roomyRows.clear();
            list = resolveList(entry, size, chosen, entry.date);
            // The list is drawn all the same, even though it is too high; the flag is how that can
            // be noticed afterwards.
            view.allFitted_ = false;
        }
        // A few rows on a medium or large widget: a size up where they still
        // fit, rather than the lower half of the widget left empty.
        if (fitted && size != WidgetRowSize::small && !list.rows.empty()) {
            // `larger` changes what `listHeight` measures, so the marks have to be worked out anew
            // for the bigger type. The old ones are kept to be put back if that does not fit.
            const auto kept = roomyRows;
            larger = true;
            roomyRows.assign(list.rows.size(), false);
            // The bigger type is tested with no row marked, so it wins over two-line rows: it is
            // taken even if some clock times must then give way to weekdays.
            if (fits()) {
                for (std::size_t i = 0; i < roomyRows.size(); ++i) {
                    roomyRows[i] = true;
                    if (!fits()) roomyRows[i] = false;
                }
            } else {
                larger = false;
                roomyRows = kept;
            }
        }
        view.arrangements_ << QStringLiteral("list:%1").arg(chosen);
        if (larger) view.arrangements_ << QStringLiteral("larger");
        int y = r.top();
        if (size == WidgetRowSize::large) {
            const QFont hf = pxFont(headline, QFont::DemiBold);
            const int h = QFontMetrics(hf).height();
            text(QRect(r.left(), y, r.width(), h), trSpendWidget("Usage"), hf, color(KitColor::primary));
            text(QRect(r.left(), y + 2, r.width(), h), trSpendWidget("Corvane"), pxFont(caption2),
                 color(KitColor::secondary), Qt::AlignRight);
            // Heading and gap are the first element that `listHeight` counts for a large list, and
            // the gap here has to match it.
            y += h + spacing(size);
        }
        const int fh = footerHeight(size);
        if (list.rows.empty()) {
            // Nothing to show: why, and the way to mend it, in the middle;
            // the data's age stays at the bottom.
            pickButton(QRect(r.left(), y, r.width(), r.bottom() - fh - 4 - y), true,
                       entry.allWindows.empty() ? providers() : windowChoice());
            footer(QRect(r.left(), r.bottom() - fh, r.width(), fh), size, 0);
            return;
        }
        // What the rows leave of the height goes between them, the bottom
        // line at the bottom: a medium widget is not half empty.
        int extra = 0;
        if (size != WidgetRowSize::small && fitted) {
            // The rest is shared by the rows and one part more. With 60 pixels left and three rows
            // that is 60 / 4 = 15 each, held to 12 on a medium widget, while a large one allows up
            // to 32. A list that did not fit gets nothing.
            const int left = area.height() - listHeight(list, size, r.width());
            extra = std::clamp(left / int(list.rows.size() + 1), 0, size == WidgetRowSize::large ? 32 : 12);
        }
        for (std::size_t i = 0; i < list.rows.size(); ++i) {
            const int h = rowHeight(list.rows[i], int(i), size, r.width());
            const QRect rowRect(r.left(), y, r.width(), h);
            if (size == WidgetRowSize::small) compactRow(rowRect, int(i), list.rows[i]);
            else detailedRow(rowRect, int(i), list.rows[i], size);
            y += h + spacing(size) + extra;
        }
        // The button takes the footer's place, so neither the age of the data nor the number of
        // hidden rows is shown then.
        if (showsPickHint(entry, size)) {
            const int h = pickButtonHeight();
            pickButton(QRect(r.left(), r.bottom() - h, r.width(), h), false, windowChoice());
            return;
        }
        // On the lower edge only when the list fits. A small list keeps its footer right under the
        // rows, and so does one that is too high, where a fixed place would lie on top of the
        // rows.
        if (size != WidgetRowSize::small && fitted) y = r.bottom() - fh;
        footer(QRect(r.left(), y, r.width(), fh), size, list.overflowCount);
    }

    // --- gauge ---

    void gauge(QRect r, bool compact) {
        const auto window = mostAtRiskWindow(entry);
        // Without a window to show, the gauge gives way to the small list, which has its own
        // answer for having no rows.
        if (!window) {
            view.arrangements_ << QStringLiteral("gauge:list");
            windowList(r, WidgetRowSize::small);
            return;
        }
        const QColor t = color(gaugeTint(window->percent));
        const int side = compact ? 86 : 104;
        const int line = compact ? 8 : 10;
        QRect ring;
        if (compact) {
            const int textH = QFontMetrics(pxFont(caption, QFont::DemiBold)).height() +
                              QFontMetrics(pxFont(caption2)).height();
            // Ring, gap and both text lines are centred as one block. The lower bound of 0 keeps
            // the ring from starting above the area when the block is too high.
            const int top = r.top() + std::max(0, (r.height() - side - 12 - textH) / 2);
            ring = QRect(r.center().x() - side / 2, top, side, side);
        } else {
            ring = QRect(r.left(), r.center().y() - side / 2, side, side);
        }
        // A pen draws half its width on either side of the path, so the path is moved in by half
        // the line: a ring of 104 with a line of 10 runs along a circle 94 wide and stays within
        // its square.
        const QRectF arc = QRectF(ring).adjusted(line / 2.0, line / 2.0, -line / 2.0, -line / 2.0);
        QColor track = color(KitColor::secondary);
        track.setAlphaF(0.16);
        p.setPen(QPen(track, line, Qt::SolidLine, Qt::FlatCap));
        p.drawEllipse(arc);
        p.setPen(QPen(t, line, Qt::SolidLine, Qt::RoundCap));
        // Qt counts angles in sixteenths of a degree, from three o'clock and counter-clockwise. 90
        // * 16 is therefore the top, and the minus sign makes the arc run clockwise. `percent` is
        // a fraction: 0.25 gives 1440, a quarter turn.
        p.drawArc(arc, 90 * 16, -int(std::round(window->percent * 360 * 16)));
        QFont pf = pxFont(compact ? 25 : 30, QFont::Bold);
        p.setFont(pf);
        p.setPen(color(KitColor::primary));
        p.drawText(ring, Qt::AlignCenter, WidgetWindowUsagePresentation::live(window->percent).percentText());
        const QString countdown = resetCountdownText(window->resetAt, entry.date, ResetCountdownStyle::countdownOnly);
        if (compact) {
            say(gaugeSentence(*window, entry.date), r);
            int y = ring.bottom() + 7;
            y += text(QRect(r.left(), y, r.width(), 20), compactGaugeLine(*window, entry), pxFont(caption, QFont::DemiBold),
                      color(KitColor::primary), Qt::AlignHCenter, 0.7);
            text(QRect(r.left(), y, r.width(), 20), countdown, pxFont(caption2), color(KitColor::secondary),
                 Qt::AlignHCenter);
            view.arrangements_ << QStringLiteral("gauge:compact");
            return;
        }
        view.arrangements_ << QStringLiteral("gauge:medium");
        // One sentence stands for the whole gauge; the texts drawn below add no parts of their
        // own, so nothing is read twice.
        say(gaugeSentence(*window, entry.date), r);
        const auto badge = paceBadgeText(gaugePace(*window, entry.date));
        const int left = ring.right() + 18;
        const QRect col(left, r.top(), r.right() - left, r.height());
        int h = QFontMetrics(pxFont(headline + 4, QFont::DemiBold)).height() + 6 +
                2 * QFontMetrics(pxFont(caption)).height() + 6;
        // The first 6 is the gap above the pill, the second its own padding of 3 above and 3
        // below. Height and drawing steps must agree, or the column no longer sits in the middle.
        if (badge) h += 6 + QFontMetrics(pxFont(caption2, QFont::DemiBold)).height() + 6;
        int y = col.center().y() - h / 2;
        y += text(QRect(left, y, col.width(), 30), gaugeProviderName(window->providerName),
                  pxFont(headline + 4, QFont::DemiBold), color(KitColor::primary)) + 6;
        y += text(QRect(left, y, col.width(), 20), QString::fromStdString(window->label), pxFont(caption),
                  color(KitColor::secondary)) + 6;
        y += text(QRect(left, y, col.width(), 20), countdown, pxFont(caption), color(KitColor::secondary)) + 6;
        if (badge) {
            const QFont bf = pxFont(caption2, QFont::DemiBold);
            const QFontMetrics bfm(bf);
            const QRect pill(left, y, bfm.horizontalAdvance(*badge) + 16, bfm.height() + 6);
            QColor bg = t;
            bg.setAlphaF(0.14);
            p.setPen(Qt::NoPen);
            p.setBrush(bg);
            p.drawRoundedRect(pill, pill.height() / 2.0, pill.height() / 2.0);
            p.setBrush(Qt::NoBrush);
            // Of the 16 pixels added to the measured width, 14 go to the sides here, which leaves
            // the text 2 pixels of slack against being shrunk or cut.
            text(pill.adjusted(7, 3, -7, -3), *badge, bf, t, Qt::AlignHCenter);
        }
    }

    // --- budget ---

    int freshness(QRect r, Qt::Alignment align = Qt::AlignLeft) {
        const auto line = budgetFreshnessLine(entry, entry.date, view.preferences_.desktopUpgradeRequired);
        say(spokenLine(line.text), r);
        // Returns a height, unlike `topProviders`, which returns a position.
        return text(r, line.text, pxFont(caption2),
                    line.orange ? color(KitColor::systemOrange) : color(KitColor::secondary), align, 0.75);
    }

    // "Top providers" and a row per provider that costs most, from the top of `r`.
    int topProviders(QRect r) {
        const QColor secondary = color(KitColor::secondary);
        int y = r.top();
        say(trSpendWidget("Top providers"));
        y += text(QRect(r.left(), y, r.width(), 20), trSpendWidget("Top providers"), pxFont(caption2), secondary) + 3;
        // All providers of the entry are drawn, with no check of the height; the caller compares
        // the returned position with its own lower edge.
        for (const auto& record : entry.topProviders) {
            const int h = QFontMetrics(pxFont(caption2)).height();
            p.setPen(Qt::NoPen);
            p.setBrush(color(confidenceDotColor(record.confidence)));
            p.drawEllipse(QRectF(r.left(), y + h / 2.0 - 2.5, 5, 5));
            p.setBrush(Qt::NoBrush);
            // A missing cost reads "no cost" in plain grey, while a cost that is present is shown
            // as an amount, even if it is zero.
            const QString cost = record.costUSD ? money(entry, *record.costUSD, 2) : trSpendWidget("no cost");
            const QFont costFont = record.costUSD ? pxFont(caption2, QFont::Bold) : pxFont(caption2);
            const int cw = QFontMetrics(costFont).horizontalAdvance(cost);
            say(trSpendWidget("%1: %2").arg(QString::fromStdString(record.provider), cost), QRect(r.left(), y, r.width(), h));
            text(QRect(r.left() + 9, y, r.width() - 9 - cw - 4, h), QString::fromStdString(record.provider),
                 pxFont(caption2), color(KitColor::primary), Qt::AlignLeft, 0.75);
            text(QRect(r.right() - cw, y, cw + 1, h), cost, costFont,
                 record.costUSD ? color(KitColor::primary) : secondary, Qt::AlignRight);
            y += h + 3;
        }
        // This is the `y` below the last row including its gap, in the same coordinates as `r`,
        // not a height.
        return y;
    }

    // `below` moves everything under the large widget's header down.
    int budget(QRect r, WidgetRowSize size, bool compact, int below = 0) {
        // Draws from top to bottom with `y` as the running position and returns the position
        // reached. `draw` uses that result to centre the large summary, so each block drawn here
        // has to move `y` on.
        r.adjust(4, 2, -4, -2);
        if (size == WidgetRowSize::medium && !entry.topProviders.empty()) {
            // The summary leaves the medium widget's right half empty: the
            // providers that cost most stand there, as on the large widget.
            const int left = r.width() * 11 / 20;
            // With 320 pixels of width the summary keeps 320 * 11 / 20 = 176, and the providers
            // start 14 further on with the remaining 130.
            const int used = topProviders(QRect(r.left() + left + 14, r.top() + 2, r.width() - left - 14, r.height()));
            view.arrangements_ << QStringLiteral("topProviders:%1").arg(entry.topProviders.size());
            // `bottom()` is the last row of pixels inside, so a position one below it still means
            // that everything fits.
            if (used > r.bottom() + 1) view.allFitted_ = false;
            r.setWidth(left);
        }
        int y = r.top();
        const QColor secondary = color(KitColor::secondary);
        // Takes the height just drawn and adds 4 pixels to the next block, so the calls below can
        // wrap `text` directly.
        auto gap = [&](int h) { y += h + 4; };
        // The summary's sentences are recorded here in one go, apart from the drawing. They are
        // the same for each size, so a screen reader also hears lines that the chosen size leaves
        // out. `freshness` and `topProviders` record their own.
        say(summaryTitle(entry));
        say(budgetAmountText(entry));
        if (entry.hasUnknownSubscriptionPrice) say(trSpendWidget("(price not set)"));
        if (entry.usesBudgetMonitoring()) say(spokenLine(budgetLineText(entry, size)));
        say(spokenLine(apiAndSubscriptionsText(entry)));
        say(trSpendWidget("Month %1").arg(spokenResetText(entry.cycleResetAt, entry.date)));
        if (size == WidgetRowSize::large) {
            const int h = text(QRect(r.left(), y, r.width(), 20), summaryTitle(entry), pxFont(caption), secondary);
            freshness(QRect(r.left() + r.width() / 3, y, r.width() - r.width() / 3, h), Qt::AlignRight);
            // `below` comes in after the header, so the header stays at the top while the rest
            // moves towards the middle.
            y += h + 8 + below;
        } else if (!(size == WidgetRowSize::small && compact)) {
            // A compact small widget does without this line to gain height; the title is spoken
            // nevertheless.
            gap(text(QRect(r.left(), y, r.width(), 20), summaryTitle(entry), pxFont(caption2), secondary));
        }
        const int amountSize = size == WidgetRowSize::small ? 22 : size == WidgetRowSize::medium ? 24 : 32;
        gap(text(QRect(r.left(), y, r.width(), 40), budgetAmountText(entry), pxFont(amountSize, QFont::Bold),
                 color(KitColor::primary), Qt::AlignLeft, size == WidgetRowSize::large ? 0.6 : 0.7));
        if (entry.hasUnknownSubscriptionPrice)
            gap(text(QRect(r.left(), y, r.width(), 20), trSpendWidget("(price not set)"), pxFont(caption2),
                     color(KitColor::systemOrange), Qt::AlignLeft, 0.75));
        if (entry.usesBudgetMonitoring()) {
            const double fraction = entry.budgetRatio();
            // The bar stops at full, but `tint` gets the ratio as it is, so spending above the
            // budget can still affect the colour. The 8 below is the bar's 4 pixels plus a gap of
            // 4.
            capsule(QRectF(r.left(), y, r.width(), 4), fraction, tint(fraction));
            y += 8;
            // Wraps rather than shrinks: the over-budget amount and the days
            // left lengthen it, and it must stay whole and readable.
            const QString line = budgetLineText(entry, size);
            gap(text(QRect(r.left(), y, r.width(), 20), line, pxFont(size == WidgetRowSize::large ? caption : caption2),
                     secondary, Qt::AlignLeft, 1.0, 3));
        } else if (size != WidgetRowSize::large) {
            // The large widget is left out here because it draws this line further down whether or
            // not a budget is watched.
            gap(text(QRect(r.left(), y, r.width(), 20), apiAndSubscriptionsText(entry), pxFont(caption2), secondary,
                     Qt::AlignLeft, 0.75));
        }
        const QString countdown = resetCountdownText(entry.cycleResetAt, entry.date, ResetCountdownStyle::countdownOnly);
        gap(text(QRect(r.left(), y, r.width(), 20),
                 size == WidgetRowSize::small ? countdown : trSpendWidget("Resets %1").arg(countdown), pxFont(caption2),
                 secondary));
        if (size == WidgetRowSize::large) {
            gap(text(QRect(r.left(), y, r.width(), 20), apiAndSubscriptionsText(entry), pxFont(caption2), secondary,
                     Qt::AlignLeft, 0.75));
            QColor divider = secondary;
            divider.setAlphaF(0.3);
            p.setPen(divider);
            p.drawLine(r.left(), y, r.right(), y);
            y += 5;
            // Assigned, not added: the call returns the position below the last provider.
            // `freshness` in the other branch returns a height and is added.
            y = topProviders(QRect(r.left(), y, r.width(), r.bottom() - y));
        } else {
            y += freshness(QRect(r.left(), y, r.width(), 20));
        }
        // A summary that runs too far is still drawn in full; it is only marked as not fitting.
        if (y > r.bottom() + 1) view.allFitted_ = false;
        return y;
    }
};

SpendWidgetView::Preferences SpendWidgetView::readPreferences(const platform::UserDefaults* suite,
                                                              bool desktopUpgradeRequired) {
    Preferences preferences;
    preferences.desktopUpgradeRequired = desktopUpgradeRequired;
    // With no settings to read, the defaults of `Preferences` stand and only the upgrade flag is
    // carried over.
    if (!suite) return preferences;
    // A key that was never set counts as privacy off here and as compact on in the next setting.
    preferences.privacyMode = suite->boolValue(QStringLiteral("corvane.widget.privacyMode")).value_or(false);
    preferences.lockScreenCompact =
        suite->boolValue(QStringLiteral("corvane.widget.lockScreenCompact")).value_or(true);
    return preferences;
}

// A family that has no case of its own gets the small square.
QSize SpendWidgetView::familySize(WidgetFamily family) {
    switch (family) {
        case WidgetFamily::systemSmall: return {170, 170};
        case WidgetFamily::systemMedium: return {364, 170};
        case WidgetFamily::systemLarge: return {364, 382};
        default: return {170, 170};
    }
}

// The size set here is a starting size; `draw` works from `rect()`, so the layout follows a later
// resize.
SpendWidgetView::SpendWidgetView(SpendEntry entry, WidgetFamily family, Preferences preferences, QWidget* parent)
    : QWidget(parent), entry_(std::move(entry)), family_(family), preferences_(preferences) {
    setAttribute(Qt::WA_OpaquePaintEvent, false);
    resize(familySize(family));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    // It draws its own ring, around the stop that has the keyboard.
    setProperty(kit::ownFocusRingProperty, true);
    // One button that opens Corvane, read row by row as it is drawn. The
    // face comes before the name, so the interface made for it stays.
    kit::setAccessibleFace(this, {.role = QAccessible::Button,
                                  .press = [this] { emit linkActivated(tapURL()); },
                                  .parts = [this] {
                                      // A screen reader may ask before the first paint or between
                                      // a change and its paint. Drawing into a `QPicture` fills
                                      // `parts_` without touching the screen, and `draw` clears
                                      // the flag, so further questions cost nothing until the next
                                      // change.
                                      if (partsStale_) {
                                          QPicture dry;
                                          QPainter p(&dry);
                                          draw(p);
                                      }
                                      return parts_;
                                  }});
    setAccessibleName(trSpendWidget("Open Corvane"));
}

widget_view::Content SpendWidgetView::content() const {
    return widget_view::content(entry_, family_, preferences_.privacyMode);
}

QRect SpendWidgetView::focusedRect() const {
    // -1 means that the widget as a whole has the keyboard. An index past the end is treated the
    // same way, since the stops can shrink with the next drawing.
    if (focusedStop_ < 0 || focusedStop_ >= int(stops_.size())) return rect();
    return stops_[std::size_t(focusedStop_)].rect;
}

// Follows the same rule as `focusedRect`, so the link opened by Enter is the one inside the ring.
QUrl SpendWidgetView::focusedLink() const {
    if (focusedStop_ < 0 || focusedStop_ >= int(stops_.size())) return tapURL();
    return stops_[std::size_t(focusedStop_)].link;
}

bool SpendWidgetView::focusNextPrevChild(bool next) {
    // The widget's window holds nothing else: Tab goes round its own stops,
    // the whole widget first, and the keyboard never leaves it.
    if (partsStale_) {
        QPicture dry;
        QPainter p(&dry);
        draw(p);
    }
    // One more than the stops, for the widget as a whole, so the count is never zero and the
    // remainder below is always defined.
    const int count = int(stops_.size()) + 1;
    // Shifted up by one so that the whole widget, -1, becomes 0. With three stops the count is 4:
    // forward from 2 gives 4 % 4 = 0, back to -1; backward from -1 gives -1, which the added count
    // turns into 3, so stop 2.
    focusedStop_ = ((focusedStop_ + 1 + (next ? 1 : -1)) % count + count) % count - 1;
    ringShown_ = true;
    // The parts say which of them has the focus, so moving it makes them out of date even though
    // the data is the same.
    partsStale_ = true;
    update();
    announceFocus();
    // True tells Qt that the move was dealt with, so it does not look for another widget to focus.
    return true;
}

void SpendWidgetView::announceFocus() {
    if (!QAccessible::isActive() || !hasFocus()) return;
    QAccessibleEvent event(this, QAccessible::Focus);
    if (focusedStop_ >= 0) {
        // The stop's part: the stops are the parts with a link, in order.
        int index = -1, seen = -1;
        // Walks the parts and counts the focusable ones. With the parts text, link, text, link,
        // stop 1 is found at index 3.
        for (std::size_t i = 0; i < parts_.size() && seen < focusedStop_; ++i)
            if (parts_[i].focusable) {
                ++seen;
                index = int(i);
            }
        // If the stop was not found among the parts, the event keeps no child and names the widget
        // itself.
        if (seen == focusedStop_) event.setChild(index);
    }
    QAccessible::updateAccessibility(&event);
}

void SpendWidgetView::keyPressEvent(QKeyEvent* event) {
    // Keys on the number pad carry a modifier of their own; it is masked out so that Enter there
    // works like Return.
    const auto modifiers = event->modifiers() & ~Qt::KeypadModifier;
    const int key = event->key();
    if (modifiers == Qt::NoModifier && (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space)) {
        // After a click the ring may be hidden while a stop still has the focus. The first key
        // press brings it back, so that the person sees what was opened.
        if (!ringShown_) {
            ringShown_ = true;
            update();
        }
        emit linkActivated(focusedLink());
        event->accept();
        return;
    }
    // The arrows go round the same stops as Tab.
    if (modifiers == Qt::NoModifier && (key == Qt::Key_Down || key == Qt::Key_Right || key == Qt::Key_Up ||
                                        key == Qt::Key_Left)) {
        // Shares the Tab code, so the arrows also go round at the ends and announce the new place.
        focusNextPrevChild(key == Qt::Key_Down || key == Qt::Key_Right);
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

void SpendWidgetView::focusInEvent(QFocusEvent* event) {
    // A click brings no ring; the keyboard, the window manager or a menu's
    // close do.
    if (event->reason() == Qt::MouseFocusReason) ringShown_ = false;
    else if (event->reason() != Qt::PopupFocusReason) ringShown_ = true;
    // Whether a part counts as focused depends on `hasFocus()`, so gaining the focus makes the
    // recorded parts out of date, as losing it does.
    partsStale_ = true;
    update();
    // After the focus event itself, which names the widget.
    QMetaObject::invokeMethod(this, [this] { if (focusedStop_ >= 0) announceFocus(); }, Qt::QueuedConnection);
}

void SpendWidgetView::focusOutEvent(QFocusEvent*) {
    partsStale_ = true;
    update();
}

void SpendWidgetView::mousePressEvent(QMouseEvent* event) {
    // A click on a widget that already has the focus brings no focus event, so the ring has to be
    // taken away here.
    if (ringShown_) {
        ringShown_ = false;
        update();
    }
    QWidget::mousePressEvent(event);
}

// Works with the stops recorded by the drawing in progress, so `draw` calls it last; that also
// puts the ring on top of the content.
void SpendWidgetView::drawFocusRing(QPainter& p) {
    if (!showsFocusRing()) return;
    QPen pen(kit::color(KitColor::accent, palette()), 2);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    if (focusedStop_ < 0 || focusedStop_ >= int(stops_.size())) {
        // Inside the card's own rounded edge: the window ends there.
        p.drawRoundedRect(QRectF(rect()).adjusted(2, 2, -2, -2), 16, 16);
        return;
    }
    // The ring stands a little outside the stop and is then cut to the card less 2 pixels, so a
    // row at the edge does not lose one side of its ring.
    const QRectF ring = QRectF(stops_[std::size_t(focusedStop_)].rect).adjusted(-3, -2, 3, 2) &
                        QRectF(rect()).adjusted(2, 2, -2, -2);
    p.drawRoundedRect(ring, 6, 6);
}

QUrl SpendWidgetView::linkAt(QPoint point) const {
    // The rectangles are those of the latest drawing, searched in drawing order; the first that
    // holds the point wins, and a point outside them opens what the card as a whole opens.
    for (const auto& [rect, url] : links_)
        if (rect.contains(point)) return url;
    return tapURL();
}

// Each repaints only when what it draws from changed.
void SpendWidgetView::setEntry(SpendEntry entry) { display(std::move(entry), std::nullopt, preferences_); }

void SpendWidgetView::display(SpendEntry entry, std::optional<Date> date, Preferences preferences) {
    // Both this and the date below are taken before the members are overwritten, as they compare
    // the old state with the new.
    const bool same = entry == entry_ && preferences == preferences_;
    const Date shownAt = displayDate();
    entry_ = std::move(entry);
    displayDate_ = date;
    preferences_ = preferences;
    // The new values are stored in any case; only the repaint is spared when entry, preferences
    // and shown date are all equal.
    if (same && displayDate() == shownAt) return;
    partsStale_ = true;
    update();
}

void SpendWidgetView::setDisplayDate(std::optional<Date> date) {
    // The date is compared as shown, not as set: setting an explicit date equal to the one already
    // on display causes no repaint.
    const Date shownAt = displayDate();
    displayDate_ = date;
    if (displayDate() == shownAt) return;
    partsStale_ = true;
    update();
}

void SpendWidgetView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    draw(p);
    // The painter is finished before the change is announced, so whoever reacts by asking for the
    // parts finds them complete and no painter still active on the widget.
    p.end();
    kit::announceChange(this);
}

// Serves both real paints and dry runs into a `QPicture`, so it must not depend on a visible
// window. Each run replaces the records of the one before; texts depend on the fonts and on
// `rect()`, which are the same for both uses.
void SpendWidgetView::draw(QPainter& p) {
    // What a paint records of its layout, started afresh.
    const auto forgetLayout = [this] {
        arrangements_.clear();
        links_.clear();
        parts_.clear();
        stops_.clear();
        allFitted_ = true;
        elidedTexts_.clear();
        elidedAt_.clear();
    };
    forgetLayout();
    partsStale_ = false;
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    // A copy of the entry carries the date on display, so countdowns and rows are worked out for
    // that moment while `entry_` keeps its own date. The copy must live as long as the `Painter`,
    // which only refers to it.
    SpendEntry atDisplayDate = entry_;
    atDisplayDate.date = displayDate();
    Painter painter{*this, p, atDisplayDate, palette()};
    QPainterPath card;
    card.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 18, 18);
    p.fillPath(card, kit::cardFill(palette()));
    const auto insets = widget_view::familyInsets(family_);
    const QRect area = rect().adjusted(insets.horizontal, insets.vertical, -insets.horizontal, -insets.vertical);
    const bool compact = widget_view::isCompactSmall(preferences_.lockScreenCompact, family_);
    const auto shown = content();
    switch (shown) {
        case Content::privacy:
            painter.stateBlock(area, trSpendWidget("Click to view"), trSpendWidget("Privacy mode is on"), compact);
            break;
        case Content::noData:
            painter.stateBlock(area, trSpendWidget("No data yet"), trSpendWidget("Open Corvane to connect"), compact);
            break;
        case Content::gaugeCompact: painter.gauge(area, true); break;
        case Content::gauge: painter.gauge(area, false); break;
        case Content::budgetSmall: painter.budget(area, WidgetRowSize::small, compact); break;
        case Content::budgetMedium: painter.budget(area, WidgetRowSize::medium, compact); break;
        case Content::budgetLarge: {
            // Under its header the large summary stands in the middle of the
            // widget rather than leaving its lower part empty: measured once
            // off screen first, its record then forgotten.
            QPicture measure;
            QPainter dry(&measure);
            Painter dryRun{*this, dry, atDisplayDate, palette()};
            // `budget` returns a position, so the top of the area is taken off to get the height
            // used.
            const int used = dryRun.budget(area, WidgetRowSize::large, compact) - area.top();
            dry.end();
            // Without this, the dry run's parts and tags would stand in the records next to those
            // of the real drawing, and the screen reader would read the summary twice.
            forgetLayout();
            // Half of the free height goes above the summary: an area of 350 with 290 used moves
            // it down by 30. If the summary is higher than the area, the shift is 0.
            painter.budget(area, WidgetRowSize::large, compact, std::max(0, (area.height() - used) / 2));
            break;
        }
        default: painter.windowList(area, rowSizeOf(shown)); break;
    }
    // Fewer stops than before (a row gone): the last one keeps the keyboard.
    if (focusedStop_ >= int(stops_.size())) focusedStop_ = int(stops_.size()) - 1;
    // Comes after the stops are complete and the focused index has been brought into range.
    drawFocusRing(p);
}

// A text cut short is whole on hover; a screen reader reads it whole in
// the row's sentence.
bool SpendWidgetView::event(QEvent* event) {
    if (event->type() != QEvent::ToolTip) return QWidget::event(event);
    // The hover areas are records of the drawing too, so after a change they are renewed before
    // the pointer is looked up.
    if (partsStale_) {
        QPicture dry;
        QPainter p(&dry);
        draw(p);
    }
    const auto* help = static_cast<QHelpEvent*>(event);
    for (const auto& [rect, whole] : elidedAt_)
        if (rect.contains(help->pos())) {
            // Giving the rectangle lets Qt hide the tooltip as soon as the pointer leaves the
            // shortened text.
            QToolTip::showText(help->globalPos(), whole, this, rect);
            return true;
        }
    QToolTip::hideText();
    // An ignored tooltip event is offered to the parent widget, which may have a text of its own.
    event->ignore();
    return true;
}

void SpendWidgetView::mouseReleaseEvent(QMouseEvent* event) {
    // Opens on release, not on press, and for the left button only. `linkAt` falls back to
    // `tapURL()`, so a click between the rows opens something as well.
    if (event->button() == Qt::LeftButton) emit linkActivated(linkAt(event->position().toPoint()));
}

}  // namespace corvane

#include "moc_SpendWidgetView.cpp"
