/*
 * Turns a RowInputs value into a finished row of child widgets in the constructor, then reports
 * user input as signals. Mouse, keyboard, context menu, chips and the connection pill all end in
 * one of five signals, and the constructor binds the caller's actions to those signals. The
 * provider_row functions choose texts, colour roles and menu entries, while the code here draws
 * them. Later handlers read inputs_ and connects_ afresh, so takeFigures can replace these values
 * and the kept widgets act on the new ones. Width changes go through arrange, which sets each text
 * line as a row or a column.
 */
#include "app/screens/providers/ProviderRowWidget.h"

#include <QBoxLayout>
#include <QContextMenuEvent>
#include <QEnterEvent>
#include <QGraphicsOpacityEffect>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>

#include "platform/qt/kit/appearance.h"
#include "platform/qt/kit/symbols.h"
#include "shared/kit/VisualKit.h"
#include "shared/kitwidgets/FittedTextLabel.h"
#include "shared/kitwidgets/AccessibleFace.h"
#include "shared/kitwidgets/KitPalette.h"
#include "shared/kitwidgets/PlainToolTip.h"
#include "shared/kitwidgets/RoundedPanel.h"

namespace corvane {



namespace {
// Lightness runs from 0 to 255, so a window colour of 30 counts as dark and one of 240 as light.
bool dark(const QWidget* w) { return w->palette().color(QPalette::Window).lightness() < 128; }
}  // namespace

// Resolves the role against the widget's current palette, so a colour baked into a pixmap or style
// sheet keeps the appearance it was made in.
QColor rowColor(RowColor role, const QWidget* w, double opacity) {
    QColor c;
    switch (role) {
    case RowColor::accent: c = namedColor(CorvaneNamedColor::accent, dark(w)); break;
    case RowColor::green: c = QColor(52, 199, 89); break;
    case RowColor::orange: c = QColor(255, 149, 0); break;
    case RowColor::primary: c = w->palette().color(QPalette::WindowText); break;
    case RowColor::secondary: c = w->palette().color(QPalette::PlaceholderText); break;
    }
    // Scales the colour's own alpha instead of replacing it: a palette colour at alpha 0.5 with
    // opacity 0.08 ends at 0.04, and the default opacity of 1.0 leaves it unchanged.
    c.setAlphaF(c.alphaF() * opacity);
    return c;
}

// Takes its colours from the parent's palette, so the parent must not be null. The new label
// belongs to that parent, and the caller still has to place it in a layout.
QLabel* makePill(const PillStyle& s, QWidget* parent) {
    auto* l = new QLabel(s.text, parent);
    l->setTextFormat(Qt::PlainText);
    QFont f = l->font();
    f.setPointSizeF(f.pointSizeF() * 0.8);
    f.setWeight(s.bold ? QFont::Bold : QFont::DemiBold);
    l->setFont(f);
    // The pill's full height sets the corner radius. With a font height of 13 and a vertical
    // padding of 2, h is 17 and the radius 8, as the division rounds down; the ends look like half
    // circles.
    const int h = QFontMetrics(f).height() + 2 * s.paddingV;
    l->setStyleSheet(QStringLiteral("QLabel { background: %1; color: %2; border-radius: %3px; padding: %4px %5px; }")
                         .arg(kit::styleSheetColor(rowColor(s.background, parent, s.backgroundOpacity)),
                              kit::styleSheetColor(rowColor(s.foreground, parent)), QString::number(h / 2), QString::number(s.paddingV),
                              QString::number(s.paddingH)));
    // Keeps a layout from stretching the pill, which would pull its background wider than the text
    // and padding.
    l->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    return l;
}

// The initialisers depend on order: inputs_ is declared before signature_, which is computed from
// it, and connects_ notes whether a connect action exists before the body moves that action away.
ProviderRowWidget::ProviderRowWidget(RowInputs inputs, ProviderRowActions actions, QWidget* parent)
    : QFrame(parent), inputs_(std::move(inputs)), connects_(bool(actions.onConnect)),
      signature_(provider_row::renderSignature(inputs_)) {
    // Each pair holds a reference to a member of actions, so the move in the loop below empties
    // that member itself. After the loop the actions parameter must not be used again.
    const std::pair<void (ProviderRowWidget::*)(), std::function<void()>&> bindings[] = {
        {&ProviderRowWidget::tapped, actions.onTap},
        {&ProviderRowWidget::editRequested, actions.onEdit},
        {&ProviderRowWidget::connectRequested, actions.onConnect},
        {&ProviderRowWidget::toggleRequested, actions.onToggle},
        {&ProviderRowWidget::removeRequested, actions.onDelete}};
    // An empty action is left unbound. Its signal is still emitted and simply finds no receiver
    // from here.
    for (auto& [signal, action] : bindings)
        if (action) in_place::on(this, signal, std::move(action));
    setObjectName(QStringLiteral("providerRow"));
    setFocusPolicy(Qt::StrongFocus);
    // A button over the whole row, named by the provider it opens.
    kit::exposeAsControl(this, QAccessible::Button, [this] { emit tapped(); });
    const Provider& p = inputs_.provider;
    setAccessibleName(tr("Open %1 details").arg(QString::fromStdString(p.displayName)));
    const bool compact = inputs_.compactDensity;
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(compact ? 10 : 14, compact ? 7 : 10, compact ? 10 : 14, compact ? 7 : 10);
    row->setSpacing(12);

    // Brand mark.
    const auto markSpec = provider_row::brandMark(inputs_);
    // The model gives the hex value without its leading sign, so it is added here. Without a hex
    // value the mark uses the fallback role's colour.
    QColor brand = markSpec.hex ? QColor(QStringLiteral("#") + *markSpec.hex) : rowColor(markSpec.fallback, this);
    // The pixmap is allocated in device pixels and then told its ratio, so the painting below can
    // use logical units. A mark of size 28 on a screen with ratio 2 gets 56 by 56 pixels and stays
    // sharp.
    QPixmap pix(markSpec.size * devicePixelRatioF(), markSpec.size * devicePixelRatioF());
    pix.setDevicePixelRatio(devicePixelRatioF());
    pix.fill(Qt::transparent);
    {
        // The inner block ends the painter before the pixmap is handed to the label; a pixmap must
        // not be copied while it is still being painted on.
        QPainter painter(&pix);
        painter.setRenderHint(QPainter::Antialiasing);
        // The tile behind uses the brand colour at the model's fill opacity, and the centre dot
        // uses the same colour at full strength, so fill has to be a separate copy.
        QColor fill = brand;
        fill.setAlphaF(markSpec.fillOpacity);
        painter.setPen(Qt::NoPen);
        painter.setBrush(fill);
        painter.drawRoundedRect(QRectF(0, 0, markSpec.size, markSpec.size), 8, 8);
        painter.setBrush(brand);
        painter.setPen(QPen(rowColor(RowColor::primary, this, 0.08), 0.5));
        const double c = markSpec.size / 2.0;
        painter.drawEllipse(QPointF(c, c), 4.5, 4.5);
    }
    mark_ = new QLabel(this);
    mark_->setObjectName(QStringLiteral("brandMark"));
    mark_->setPixmap(pix);
    mark_->setFixedSize(markSpec.size, markSpec.size);
    // Fades tile and dot together, on top of the fill opacity already painted into the pixmap. The
    // label takes ownership of the effect.
    auto* opacity = new QGraphicsOpacityEffect(mark_);
    opacity->setOpacity(markSpec.opacity);
    mark_->setGraphicsEffect(opacity);
    row->addWidget(mark_);

    // Information column.
    auto* info = new QWidget(this);
    auto* column = new QVBoxLayout(info);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(compact ? 1 : 2);
    line1_ = new QWidget(info);
    line1Layout_ = new QBoxLayout(QBoxLayout::LeftToRight, line1_);
    in_place::setOwnState(line1Layout_);  // a line or a column by the row's width
    line1Layout_->setContentsMargins(0, 0, 0, 0);
    line1Layout_->setSpacing(6);
    // At most two lines, shrinking to 80 % before it is cut.
    auto* name = new FittedTextLabel(QString::fromStdString(p.displayName), 2, 0.8, line1_);
    name->setObjectName(QStringLiteral("providerName"));
    QFont bold = name->font();
    bold.setBold(true);
    name->setFont(bold);
    const bool switchedOff = provider_row::looksSwitchedOff(p);
    name->setTextColor(rowColor(switchedOff ? RowColor::secondary : RowColor::primary, this));
    // Cut on screen when long: the tooltip holds the whole text, wrapped.
    name->setToolTip(plainToolTip(name->text()));
    line1Layout_->addWidget(name);
    auto* badges = new QWidget(line1_);
    auto* badgeRow = new QHBoxLayout(badges);
    badgeRow->setContentsMargins(0, 0, 0, 0);
    badgeRow->setSpacing(6);
    if (p.isBeta) {
        auto* beta = makePill(provider_row::betaPill(), badges);
        beta->setToolTip(plainToolTip(provider_row::betaTooltip(p.betaReason)));
        badgeRow->addWidget(beta);
    }
    if (switchedOff) badgeRow->addWidget(makePill(provider_row::disabledPill(), badges));
    badgeRow->addStretch(1);
    line1Layout_->addWidget(badges, 1);
    column->addWidget(line1_);

    line2_ = new QWidget(info);
    line2Layout_ = new QBoxLayout(QBoxLayout::LeftToRight, line2_);
    in_place::setOwnState(line2Layout_);
    line2Layout_->setContentsMargins(0, 0, 0, 0);
    line2Layout_->setSpacing(6);
    // Plan and price are two separate groups for the same reason: a narrow row puts the price
    // group under the plan group without splitting an icon from its text.
    auto* plan = new QWidget(line2_);
    auto* planRow = new QHBoxLayout(plan);
    planRow->setContentsMargins(0, 0, 0, 0);
    planRow->setSpacing(6);
    auto* kindIcon = new QLabel(plan);
    kindIcon->setPixmap(platform::Symbols::tintedIcon(provider_row::kindSymbol(p.kind), rowColor(RowColor::secondary, this))
                            .pixmap(12, 12));
    planRow->addWidget(kindIcon);
    planRow->addWidget(makePill(provider_row::planBadge(p), plan));
    line2Layout_->addWidget(plan);
    auto* price = new QWidget(line2_);
    auto* priceRow = new QHBoxLayout(price);
    priceRow->setContentsMargins(0, 0, 0, 0);
    priceRow->setSpacing(6);
    auto small = [this](const QString& text, QWidget* parent) {
        auto* l = new QLabel(text, parent);
        l->setTextFormat(Qt::PlainText);
        QFont f = l->font();
        f.setPointSizeF(f.pointSizeF() * 0.8);
        l->setFont(f);
        l->setStyleSheet(QStringLiteral("color: %1").arg(kit::styleSheetColor(rowColor(RowColor::secondary, this))));
        return l;
    };
    // Makes the pill clickable where the inputs allow editing, and returns a bare pill otherwise.
    // Both forms are children of the price group, and the caller adds them to its layout.
    auto chip = [this, price](const PillStyle& style, const QString& tip) -> QWidget* {
        if (!inputs_.controls.edit) return makePill(style, price);
        auto* b = new QPushButton(price);
        b->setFlat(true);
        b->setCursor(Qt::PointingHandCursor);
        b->setToolTip(tip);
        // Its pill's words, then whose price it is; what it does follows.
        b->setAccessibleName(tr("%1, %2").arg(style.text, QString::fromStdString(inputs_.provider.displayName)));
        b->setAccessibleDescription(tip);
        auto* l = makePill(style, b);
        auto* bl = new QHBoxLayout(b);
        bl->setContentsMargins(0, 0, 0, 0);
        bl->addWidget(l);
        // A QPushButton works out its size from its own text and icon, and both are empty here.
        // Fixing it to the label's size hint makes the clickable area match the pill.
        b->setFixedSize(l->sizeHint());
        b->setStyleSheet(QStringLiteral("QPushButton { border: none; background: transparent; }"));
        in_place::setOwnWiring(b);
        connect(b, &QPushButton::clicked, this, &ProviderRowWidget::editRequested);
        return b;
    };
    const auto value = provider_row::planValue(inputs_);
    // The value holds one alternative at a time, so at most one branch runs. If none matches, the
    // price group stays empty.
    if (std::holds_alternative<provider_row::SetPrice>(value)) {
        priceRow->addWidget(chip(provider_row::setPricePill(), tr("Set subscription price")));
    } else if (auto* sp = std::get_if<provider_row::SubscriptionPrice>(&value)) {
        priceRow->addWidget(small(sp->formattedAmount, price));
        if (sp->isEstimate) priceRow->addWidget(chip(provider_row::estimatePill(), tr("Confirm estimated price")));
    } else if (auto* vk = std::get_if<provider_row::VaultKey>(&value)) {
        auto* key = new QLabel(price);
        key->setPixmap(platform::Symbols::tintedIcon(QStringLiteral("key"), rowColor(RowColor::secondary, this)).pixmap(12, 12));
        priceRow->addWidget(key);
        // The unreadable case is tested first. Otherwise a keyring that could not be read might be
        // reported as holding no key.
        priceRow->addWidget(small(vk->keyringUnreadable ? tr("Key not read from the keyring")
                                  : vk->hasStoredKey    ? tr("Key stored in keyring")
                                                        : tr("No key stored"),
                                  price));
    }
    line2Layout_->addWidget(price);
    line2Layout_->addStretch(1);
    column->addWidget(line2_);

    // Without a detail line no label is created, so rows with and without one differ in their
    // child widgets, not just in their text.
    if (signature_.liveDetailLine) {
        // Two lines at most, shrinking to 80 % before it is cut.
        auto* status = new FittedTextLabel(*signature_.liveDetailLine, 2, 0.8, info);
        status->setObjectName(QStringLiteral("statusLine"));
        QFont f = status->font();
        f.setPointSizeF(f.pointSizeF() * 0.9);
        status->setFont(f);
        status->setTextColor(rowColor(RowColor::secondary, this));
        status->setToolTip(plainToolTip(status->text()));
        column->addWidget(status);
    }
    // What a screen reader reads after the row's name: the status line,
    // however it is cut on screen.
    setAccessibleDescription(signature_.liveDetailLine.value_or(QString()));
    row->addWidget(info, 1);

    // Connection pill.
    const auto pill = provider_row::connectionPill(inputs_.connectionState, provider_row::looksSwitchedOff(p));
    connectButton_ = new QPushButton(this);
    connectButton_->setObjectName(QStringLiteral("connectButton"));
    connectButton_->setText(pill.text);
    connectButton_->setAccessibleName(
        provider_row::connectionActionName(inputs_.connectionState, QString::fromStdString(p.displayName)));
    connectButton_->setIcon(platform::Symbols::tintedIcon(provider_row::connectionSymbol(inputs_.connectionState),
                                                          rowColor(pill.foreground, this)));
    connectButton_->setCursor(Qt::PointingHandCursor);
    QFont pf = connectButton_->font();
    pf.setPointSizeF(pf.pointSizeF() * 0.9);
    pf.setWeight(QFont::DemiBold);
    connectButton_->setFont(pf);
    // The 10 added to the font height is the 5px padding above and below. A font height of 14
    // gives a pill of 24 and a radius of 12. Padding and sum have to change together.
    connectButton_->setStyleSheet(
        QStringLiteral("QPushButton { background: %1; color: %2; border: none; border-radius: %3px; padding: 5px 10px; }")
            .arg(kit::styleSheetColor(rowColor(pill.background, this, pill.backgroundOpacity)),
                 kit::styleSheetColor(rowColor(pill.foreground, this)),
                 QString::number((QFontMetrics(pf).height() + 10) / 2)));
    in_place::setOwnWiring(connectButton_);
    // connects_ is read at the click, not captured when the row is built, so the button follows a
    // value that takeFigures brought in later.
    connect(connectButton_, &QPushButton::clicked, this, [this] {
        if (connects_)
            emit connectRequested();
        else
            emit tapped();
    });
    row->addWidget(connectButton_);
}

// Reads the same contextMenu list as showMenu, so order and wording agree. Dividers are not
// filtered out: each adds its own title to the result.
std::vector<QString> ProviderRowWidget::menuTitles() const {
    std::vector<QString> titles;
    for (const auto& e : provider_row::contextMenu(inputs_)) titles.push_back(e.title);
    return titles;
}

// Expects a point in the row's own coordinates. The menu is built anew from inputs_ on each call
// and blocks in exec until it is closed.
void ProviderRowWidget::showMenu(const QPoint& at) {
    QMenu menu(this);
    using A = provider_row::MenuEntry::Action;
    for (const auto& e : provider_row::contextMenu(inputs_)) {
        if (e.action == A::divider) {
            menu.addSeparator();
            continue;
        }
        QAction* action = menu.addAction(e.title);
        // The action's enum value travels as an int in the menu item and is cast back after the
        // choice, so the result does not depend on translated titles or positions.
        action->setData(static_cast<int>(e.action));
    }
    QAction* chosen = menu.exec(mapToGlobal(at));
    // exec returns null when the menu is dismissed without a choice; no signal is emitted then.
    if (!chosen) return;
    switch (static_cast<A>(chosen->data().toInt())) {
    case A::toggle: emit toggleRequested(); break;
    case A::edit: emit editRequested(); break;
    case A::connect: emit connectRequested(); break;
    case A::remove: emit removeRequested(); break;
    case A::divider: break;
    }
}

void ProviderRowWidget::contextMenuEvent(QContextMenuEvent* event) {
    showMenu(event->pos());
    event->accept();
}

// The cast is unchecked, so the caller must pass another ProviderRowWidget. This copies the values
// that the menu, chips and pill button read later; it does not redraw any child widget, and the
// draft keeps its own values.
bool ProviderRowWidget::takeFigures(QWidget& draft) {
    auto& d = static_cast<ProviderRowWidget&>(draft);
    inputs_ = d.inputs_;
    signature_ = d.signature_;
    connects_ = d.connects_;
    // The hover wash is the row's own: the draft has no pointer over it.
    return true;
}

void ProviderRowWidget::keyPressEvent(QKeyEvent* event) {
    // The Enter key of the number pad arrives with the keypad modifier set. Dropping it lets that
    // key pass the test for no modifiers, while Ctrl+Return, for example, still goes on to the
    // base class.
    const auto modifiers = event->modifiers() & ~Qt::KeypadModifier;
    const int key = event->key();
    if (modifiers == Qt::NoModifier && (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space)) {
        emit tapped();
        event->accept();
        return;
    }
    if ((key == Qt::Key_Menu && modifiers == Qt::NoModifier) || (key == Qt::Key_F10 && modifiers == Qt::ShiftModifier)) {
        // A key press has no pointer position, so the menu opens at the centre of the row.
        showMenu(QPoint(width() / 2, height() / 2));
        event->accept();
        return;
    }
    QFrame::keyPressEvent(event);
}

void ProviderRowWidget::mouseReleaseEvent(QMouseEvent* event) {
    // Qt sends the release to the widget that took the press, even if the pointer has since left
    // it. The rect test lets the user cancel by dragging off the row. Clicks on the pill button
    // are consumed there and do not also open the row.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) emit tapped();
    QFrame::mouseReleaseEvent(event);
}

void ProviderRowWidget::setHover(bool on) {
    // Skips the repaint when nothing changes. Changes to hovered_ should go through here, since
    // the wash appears only after update.
    if (on == hovered_) return;
    hovered_ = on;
    update();
}

void ProviderRowWidget::paintEvent(QPaintEvent* event) {
    // Painted in the row itself, so it lies beneath the child widgets, which Qt paints after their
    // parent.
    if (hovered_) paintRoundedPanel(*this, rowColor(RowColor::accent, this, 0.12), QColor(), 8);
    QFrame::paintEvent(event);
}

void ProviderRowWidget::enterEvent(QEnterEvent* event) {
    setHover(true);
    QFrame::enterEvent(event);
}

void ProviderRowWidget::leaveEvent(QEvent* event) {
    setHover(false);
    QFrame::leaveEvent(event);
}

// Runs on each resize and again through childrenFollowed, because new texts can change the widths
// while the row keeps its size.
void ProviderRowWidget::arrange() {
    // Measures the information column, which has no side margins, so its width is the room each
    // line may use.
    const int available = line1_->parentWidget()->width();
    // Collects size hints rather than current widths, so the result does not depend on the present
    // direction and a line can return to one row when space grows. Stretch items have no widget
    // and are skipped.
    auto widths = [](QBoxLayout* layout) {
        std::vector<int> w;
        for (int i = 0; i < layout->count(); ++i)
            if (auto* item = layout->itemAt(i); item->widget()) w.push_back(item->widget()->sizeHint().width());
        return w;
    };
    for (QBoxLayout* layout : {line1Layout_, line2Layout_}) {
        const auto fit = provider_row::firstFitting(widths(layout), layout->spacing(), available);
        layout->setDirection(fit == provider_row::Arrangement::oneLine ? QBoxLayout::LeftToRight
                                                                       : QBoxLayout::TopToBottom);
    }
}

void ProviderRowWidget::resizeEvent(QResizeEvent* event) {
    QFrame::resizeEvent(event);
    arrange();
}

}  // namespace corvane

#include "moc_ProviderRowWidget.cpp"
