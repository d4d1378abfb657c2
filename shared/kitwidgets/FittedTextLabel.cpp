/*
 * Fits a text into a limited number of lines by shrinking the font step by step, and cuts the tail
 * only at the smallest scale. The height for a width and the painting go through the same fit, so
 * the lines drawn match the height the layout was told. Nothing is cached: each call breaks the
 * text again.
 */
#include "shared/kitwidgets/FittedTextLabel.h"

#include <QPainter>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

namespace corvane {

namespace {
// The lines of `text` broken at `width` in `font`: start and length of each.
std::vector<std::pair<int, int>> breakLines(const QString& text, const QFont& font, int width) {
    std::vector<std::pair<int, int>> out;
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        // The width must be set before the next line is created, since that one starts where this
        // one ends.
        line.setLineWidth(std::max(width, 1));
        out.emplace_back(line.textStart(), line.textLength());
    }
    layout.endLayout();
    return out;
}
}  // namespace

FittedTextLabel::FittedTextLabel(const QString& text, int maxLines, double minimumScale, QWidget* parent)
    : QLabel(text, parent), maxLines_(std::max(maxLines, 1)), minimumScale_(std::clamp(minimumScale, 0.1, 1.0)) {
    setTextFormat(Qt::PlainText);
    setWordWrap(true);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // Layouts ask for heightForWidth only when the policy carries this flag.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

bool FittedTextLabel::takeFigures(QWidget& draft) {
    auto& d = static_cast<FittedTextLabel&>(draft);
    if (in_place::take(maxLines_, d.maxLines_) | in_place::take(minimumScale_, d.minimumScale_)) {
        updateGeometry();
        update();
    }
    return true;
}

void FittedTextLabel::setTextColor(const QColor& color) {
    QPalette p = palette();
    // Set for all colour groups, so a disabled label shows this colour too.
    p.setColor(QPalette::WindowText, color);
    setPalette(p);
}

QFont FittedTextLabel::scaledFont(double scale) const {
    QFont f = font();
    // A font is sized in points or in pixels, and the unit not in use reads -1.
    if (f.pointSizeF() > 0) f.setPointSizeF(f.pointSizeF() * scale);
    else if (f.pixelSize() > 0) f.setPixelSize(std::max(1, int(std::lround(f.pixelSize() * scale))));
    return f;
}

FittedTextLabel::Fit FittedTextLabel::fit(int width) const {
    const QString all = text();
    Fit out;
    if (all.isEmpty()) {
        // An empty text has no lines but still reports the height of one.
        out.lineHeight = QFontMetrics(font()).height();
        return out;
    }
    // Steps of 5 % from the full size down to the smallest allowed.
    const int steps = int(std::floor((1.0 - minimumScale_) / 0.05 + 1e-9));
    for (int i = 0; i <= steps; ++i) {
        // The last step is the minimum itself: for 0.72 the scales run 1.0, 0.95, 0.9, 0.85, 0.8,
        // 0.72.
        const double scale = i == steps ? minimumScale_ : 1.0 - 0.05 * i;
        const QFont f = scaledFont(scale);
        const auto lines = breakLines(all, f, width);
        const bool last = i == steps;
        if (int(lines.size()) > maxLines_ && !last) continue;
        out.scale = scale;
        out.lineHeight = QFontMetrics(f).height();
        const int kept = std::min(int(lines.size()), maxLines_);
        for (int l = 0; l < kept; ++l) out.lines << all.mid(lines[l].first, lines[l].second).trimmed();
        if (int(lines.size()) > maxLines_) {
            // The last line takes the rest of the text, cut at the tail.
            QString rest = all.mid(lines[kept - 1].first).simplified();
            out.lines.last() = QFontMetrics(f).elidedText(rest, Qt::ElideRight, std::max(width, 1));
            out.elided = true;
        }
        return out;
    }
    return out;
}

int FittedTextLabel::heightForWidth(int width) const {
    const QMargins m = contentsMargins();
    // Margins come off before the fit, which gives it the same width as the contents rectangle
    // used for painting.
    return fit(width - m.left() - m.right()).height() + m.top() + m.bottom();
}

QSize FittedTextLabel::sizeHint() const {
    // One line at the full size when there is room for it.
    const QMargins m = contentsMargins();
    const QFontMetrics metrics(font());
    const int natural = metrics.horizontalAdvance(text()) + 1;
    return QSize(natural + m.left() + m.right(), metrics.height() + m.top() + m.bottom());
}

QSize FittedTextLabel::minimumSizeHint() const {
    const QMargins m = contentsMargins();
    const QFontMetrics metrics(font());
    // Six average characters at most, so a long text can be squeezed and a short one asks for no
    // more than it needs.
    const int narrow = std::min(metrics.horizontalAdvance(text()) + 1, metrics.averageCharWidth() * 6);
    return QSize(narrow + m.left() + m.right(), metrics.height() + m.top() + m.bottom());
}

void FittedTextLabel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QRect area = contentsRect();
    const Fit f = fit(area.width());
    painter.setFont(scaledFont(f.scale));
    // An enabled label uses the active group even in an inactive window, so its colour does not
    // change with the window's focus.
    painter.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, foregroundRole()));
    int y = area.top();
    for (const QString& line : f.lines) {
        painter.drawText(QRect(area.left(), y, area.width(), f.lineHeight), Qt::AlignLeft | Qt::AlignVCenter, line);
        y += f.lineHeight;
    }
}

}  // namespace corvane

#include "moc_FittedTextLabel.cpp"
