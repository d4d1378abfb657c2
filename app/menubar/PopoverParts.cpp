#include "app/menubar/PopoverParts.h"

// The kit every part of the popover draws with: one-line and wrapping
// labels, symbols, panels, hairlines, plain buttons, rows and the sideways
// strips.

#include <QCoreApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QHash>
#include <QHelpEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolTip>
#include <QWheelEvent>

#include <cmath>

#include "platform/qt/kit/symbols.h"
#include "shared/kitwidgets/InPlace.h"
#include "shared/kitwidgets/KitPalette.h"

namespace corvane::popover_parts {

QString trText(const char* english) { return QCoreApplication::translate("MenuBarPopover", english); }

QColor withAlpha(QColor colour, double alpha) {
    colour.setAlphaF(float(alpha));
    return colour;
}

namespace {

// One line that ends in "…" when it has less room than its text; it may
// shrink to nothing, so long provider names never widen the column. Cut
// short, it gives its whole text on hover (a tooltip of the builder's own
// goes first); a screen reader reads the whole text anyway.
class ElidedLabel : public QLabel, public in_place::Figures {
public:
    using QLabel::QLabel;
    bool takeFigures(QWidget&) override { return true; }
    QSize minimumSizeHint() const override { return {0, QLabel::minimumSizeHint().height()}; }
    bool elided() const { return fontMetrics().horizontalAdvance(text()) > contentsRect().width(); }

protected:
    bool event(QEvent* event) override {
        if (event->type() == QEvent::ToolTip && toolTip().isEmpty() && elided()) {
            QToolTip::showText(static_cast<QHelpEvent*>(event)->globalPos(), text(), this);
            return true;
        }
        return QLabel::event(event);
    }
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setFont(font());
        p.setPen(palette().color(QPalette::WindowText));
        const QRect box = contentsRect();
        p.drawText(box, int(alignment()) | Qt::TextSingleLine,
                   fontMetrics().elidedText(text(), Qt::ElideRight, box.width()));
    }
};

// With no scroll bar shown, a mouse's vertical wheel is the only way to reach
// the chips past the column's edge: it moves the strip sideways.
class SidewaysWheel : public QObject {
public:
    explicit SidewaysWheel(QScrollArea* scroll) : QObject(scroll), scroll_(scroll) {}

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() != QEvent::Wheel) return false;
        const auto* wheel = static_cast<QWheelEvent*>(event);
        const QPoint delta = wheel->angleDelta();
        if (delta.y() == 0 || std::abs(delta.x()) >= std::abs(delta.y())) return false;
        QScrollBar* bar = scroll_->horizontalScrollBar();
        if (bar->maximum() <= bar->minimum()) return false;
        bar->setValue(bar->value() - delta.y() * bar->singleStep() / 40);
        return true;
    }

private:
    QScrollArea* scroll_;
};

}  // namespace

// Provider texts are shown as written, never as rich text.
QLabel* textLabel(const QString& text, qreal points, QFont::Weight weight, const QColor& colour,
                  Lines lines) {
    QLabel* label = lines == Lines::one ? new ElidedLabel(text) : new QLabel(text);
    label->setTextFormat(Qt::PlainText);
    QFont font = label->font();
    font.setPointSizeF(points);
    font.setWeight(weight);
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, colour);
    label->setPalette(palette);
    return label;
}

// Text glyphs for a symbol without a bundled image (the popover's own symbols all have one).
QString fallbackGlyph(const QString& symbol) {
    static const QHash<QString, QString> glyphs = {
        {"sparkle", QString::fromUtf8("\u2726")},          {"sparkles", QString::fromUtf8("\u2726")},
        {"atom", QString::fromUtf8("\u269B")},             {"circle.hexagongrid", QString::fromUtf8("\u2B21")},
        {"diamond", QString::fromUtf8("\u25C7")},          {"circle.dotted", QString::fromUtf8("\u25CC")},
        {"square.grid.2x2", QString::fromUtf8("\u25A6")},  {"flame", QString::fromUtf8("\u2668")},
        {"pin", QString::fromUtf8("\u26B2")},              {"gearshape", QString::fromUtf8("\u2699")},
        {"power", QString::fromUtf8("\u233D")},            {"rectangle.expand.vertical", QString::fromUtf8("\u21D5")},
        {"arrow.counterclockwise", QString::fromUtf8("\u21BA")},
        {"gauge.with.dots.needle.67percent", QString::fromUtf8("\u25D4")},
    };
    return glyphs.value(symbol, QString::fromUtf8("\u2022"));
}

QLabel* symbolLabel(const std::string& name, const QColor& colour, int pixels, QWidget* parent) {
    const QString symbol = q(name);
    auto* label = new QLabel(parent);
    label->setAccessibleName(QString());
    if (platform::Symbols::hasBundledGlyph(symbol)) {
        label->setPixmap(platform::Symbols::tintedIcon(symbol, colour, QSize(pixels, pixels)).pixmap(pixels, pixels));
    } else {
        label->setText(fallbackGlyph(symbol));
        QFont font = label->font();
        font.setPixelSize(pixels);
        font.setBold(true);
        label->setFont(font);
        QPalette palette = label->palette();
        palette.setColor(QPalette::WindowText, colour);
        label->setPalette(palette);
    }
    label->setAlignment(Qt::AlignCenter);
    return label;
}

// A rounded panel of one fill and hairline, drawn with a style sheet so its
// children keep their own palettes.
QFrame* panel(const QString& name, const QColor& fill, const QColor& stroke, int radius, QWidget* parent) {
    auto* frame = new QFrame(parent);
    frame->setObjectName(name);
    frame->setStyleSheet(QStringLiteral("QFrame#%1 { background: %2; border: 1px solid %3; border-radius: %4px; }")
                             .arg(name, kit::styleSheetColor(fill), kit::styleSheetColor(stroke))
                             .arg(radius));
    return frame;
}

// A faint 1-px separator line.
QFrame* hairline(const QPalette& pal, bool vertical) {
    auto* line = new QFrame;
    line->setFrameShape(QFrame::NoFrame);
    if (vertical)
        line->setFixedWidth(1);
    else
        line->setFixedHeight(1);
    line->setStyleSheet(
        QStringLiteral("background: %1;").arg(kit::styleSheetColor(withAlpha(kit::color(KitColor::primary, pal), 0.15))));
    return line;
}

QScrollArea* horizontalScroller(const QString& name, QWidget* content, const QString& accessible) {
    auto* scroll = new QScrollArea;
    scroll->viewport()->installEventFilter(new SidewaysWheel(scroll));
    scroll->setObjectName(name);
    scroll->setAccessibleName(accessible);
    // No stop of its own: Tab goes to the controls in it, which scroll into view.
    scroll->setFocusPolicy(Qt::NoFocus);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidgetResizable(false);
    scroll->setWidget(content);
    content->adjustSize();
    scroll->setFixedHeight(content->sizeHint().height());
    scroll->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    scroll->viewport()->setAutoFillBackground(false);
    content->setAutoFillBackground(false);
    return scroll;
}

QPushButton* plainButton(const QString& text, const std::string& symbol, const QColor& colour, qreal points,
                         const QString& name) {
    auto* button = new QPushButton;
    button->setObjectName(name);
    button->setFlat(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setText(symbol.empty() ? text : fallbackGlyph(q(symbol)) + (text.isEmpty() ? QString() : QStringLiteral(" ") + text));
    if (platform::Symbols::hasBundledGlyph(q(symbol))) {
        button->setText(text);
        button->setIcon(platform::Symbols::tintedIcon(q(symbol), colour, QSize(12, 12)));
    }
    QFont font = button->font();
    font.setPointSizeF(points);
    button->setFont(font);
    button->setStyleSheet(QStringLiteral("QPushButton { color: %1; border: none; padding: 1px 2px; text-align: left; }")
                              .arg(kit::styleSheetColor(colour)));
    button->setAccessibleName(text);
    button->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    return button;
}

QWidget* hbox(int spacing, std::initializer_list<QWidget*> widgets, bool stretchAfter) {
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    for (QWidget* w : widgets) {
        if (w)
            layout->addWidget(w);
        else
            layout->addStretch(1);  // a null entry is a spacer
    }
    if (stretchAfter) layout->addStretch(1);
    return row;
}

}  // namespace corvane::popover_parts
