/*
 * Draws and sizes the small widgets that the cards are assembled from. Sizes come from font
 * metrics and colours from a tint role resolved against a palette, so the widgets follow the
 * desktop's font and theme. When a label or badge is given less room than its text, isElided
 * decides between normal painting and an ellipsis, and the same test decides whether a tooltip
 * shows the whole text. takeFigures copies values from a draft widget and repaints or lays out
 * again for what changed. TodayRow gathers mouse, keyboard and accessibility input into one
 * activated signal.
 */
#include "app/screens/today/TodayWidgetKit.h"

#include <cmath>

#include <QApplication>
#include <QBoxLayout>
#include <QEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolTip>

#include "platform/qt/kit/symbols.h"
#include "shared/kitwidgets/AccessibleFace.h"
#include "shared/kitwidgets/KitPalette.h"

namespace corvane::today_kit {

namespace {

// The tooltip of a text drawn cut short: the whole text, then the widget's
// own tooltip where it has one and says more.
bool showWholeText(QWidget* w, QEvent* event, const QString& whole) {
    // False hands the event back to the caller, which then passes it to its base class.
    if (event->type() != QEvent::ToolTip) return false;
    const QString own = w->toolTip();
    QString tip = whole;
    // With the text "Weekly", a tooltip "Resets weekly: Weekly" already contains it and is shown
    // alone, while "Resets soon" is added on a second line below "Weekly".
    if (own.contains(whole)) tip = own;
    else if (!own.isEmpty()) tip += QLatin1Char('\n') + own;
    QToolTip::showText(static_cast<QHelpEvent*>(event)->globalPos(), tip, w);
    return true;
}

}  // namespace

QFont font(TextStyle style, QFont::Weight weight, const QFont& base) {
    // Sizes relative to the desktop's font, in the proportions of the design's text styles.
    double factor = 1;
    switch (style) {
        case TextStyle::body: factor = 1.0; break;
        case TextStyle::subheadline: factor = 0.96; break;
        case TextStyle::caption: factor = 0.88; break;
        case TextStyle::caption2: factor = 0.82; break;
        case TextStyle::title3: factor = 1.4; break;
    }
    // A 10 pt base gives 8.8 pt for caption and 14 pt for title3.
    QFont f = base;
    // QFont reports -1 for the unit it was not set in, so just one of the two branches can apply.
    // Pixel sizes are whole numbers: 13 px at caption2 is 10.66 and becomes 11. The floor of 1 is
    // there because Qt rejects a pixel size of 0.
    if (f.pointSizeF() > 0)
        f.setPointSizeF(f.pointSizeF() * factor);
    else if (f.pixelSize() > 0)
        f.setPixelSize(std::max(1, int(std::lround(f.pixelSize() * factor))));
    f.setWeight(weight);
    return f;
}

KitLabel::KitLabel(const QString& text, TextStyle style, QFont::Weight weight, KitTint tint, bool wraps,
                   QWidget* parent)
    : QLabel(parent), tint_(tint), style_(style) {
    setTextFormat(Qt::PlainText);  // provider names and labels are never markup
    setText(text);
    setWordWrap(wraps);
    setFont(today_kit::font(style, weight, QApplication::font()));
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // A one-line label is fixed at its size hint, so a layout neither stretches nor squeezes it; a
    // wrapping one may do both.
    QSizePolicy policy = wraps ? QSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred)
                               : QSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // Wrapped text is as tall as its width needs; without this flag layouts
    // size it for a guessed narrow width and leave gaps.
    policy.setHeightForWidth(wraps);
    setSizePolicy(policy);
    applyTint();
}

namespace {

// Room for the ellipsis and a letter or two before it.
int elidedMinimumWidth(const QFontMetrics& metrics) { return metrics.horizontalAdvance(QStringLiteral("Mm\u2026")); }

}  // namespace

// Eliding needs a single line that a layout may shrink, so switching it on ends wrapping and
// loosens the fixed width. The layout can then go down to minimumSizeHint, which depends on this
// flag too.
void KitLabel::setElides(bool elides) {
    if (elides_ == elides) return;
    elides_ = elides;
    if (elides) {
        setWordWrap(false);
        QSizePolicy policy = sizePolicy();
        policy.setHorizontalPolicy(QSizePolicy::Preferred);
        setSizePolicy(policy);
    }
    updateGeometry();
    update();
}

void KitLabel::setOneLineFirst(bool oneLineFirst) {
    if (oneLineFirst_ == oneLineFirst) return;
    oneLineFirst_ = oneLineFirst;
    updateGeometry();
}

QSize KitLabel::sizeHint() const {
    if (!oneLineFirst_ || !wordWrap()) return QLabel::sizeHint();
    const QMargins m = contentsMargins();
    // The margin counts once for each side, and one spare pixel keeps the text from breaking at
    // exactly its own width: a text 120 px wide without margins asks for 121.
    const int width = fontMetrics().horizontalAdvance(text()) + m.left() + m.right() + 2 * margin() + 1;
    return {width, heightForWidth(width)};
}

// A text that fits exactly is not cut. The answer depends on the current width, so it can change
// with any resize.
bool KitLabel::isElided() const {
    return elides_ && contentsRect().width() < fontMetrics().horizontalAdvance(text());
}

QSize KitLabel::minimumSizeHint() const {
    const QSize natural = QLabel::minimumSizeHint();
    if (elides_) {
        // What the natural width has beyond the text is margin, and it is kept. With a natural
        // width of 200, a text of 196 and 30 for the ellipsis, the minimum is 4 + 30 = 34. A label
        // whose natural width is 20 stays at 20, since a short text must not ask for more than
        // itself.
        const int margins = natural.width() - fontMetrics().horizontalAdvance(text());
        return {std::min(natural.width(), std::max(margins, 0) + elidedMinimumWidth(fontMetrics())), natural.height()};
    }
    if (!wordWrap()) return natural;
    return {natural.width(), std::min(natural.height(), fontMetrics().height())};
}

void KitLabel::paintEvent(QPaintEvent* event) {
    if (!isElided()) {
        QLabel::paintEvent(event);
        return;
    }
    // QLabel would clip the text without an ellipsis, so the cut line is drawn here, in the colour
    // applyTint left in the palette. text() itself is untouched, which lets the tooltip give the
    // whole.
    QPainter painter(this);
    painter.setPen(palette().color(QPalette::WindowText));
    const QRect r = contentsRect();
    painter.drawText(r, int(alignment()), fontMetrics().elidedText(text(), Qt::ElideRight, r.width()));
}

bool KitLabel::event(QEvent* event) {
    if (isElided() && showWholeText(this, event, text())) return true;
    return QLabel::event(event);
}

// The draft must be a KitLabel, as the cast is unchecked. The setters return early on equal
// values, so an unchanged label causes no new layout.
bool KitLabel::takeFigures(QWidget& draft) {
    auto& d = static_cast<KitLabel&>(draft);
    in_place::take(style_, d.style_);
    if (in_place::take(tint_, d.tint_)) applyTint();
    if (d.elides_ != elides_) setElides(d.elides_);
    setOneLineFirst(d.oneLineFirst_);
    return true;
}

// A new parent or palette can change what the colour role resolves to, so the tint is worked out
// again. Setting our own palette raises PaletteChange as well; `applying_` stops that from calling
// applyTint without end.
void KitLabel::changeEvent(QEvent* event) {
    QLabel::changeEvent(event);
    if ((event->type() == QEvent::PaletteChange || event->type() == QEvent::ParentChange) && !applying_) applyTint();
}

void KitLabel::applyTint() {
    // The colour role is read against the parent's palette: our own holds the result.
    const QPalette base = parentWidget() ? parentWidget()->palette() : QApplication::palette();
    QPalette own = palette();
    own.setColor(QPalette::WindowText, kit::color(tint_, base));
    applying_ = true;
    setPalette(own);
    applying_ = false;
}

CapsuleBadge::CapsuleBadge(const KitBadgeModel& model, TextStyle style, QFont::Weight weight, int paddingX,
                           int paddingY, QWidget* parent)
    : QWidget(parent), model_(model), paddingX_(paddingX), paddingY_(paddingY) {
    setFont(today_kit::font(style, weight, QApplication::font()));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // The text is painted and not held in a child label, so a screen reader can get it only from
    // here.
    setAccessibleName(model_.text);
}

QSize CapsuleBadge::sizeHint() const {
    const QFontMetrics metrics(font());
    // A text 40 wide and 14 high with paddings 8 and 4 gives 56 by 22.
    return {metrics.horizontalAdvance(model_.text) + 2 * paddingX_, metrics.height() + 2 * paddingY_};
}

void CapsuleBadge::setElides(bool elides) {
    if (elides_ == elides) return;
    elides_ = elides;
    // Maximum lets the badge shrink below its hint but not grow past it, so a short text still
    // sits in a tight capsule.
    setSizePolicy(elides ? QSizePolicy::Maximum : QSizePolicy::Fixed, QSizePolicy::Fixed);
    updateGeometry();
}

void CapsuleBadge::setWraps(bool wraps) {
    if (wraps_ == wraps) return;
    wraps_ = wraps;
    // As tall as its lines need at the width it gets.
    QSizePolicy policy = wraps ? QSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred)
                               : QSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    policy.setHeightForWidth(wraps);
    setSizePolicy(policy);
    updateGeometry();
}

int CapsuleBadge::heightForWidth(int width) const {
    const QFontMetrics metrics(font());
    if (!wraps_) return sizeHint().height();
    // Measures the broken text in the width left between the paddings. The floor of 1 keeps the
    // box valid when the badge is narrower than its padding, and the height of 10000 is just room
    // enough not to limit the lines.
    const QRect lines = metrics.boundingRect(QRect(0, 0, std::max(width - 2 * paddingX_, 1), 10000),
                                             Qt::AlignCenter | Qt::TextWordWrap, model_.text);
    return std::max(lines.height(), metrics.height()) + 2 * paddingY_;
}

QSize CapsuleBadge::minimumSizeHint() const {
    const QSize whole = sizeHint();
    if (wraps_) {
        // The longest word, on its own line.
        int widest = 0;
        const QFontMetrics metrics(font());
        for (const QString& word : model_.text.split(QLatin1Char(' '), Qt::SkipEmptyParts))
            widest = std::max(widest, metrics.horizontalAdvance(word));
        // A text of one word is capped at its whole width. The height is that of one line; further
        // lines come through heightForWidth.
        return {std::min(whole.width(), widest + 2 * paddingX_ + 1), whole.height()};
    }
    if (!elides_) return whole;
    return {std::min(whole.width(), elidedMinimumWidth(QFontMetrics(font())) + 2 * paddingX_), whole.height()};
}

// Looks at the width alone and not at `elides_`: a badge that does not wrap and is squeezed by
// force also draws an ellipsis and offers its tooltip. A wrapping badge breaks instead and so
// never counts as cut.
bool CapsuleBadge::isElided() const {
    return !wraps_ && fontMetrics().horizontalAdvance(model_.text) > width() - 2 * paddingX_;
}

bool CapsuleBadge::event(QEvent* event) {
    if (isElided() && showWholeText(this, event, model_.text)) return true;
    return QWidget::event(event);
}

bool CapsuleBadge::takeFigures(QWidget& draft) {
    auto& d = static_cast<CapsuleBadge&>(draft);
    setElides(d.elides_);
    setWraps(d.wraps_);
    // The single `|` is deliberate: all three values must be taken, while `||` would stop at the
    // first change and leave the others old.
    if (in_place::take(model_, d.model_) | in_place::take(paddingX_, d.paddingX_) |
        in_place::take(paddingY_, d.paddingY_)) {
        updateGeometry();  // a new text takes another width
        update();
    }
    return true;
}

void CapsuleBadge::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF r = QRectF(rect());
    const qreal radius = r.height() / 2;
    const int room = width() - 2 * paddingX_;
    // Once broken, the corner is that of a one-line capsule. With lines of 14 and a paddingY of 4,
    // two lines are 36 high with a radius of 18, but the corner is 7 + 4 = 11.
    const bool broken = wraps_ && fontMetrics().horizontalAdvance(model_.text) > room;
    // Broken into lines, a rounded box: a capsule's ends would cut into them.
    const qreal corner = broken ? std::min<qreal>(radius, fontMetrics().height() / 2.0 + paddingY_) : radius;
    QPainterPath capsule;
    capsule.addRoundedRect(r, corner, corner);
    painter.fillPath(capsule, kit::color(model_.fill, palette()));
    painter.setPen(kit::color(model_.color, palette()));
    if (broken) {
        // Breaks inside the same padded width that heightForWidth measured, so the lines drawn
        // match the height asked for.
        painter.drawText(r.adjusted(paddingX_, paddingY_, -paddingX_, -paddingY_), Qt::AlignCenter | Qt::TextWordWrap,
                         model_.text);
        return;
    }
    painter.drawText(r, Qt::AlignCenter,
                     isElided() ? fontMetrics().elidedText(model_.text, Qt::ElideRight, room) : model_.text);
}

SymbolView::SymbolView(const std::string& symbolName, TextStyle style, KitTint tint, QWidget* parent)
    : QWidget(parent), symbol_(QString::fromStdString(symbolName)), tint_(tint) {
    setFont(today_kit::font(style, QFont::DemiBold, QApplication::font()));
    // The font is set only to measure a line, so the symbol is as high as text in the same style,
    // and at least 10 px.
    side_ = std::max(10, QFontMetrics(font()).height());
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // Decoration only: the row's text says it all.
    setAccessibleName(QString());
}

QSize SymbolView::sizeHint() const { return {side_, side_}; }

bool SymbolView::takeFigures(QWidget& draft) {
    auto& d = static_cast<SymbolView&>(draft);
    // As in CapsuleBadge, `|` makes sure both values are taken. A new symbol or tint needs only a
    // repaint; a new side changes the hint and needs a layout.
    const bool drawn = in_place::take(symbol_, d.symbol_) | in_place::take(tint_, d.tint_);
    if (in_place::take(side_, d.side_)) updateGeometry();
    if (drawn) update();
    return true;
}

void SymbolView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // The largest square that fits, at the left edge and centred vertically: in 20 by 30 it is 20
    // wide and starts at y = 5.
    const int side = std::min(width(), height());
    const QIcon icon = platform::Symbols::tintedIcon(symbol_, kit::color(tint_, palette()), QSize(side, side));
    icon.paint(&painter, QRect(0, (height() - side) / 2, side, side));
}

// The share is clamped, so the fill cannot leave the track: -0.05 draws empty and 1.2 draws full.
CapacityBar::CapacityBar(double fraction, KitTint tint, QWidget* parent)
    : QWidget(parent), fraction_(std::clamp(fraction, 0.0, 1.0)), tint_(tint) {
    setFixedHeight(barHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

// Rounded to whole pixels: 396 px at 0.1 fills 40. A tiny share can round to 0, and then
// paintEvent draws the track alone.
int CapacityBar::filledWidth() const { return int(std::lround(width() * fraction_)); }

bool CapacityBar::takeFigures(QWidget& draft) {
    auto& d = static_cast<CapacityBar&>(draft);
    if (in_place::take(fraction_, d.fraction_) | in_place::take(tint_, d.tint_)) update();
    return true;
}

void CapacityBar::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal radius = height() / 2.0;
    QPainterPath track;
    track.addRoundedRect(QRectF(rect()), radius, radius);
    painter.fillPath(track, kit::color(KitTint{KitColor::primary, 0.08}, palette()));
    if (const int filled = filledWidth(); filled > 0) {
        QPainterPath fill;
        fill.addRoundedRect(QRectF(0, 0, filled, height()), radius, radius);
        painter.fillPath(fill, kit::color(tint_, palette()));
    }
}

TodayRow::TodayRow(int spacing, QWidget* parent) : QWidget(parent), lines_(new QVBoxLayout(this)) {
    lines_->setContentsMargins(0, 0, 0, 0);
    lines_->setSpacing(spacing);
    // Maximum keeps a row no taller than its lines, so spare height in a card does not stretch it.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Maximum);
}

void TodayRow::setAction(std::function<void()> action) {
    // An empty action leaves the row as it was built, so callers may pass one on without checking.
    if (!action) return;
    setClickable(true);
    in_place::on(this, &TodayRow::activated, std::move(action));
}

void TodayRow::setClickable(bool clickable) {
    // Cursor, focus, hover and accessible role change together, so that a row never looks like a
    // button to one kind of input and not to another. WA_Hover makes Qt repaint on enter and
    // leave, which the wash in paintEvent relies on.
    clickable_ = clickable;
    setCursor(clickable ? Qt::PointingHandCursor : Qt::ArrowCursor);
    setFocusPolicy(clickable ? Qt::StrongFocus : Qt::NoFocus);
    setAttribute(Qt::WA_Hover, clickable);
    // A row that opens something is a button; one that does not, a group of its lines.
    if (clickable) kit::exposeAsControl(this, QAccessible::Button, [this] { activate(); });
    else kit::setAccessibleFace(this, {.role = QAccessible::Grouping});
}

bool TodayRow::takeFigures(QWidget& draft) {
    const bool clickable = static_cast<TodayRow&>(draft).clickable_;
    if (clickable != clickable_) {
        setClickable(clickable);
        update();
    }
    return true;
}

void TodayRow::activate() {
    // Clicks, keys and the accessible press all arrive here, so this check holds for each of them.
    if (clickable_) emit activated();
}

void TodayRow::mousePressEvent(QMouseEvent* event) {
    pressed_ = clickable_ && event->button() == Qt::LeftButton;
    // The base class ignores the press, which lets it travel on to the parent; a press the row
    // takes must not go there.
    if (!pressed_) QWidget::mousePressEvent(event);
}

void TodayRow::mouseReleaseEvent(QMouseEvent* event) {
    // A click needs press and release of the left button, both on the row: dragging off before
    // letting go cancels it. `pressed_` is cleared before the action runs, so the row touches no
    // member of its own after it.
    const bool click = pressed_ && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
    pressed_ = false;
    if (click)
        activate();
    else
        QWidget::mouseReleaseEvent(event);
}

void TodayRow::keyPressEvent(QKeyEvent* event) {
    // Key_Enter is the one on the keypad. Other keys go to the base class, so the window can still
    // use them.
    if (clickable_ && (event->key() == Qt::Key_Space || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)) {
        activate();
        return;
    }
    QWidget::keyPressEvent(event);
}

void TodayRow::paintEvent(QPaintEvent*) {
    if (!clickable_ || !(underMouse() || hasFocus())) return;
    // A faint wash shows which row a click would open.
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), 6, 6);
    painter.fillPath(path, kit::color(KitTint{KitColor::primary, 0.05}, palette()));
}

QBoxLayout* titleLine(QWidget* leading, QWidget* trailing, int spacing) {
    auto* line = new QHBoxLayout;
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(spacing);
    // Top alignment keeps the trailing widget beside the first line when the leading text wraps.
    line->addWidget(leading, 1, Qt::AlignTop);
    line->addSpacing(6);
    // A null trailing widget is allowed and leaves the whole line to the leading one.
    if (trailing) line->addWidget(trailing, 0, Qt::AlignTop | Qt::AlignRight);
    return line;
}

}  // namespace corvane::today_kit

#include "moc_TodayWidgetKit.cpp"
