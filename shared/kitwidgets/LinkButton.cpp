/*
 * Makes a push button look like underlined accent text while keeping the button's own click and
 * focus behaviour. Measuring and painting both use linkFont(), so the fixed size fits the words as
 * drawn. Return and the accessible action both go through click(), as a mouse press does in
 * effect.
 */
#include "shared/kitwidgets/LinkButton.h"

#include <QKeyEvent>
#include <QPainter>
#include <QStyleOptionFocusRect>

#include "shared/kitwidgets/AccessibleFace.h"
#include "shared/kitwidgets/KitPalette.h"

namespace corvane::kit {

LinkButton::LinkButton(const QString& text, QWidget* parent) : QPushButton(text, parent) {
    setFlat(true);
    // In a dialog a push button is auto-default unless told otherwise, and would take over as the
    // default button when focused.
    setAutoDefault(false);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    exposeAsControl(this, QAccessible::Link, [this] { click(); });
}

namespace {
// The words as drawn: the button's font, semibold and underlined.
QFont linkFont(QFont f) {
    f.setUnderline(true);
    f.setWeight(QFont::DemiBold);
    return f;
}
}  // namespace

QSize LinkButton::sizeHint() const {
    const QFontMetrics fm(linkFont(font()));
    // The extra 6 pixels cover the 2-pixel left inset in paintEvent() and leave 4 at the right.
    return {fm.horizontalAdvance(text()) + 6, fm.height() + 4};
}

void LinkButton::keyPressEvent(QKeyEvent* event) {
    // Enter on the number pad carries KeypadModifier, so that bit is masked out; Ctrl+Return still
    // differs from NoModifier and goes to the base class.
    const auto modifiers = event->modifiers() & ~Qt::KeypadModifier;
    if (modifiers == Qt::NoModifier && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)) {
        click();
        event->accept();
        return;
    }
    QPushButton::keyPressEvent(event);
}

void LinkButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setFont(linkFont(font()));
    p.setPen(isEnabled() ? kit::color(KitColor::accent, palette()) : palette().color(QPalette::Disabled, QPalette::Text));
    p.drawText(rect().adjusted(2, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, text());
}

}  // namespace corvane::kit

#include "moc_LinkButton.cpp"
