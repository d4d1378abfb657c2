/*
 * Lays a draft widget's properties over a live widget of the same type, calling a setter only
 * where the two differ. widget() runs generic() for what any widget has and then, for most
 * widgets, leaf() for Qt's own controls; leaf() goes on to menu(), itemView() or, for the content
 * of a scroll area, back to widget(). In apply mode the setters run and changedThis_ is raised; in
 * a dry pass a difference only raises differs_. A false from leaf() tells widget() to put the
 * draft in the live widget's place. Values are taken after the limits that would clip them, and
 * what the person is typing or dragging is left alone.
 */
#include "shared/kitwidgets/InPlacePass.h"

// What a kept widget takes from its draft: the properties every widget has,
// those of Qt's own controls, and the entries of the menus they open.

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFrame>
#include <QGraphicsOpacityEffect>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <QSpinBox>
#include <QTextEdit>
#include <QToolButton>

#include <functional>

namespace corvane::in_place::detail {

// ---- comparing what two pictures show ----

bool samePixmap(const QPixmap& a, const QPixmap& b) {
    // Two null pixmaps show the same, and a null one never equals a picture.
    if (a.isNull() || b.isNull()) return a.isNull() == b.isNull();
    // Equal cache keys settle it cheaply; only otherwise are the pixels compared. The ratio counts
    // because it sets the size on screen: 32x32 pixels at ratio 1 fill 32x32, at ratio 2 only
    // 16x16.
    return a.cacheKey() == b.cacheKey() ||
           (a.size() == b.size() && a.devicePixelRatio() == b.devicePixelRatio() && a.toImage() == b.toImage());
}

// Two icons built separately from the same picture have different cache keys, so they are rendered
// at the size in use and compared by pixels. Only that one size, in the normal mode, takes part.
bool sameIcon(const QIcon& a, const QIcon& b, QSize size) {
    if (a.isNull() || b.isNull()) return a.isNull() == b.isNull();
    if (a.cacheKey() == b.cacheKey()) return true;
    // An empty size would render two empty pixmaps, and any two icons would then pass as the same.
    if (!size.isValid() || size.isEmpty()) size = QSize(16, 16);
    return a.pixmap(size).toImage() == b.pixmap(size).toImage();
}

namespace {

// Writes the structure of a menu as a string: kind and object name of each entry, with submenus in
// brackets. An entry "open", a separator and a submenu "more" holding one unnamed entry give
// "aopen;-;amore(a;);". Texts are left out, so a renamed entry does not cost the live menu its
// place. menu() relies on equal shapes meaning the same number of entries, with submenus at the
// same positions.
QString menuShape(const QMenu* menu) {
    QString shape;
    for (const QAction* a : menu->actions()) {
        shape += a->isSeparator() ? QStringLiteral("-") : QStringLiteral("a");
        shape += a->objectName();
        if (a->menu()) shape += QLatin1Char('(') + menuShape(a->menu()) + QLatin1Char(')');
        shape += QLatin1Char(';');
    }
    return shape;
}

// A menu or one of its entries with a handler connected past `on`.
bool anyUncarried(const QMenu* menu) {
    if (hasUncarriedConnections(menu)) return true;
    // Submenus are searched too: one such handler at any depth makes menu() take the draft's menu
    // as a whole.
    for (const QAction* a : menu->actions())
        if (hasUncarriedConnections(a) || (a->menu() && anyUncarried(a->menu()))) return true;
    return false;
}

// Null is accepted and counts as closed, which covers a button without a menu and ends the
// recursion at entries that open no submenu.
bool menuVisible(const QMenu* menu) {
    if (!menu) return false;
    if (menu->isVisible()) return true;
    for (const QAction* a : menu->actions())
        if (menuVisible(a->menu())) return true;
    return false;
}

}  // namespace

// Only push buttons and tool buttons are asked; for any other widget the answer is null.
QMenu* menuOf(QWidget* w) {
    if (auto* b = qobject_cast<QPushButton*>(w)) return b->menu();
    if (auto* b = qobject_cast<QToolButton*>(w)) return b->menu();
    return nullptr;
}

// Asks both ways because setMenu() does not make the button the owner of its menu: the first check
// finds a menu parented elsewhere, the search finds those owned by `w` or by anything inside it.
// retire() waits with the deletion while this is true.
bool anyMenuOpen(QWidget* w) {
    if (menuVisible(menuOf(w))) return true;
    for (QMenu* m : w->findChildren<QMenu*>())
        if (m->isVisible()) return true;
    return false;
}

// ---- properties every widget has ----

void Pass::generic(QWidget* l, QWidget* d) {
    // A style sheet sets the palette and font of the widget it styles once
    // it is polished: the draft is, so those read alike and the live one
    // keeps what its sheet gave it.
    if (l->testAttribute(Qt::WA_StyleSheet) || !d->styleSheet().isEmpty()) d->ensurePolished();
    // The first argument is read from the live widget at the moment of the call, so a later sync
    // sees what earlier setters did. However many of these change something, widget() counts the
    // widget once.
    sync(l->toolTip(), d->toolTip(), [&](const QString& v) { l->setToolTip(v); });
    sync(l->statusTip(), d->statusTip(), [&](const QString& v) { l->setStatusTip(v); });
    sync(l->whatsThis(), d->whatsThis(), [&](const QString& v) { l->setWhatsThis(v); });
    sync(l->accessibleName(), d->accessibleName(), [&](const QString& v) { l->setAccessibleName(v); });
    sync(l->accessibleDescription(), d->accessibleDescription(),
         [&](const QString& v) { l->setAccessibleDescription(v); });
    // isEnabled() would also be false under a disabled parent. The attribute tells only whether
    // this widget itself was disabled, so a parent's state is not written into its children.
    sync(l->testAttribute(Qt::WA_ForceDisabled), d->testAttribute(Qt::WA_ForceDisabled),
         [&](bool disabled) { l->setEnabled(!disabled); });
    // As with enabling, what counts is hiding asked for on the widget itself, since a draft that
    // is not on screen has no visible children. A widget for which ownsState() holds keeps its
    // visibility, and further down also its effect, checked state, arrow and slider value.
    if (!ownsState(l))
        sync(explicitlyHidden(l), explicitlyHidden(d), [&](bool hidden) { l->setVisible(!hidden); });
    sync(l->focusPolicy(), d->focusPolicy(), [&](Qt::FocusPolicy v) { l->setFocusPolicy(v); });
    sync(l->contextMenuPolicy(), d->contextMenuPolicy(), [&](Qt::ContextMenuPolicy v) { l->setContextMenuPolicy(v); });
    {
        // -1 stands for no cursor of its own. Without it cursor() would answer with the inherited
        // shape, and the setter would pin that shape on the live widget instead of unsetting it.
        const int lc = l->testAttribute(Qt::WA_SetCursor) ? int(l->cursor().shape()) : -1;
        const int dc = d->testAttribute(Qt::WA_SetCursor) ? int(d->cursor().shape()) : -1;
        sync(lc, dc, [&](int shape) {
            if (shape < 0)
                l->unsetCursor();
            else
                l->setCursor(Qt::CursorShape(shape));
        });
    }
    // Fonts and palettes as asked for: what the draft set, over what the live widget inherits.
    {
        const bool dSet = d->testAttribute(Qt::WA_SetFont), lSet = l->testAttribute(Qt::WA_SetFont);
        if (dSet) {
            // resolve() keeps the attributes the draft's font asked for and fills the rest from
            // the live font. If the draft asks only for bold and the live font is already bold, at
            // whatever size it inherits, the two are equal and nothing is set.
            const QFont wanted = d->font().resolve(l->font());
            // A live font that looks right only by inheritance still has to be set, or it would
            // change with the parent's.
            if (!lSet || !(wanted == l->font())) {
                differs_ = true;
                if (!dry()) {
                    l->setFont(d->font());
                    changedThis_ = true;
                }
            }
        } else if (lSet) {
            differs_ = true;
            if (!dry()) {
                // A default font carries no requests of its own, so the widget goes back to
                // inheriting.
                l->setFont(QFont());
                changedThis_ = true;
            }
        }
    }
    {
        // Follows the same steps as the font: the draft's own colours over the live ones, and a
        // default palette when the draft sets none.
        const bool dSet = d->testAttribute(Qt::WA_SetPalette), lSet = l->testAttribute(Qt::WA_SetPalette);
        if (dSet) {
            const QPalette wanted = d->palette().resolve(l->palette());
            if (!lSet || !(wanted == l->palette())) {
                differs_ = true;
                if (!dry()) {
                    l->setPalette(d->palette());
                    changedThis_ = true;
                }
            }
        } else if (lSet) {
            differs_ = true;
            if (!dry()) {
                l->setPalette(QPalette());
                changedThis_ = true;
            }
        }
    }
    // A new style sheet makes Qt polish the widget and its children again, which the comparison
    // spares when the sheet is the same.
    sync(l->styleSheet(), d->styleSheet(), [&](const QString& v) { l->setStyleSheet(v); });
    sync(l->minimumSize(), d->minimumSize(), [&](QSize v) { l->setMinimumSize(v); });
    sync(l->maximumSize(), d->maximumSize(), [&](QSize v) { l->setMaximumSize(v); });
    sync(l->sizePolicy(), d->sizePolicy(), [&](QSizePolicy v) { l->setSizePolicy(v); });
    sync(l->contentsMargins(), d->contentsMargins(), [&](QMargins v) { l->setContentsMargins(v); });
    sync(l->autoFillBackground(), d->autoFillBackground(), [&](bool v) { l->setAutoFillBackground(v); });
    sync(l->testAttribute(Qt::WA_TransparentForMouseEvents), d->testAttribute(Qt::WA_TransparentForMouseEvents),
         [&](bool v) { l->setAttribute(Qt::WA_TransparentForMouseEvents, v); });
    {
        // A dimming effect by its opacity; any other effect is taken over as it is.
        auto opacity = [](QWidget* w) {
            // Real opacities lie between 0 and 1, so 2.0 can mean no effect and -1.0 an effect of
            // another kind. Two widgets without an effect compare 2.0 with 2.0 and are left alone;
            // none against a half-dimmed draft compares 2.0 with 0.5 and differs.
            if (!w->graphicsEffect()) return 2.0;
            auto* e = qobject_cast<QGraphicsOpacityEffect*>(w->graphicsEffect());
            return e ? e->opacity() : -1.0;
        };
        const double lo = opacity(l), dO = opacity(d);
        // Two effects of another kind both read -1.0, which says nothing about their settings, so
        // a negative live value always counts as different.
        if (!ownsState(l) && (lo != dO || lo < 0)) {
            differs_ = true;
            if (!dry()) {
                // An effect belongs to one widget: Qt takes it off the draft when it is set here
                // and deletes the one the live widget had. Null just removes the old one.
                l->setGraphicsEffect(d->graphicsEffect());  // moved over, or none
                changedThis_ = true;
            }
        }
    }
    {
        // The names of both sides are needed. A property only the live widget has reads as an
        // invalid QVariant from the draft, and setting that removes it.
        QList<QByteArray> names = d->dynamicPropertyNames();
        for (const QByteArray& n : l->dynamicPropertyNames())
            if (!names.contains(n)) names << n;
        for (const QByteArray& n : names) {
            // Qt's internal properties and the markers of the in-place showing, such as the key,
            // stay as they are on the live widget.
            if (n.startsWith("_q_") || n.startsWith("_corvane_")) continue;
            sync(l->property(n.constData()), d->property(n.constData()),
                 [&](const QVariant& v) { l->setProperty(n.constData(), v); });
        }
    }
    // widget() has compared the dynamic types before it comes here, so a live frame means the
    // draft is a frame too. The plain casts in leaf() rest on the same check.
    if (auto* lf = qobject_cast<QFrame*>(l)) {
        auto* df = qobject_cast<QFrame*>(d);
        sync(lf->frameShape(), df->frameShape(), [&](QFrame::Shape v) { lf->setFrameShape(v); });
        sync(lf->frameShadow(), df->frameShadow(), [&](QFrame::Shadow v) { lf->setFrameShadow(v); });
        sync(lf->lineWidth(), df->lineWidth(), [&](int v) { lf->setLineWidth(v); });
        sync(lf->midLineWidth(), df->midLineWidth(), [&](int v) { lf->setMidLineWidth(v); });
    }
}

// ---- the properties of Qt's own controls; false: cannot be laid over ----

bool Pass::leaf(QWidget* l, QWidget* d) {
    // These blocks are not alternatives: a check box passes through the button block and then its
    // own, a text editor through its own and then the scroll area's. A false may come after some
    // properties were already set, which does no harm because the live widget is then retired.
    if (auto* ll = qobject_cast<QLabel*>(l)) {
        auto* dl = static_cast<QLabel*>(d);
        sync(ll->textFormat(), dl->textFormat(), [&](Qt::TextFormat v) { ll->setTextFormat(v); });
        sync(ll->alignment(), dl->alignment(), [&](Qt::Alignment v) { ll->setAlignment(v); });
        sync(ll->wordWrap(), dl->wordWrap(), [&](bool v) { ll->setWordWrap(v); });
        sync(ll->margin(), dl->margin(), [&](int v) { ll->setMargin(v); });
        sync(ll->indent(), dl->indent(), [&](int v) { ll->setIndent(v); });
        sync(ll->textInteractionFlags(), dl->textInteractionFlags(),
             [&](Qt::TextInteractionFlags v) { ll->setTextInteractionFlags(v); });
        sync(ll->openExternalLinks(), dl->openExternalLinks(), [&](bool v) { ll->setOpenExternalLinks(v); });
        sync(ll->hasScaledContents(), dl->hasScaledContents(), [&](bool v) { ll->setScaledContents(v); });
        const QPixmap lp = ll->pixmap(), dp = dl->pixmap();
        // A label shows either a picture or a text, and setting one drops the other, so the
        // draft's picture decides which of the two is followed.
        if (!dp.isNull()) {
            if (!samePixmap(lp, dp)) {
                differs_ = true;
                if (!dry()) {
                    ll->setPixmap(dp);
                    changedThis_ = true;
                }
            }
        } else {
            sync(ll->text(), dl->text(), [&](const QString& v) { ll->setText(v); });
            if (!lp.isNull()) {
                differs_ = true;
                if (!dry()) {
                    ll->setText(dl->text());
                    changedThis_ = true;
                }
            }
        }
    }
    if (auto* lb = qobject_cast<QAbstractButton*>(l)) {
        auto* db = static_cast<QAbstractButton*>(d);
        sync(lb->text(), db->text(), [&](const QString& v) { lb->setText(v); });
        sync(lb->iconSize(), db->iconSize(), [&](QSize v) { lb->setIconSize(v); });
        // The icon size was synced just before, so in apply mode the icons are compared at the
        // size the draft asks for.
        if (!sameIcon(lb->icon(), db->icon(), lb->iconSize())) {
            differs_ = true;
            if (!dry()) {
                lb->setIcon(db->icon());
                changedThis_ = true;
            }
        }
        // Must come before the checked state, because a button that is not checkable ignores
        // setChecked().
        sync(lb->isCheckable(), db->isCheckable(), [&](bool v) { lb->setCheckable(v); });
        if (!ownsState(l))
            sync(lb->isChecked(), db->isChecked(), [&](bool v) {
                // With signals blocked, handlers do not take the update for a click by the person.
                // The other blockers in this function serve the same end.
                const QSignalBlocker quiet(lb);
                lb->setChecked(v);
            });
        sync(lb->autoRepeat(), db->autoRepeat(), [&](bool v) { lb->setAutoRepeat(v); });
        sync(lb->autoExclusive(), db->autoExclusive(), [&](bool v) { lb->setAutoExclusive(v); });
        // Must stay after the text: setText() replaces the shortcut with the one its ampersand
        // defines, or clears it. Read here, the live shortcut already shows that effect and is
        // corrected if the draft has another.
        sync(lb->shortcut(), db->shortcut(), [&](const QKeySequence& v) { lb->setShortcut(v); });
    }
    if (auto* lp = qobject_cast<QPushButton*>(l)) {
        auto* dp = static_cast<QPushButton*>(d);
        sync(lp->isFlat(), dp->isFlat(), [&](bool v) { lp->setFlat(v); });
        sync(lp->isDefault(), dp->isDefault(), [&](bool v) { lp->setDefault(v); });
        sync(lp->autoDefault(), dp->autoDefault(), [&](bool v) { lp->setAutoDefault(v); });
        // Comes back false when only one of the two buttons has a menu; the whole button is then
        // exchanged.
        if (!menu(l, lp->menu(), dp->menu())) return false;
    }
    if (auto* lt = qobject_cast<QToolButton*>(l)) {
        auto* dt = static_cast<QToolButton*>(d);
        // A default action supplies the button's text, icon and state and keeps updating them, so
        // setting these one by one would work against it.
        if (lt->defaultAction() || dt->defaultAction()) return false;
        sync(lt->toolButtonStyle(), dt->toolButtonStyle(), [&](Qt::ToolButtonStyle v) { lt->setToolButtonStyle(v); });
        sync(lt->popupMode(), dt->popupMode(), [&](QToolButton::ToolButtonPopupMode v) { lt->setPopupMode(v); });
        sync(lt->autoRaise(), dt->autoRaise(), [&](bool v) { lt->setAutoRaise(v); });
        if (!ownsState(l)) sync(lt->arrowType(), dt->arrowType(), [&](Qt::ArrowType v) { lt->setArrowType(v); });
        if (!menu(l, lt->menu(), dt->menu())) return false;
    }
    if (auto* lc = qobject_cast<QCheckBox*>(l)) {
        auto* dc = static_cast<QCheckBox*>(d);
        sync(lc->isTristate(), dc->isTristate(), [&](bool v) { lc->setTristate(v); });
        // isChecked() is true for a partly checked box as well, so the button block above cannot
        // tell partly from fully checked. Comparing the three-way state does.
        if (!ownsState(l))
            sync(lc->checkState(), dc->checkState(), [&](Qt::CheckState v) {
                const QSignalBlocker quiet(lc);
                lc->setCheckState(v);
            });
    }
    if (auto* lp = qobject_cast<QProgressBar*>(l)) {
        auto* dp = static_cast<QProgressBar*>(d);
        // Both ends are set in one call, since setting them singly can push the other end along.
        // The range comes before the value because a progress bar ignores a value outside it:
        // going from 0-10 to 0-100 with value 40, the 40 would be refused if set first.
        sync(std::pair(lp->minimum(), lp->maximum()), std::pair(dp->minimum(), dp->maximum()),
             [&](std::pair<int, int> v) { lp->setRange(v.first, v.second); });
        sync(lp->value(), dp->value(), [&](int v) { lp->setValue(v); });
        sync(lp->format(), dp->format(), [&](const QString& v) { lp->setFormat(v); });
        sync(lp->isTextVisible(), dp->isTextVisible(), [&](bool v) { lp->setTextVisible(v); });
        sync(lp->alignment(), dp->alignment(), [&](Qt::Alignment v) { lp->setAlignment(v); });
        sync(lp->orientation(), dp->orientation(), [&](Qt::Orientation v) { lp->setOrientation(v); });
        sync(lp->invertedAppearance(), dp->invertedAppearance(), [&](bool v) { lp->setInvertedAppearance(v); });
    }
    if (auto* le = qobject_cast<QLineEdit*>(l)) {
        auto* de = static_cast<QLineEdit*>(d);
        sync(le->placeholderText(), de->placeholderText(), [&](const QString& v) { le->setPlaceholderText(v); });
        sync(le->echoMode(), de->echoMode(), [&](QLineEdit::EchoMode v) { le->setEchoMode(v); });
        sync(le->isReadOnly(), de->isReadOnly(), [&](bool v) { le->setReadOnly(v); });
        // Has to precede the text, which is cut to the limit in force. With a live limit of 5 and
        // a draft limit of 20, a text of 12 characters set first would arrive as 5.
        sync(le->maxLength(), de->maxLength(), [&](int v) { le->setMaxLength(v); });
        sync(le->alignment(), de->alignment(), [&](Qt::Alignment v) { le->setAlignment(v); });
        sync(le->hasFrame(), de->hasFrame(), [&](bool v) { le->setFrame(v); });
        sync(le->isClearButtonEnabled(), de->isClearButtonEnabled(), [&](bool v) { le->setClearButtonEnabled(v); });
        // What the person is typing stays.
        if (!le->hasFocus())
            sync(le->text(), de->text(), [&](const QString& v) {
                // setText() also drops the selection and the undo history, one more reason to call
                // it only when the text differs.
                const QSignalBlocker quiet(le);
                le->setText(v);
            });
    }
    if (auto* lt = qobject_cast<QPlainTextEdit*>(l)) {
        auto* dt = static_cast<QPlainTextEdit*>(d);
        sync(lt->isReadOnly(), dt->isReadOnly(), [&](bool v) { lt->setReadOnly(v); });
        sync(lt->placeholderText(), dt->placeholderText(), [&](const QString& v) { lt->setPlaceholderText(v); });
        if (!lt->hasFocus())
            sync(lt->toPlainText(), dt->toPlainText(), [&](const QString& v) {
                const QSignalBlocker quiet(lt);
                lt->setPlainText(v);
            });
    }
    if (auto* lt = qobject_cast<QTextEdit*>(l)) {
        auto* dt = static_cast<QTextEdit*>(d);
        sync(lt->isReadOnly(), dt->isReadOnly(), [&](bool v) { lt->setReadOnly(v); });
        sync(lt->placeholderText(), dt->placeholderText(), [&](const QString& v) { lt->setPlaceholderText(v); });
        // Compared as HTML, so a change of formatting alone counts as a difference; the plain
        // editor above compares only characters.
        if (!lt->hasFocus())
            sync(lt->toHtml(), dt->toHtml(), [&](const QString& v) {
                const QSignalBlocker quiet(lt);
                lt->setHtml(v);
            });
    }
    if (auto* ls = qobject_cast<QAbstractSpinBox*>(l)) {
        auto* ds = static_cast<QAbstractSpinBox*>(d);
        sync(ls->isReadOnly(), ds->isReadOnly(), [&](bool v) { ls->setReadOnly(v); });
        sync(ls->specialValueText(), ds->specialValueText(), [&](const QString& v) { ls->setSpecialValueText(v); });
        sync(ls->alignment(), ds->alignment(), [&](Qt::Alignment v) { ls->setAlignment(v); });
        // Whole or decimal: the same properties, of their number type.
        auto numbers = [&](auto* li, auto* di) {
            using Number = decltype(li->value());
            // A spin box clamps its value to the range, so the range goes first. From 0-10 to
            // 0-100 with value 40, the value set first would end up as 10.
            sync(std::pair(li->minimum(), li->maximum()), std::pair(di->minimum(), di->maximum()),
                 [&](std::pair<Number, Number> v) { li->setRange(v.first, v.second); });
            sync(li->singleStep(), di->singleStep(), [&](Number v) { li->setSingleStep(v); });
            sync(li->prefix(), di->prefix(), [&](const QString& v) { li->setPrefix(v); });
            sync(li->suffix(), di->suffix(), [&](const QString& v) { li->setSuffix(v); });
            if (!li->hasFocus())
                sync(li->value(), di->value(), [&](Number v) {
                    const QSignalBlocker quiet(li);
                    li->setValue(v);
                });
        };
        if (auto* li = qobject_cast<QSpinBox*>(l)) numbers(li, static_cast<QSpinBox*>(d));
        if (auto* li = qobject_cast<QDoubleSpinBox*>(l)) {
            auto* di = static_cast<QDoubleSpinBox*>(d);
            // Decimals come before the numbers because the box rounds range and value to them:
            // with 0 decimals still in force, a draft value of 0.25 would become 0.
            sync(li->decimals(), di->decimals(), [&](int v) { li->setDecimals(v); });
            numbers(li, di);
        }
    }
    if (auto* lc = qobject_cast<QComboBox*>(l)) {
        auto* dc = static_cast<QComboBox*>(d);
        // Switching this makes or removes the box's inner line edit, so the box is exchanged
        // instead.
        if (lc->isEditable() != dc->isEditable()) return false;
        sync(lc->maxVisibleItems(), dc->maxVisibleItems(), [&](int v) { lc->setMaxVisibleItems(v); });
        // One string per item, with a control character between the parts so that they cannot run
        // together: text "ab" with data "c" must not equal text "a" with data "bc". Data takes
        // part in its string form, and icons are compared separately below.
        auto items = [](QComboBox* c) {
            QStringList out;
            for (int i = 0; i < c->count(); ++i)
                out << c->itemText(i) + QChar(0x1f) + c->itemData(i).toString() + QChar(0x1f) +
                           c->itemData(i, Qt::ToolTipRole).toString();
            return out;
        };
        // Noted before the items are touched, for the choice of the current item further down.
        const bool open = lc->view() && lc->view()->isVisible();
        sync(items(lc), items(dc), [&](const QStringList&) {
            // Only the box's own signals are blocked. Its model still reports the changes, so the
            // list view follows them.
            const QSignalBlocker quiet(lc);
            // With the same number of items they are rewritten in place, which keeps the current
            // index and an open list as they are.
            if (lc->count() == dc->count()) {
                for (int i = 0; i < dc->count(); ++i) {
                    lc->setItemText(i, dc->itemText(i));
                    lc->setItemData(i, dc->itemData(i));
                    lc->setItemData(i, dc->itemData(i, Qt::ToolTipRole), Qt::ToolTipRole);
                }
            } else {
                // Clearing loses the current index; for a closed list the sync of the index below
                // then takes the draft's.
                lc->clear();
                for (int i = 0; i < dc->count(); ++i) {
                    lc->addItem(dc->itemIcon(i), dc->itemText(i), dc->itemData(i));
                    lc->setItemData(i, dc->itemData(i, Qt::ToolTipRole), Qt::ToolTipRole);
                }
            }
        });
        // A dry pass has not refilled the list, so the counts may still differ and only the items
        // both have are compared.
        for (int i = 0; i < std::min(lc->count(), dc->count()); ++i)
            if (!sameIcon(lc->itemIcon(i), dc->itemIcon(i), lc->iconSize())) {
                differs_ = true;
                if (!dry()) {
                    lc->setItemIcon(i, dc->itemIcon(i));
                    changedThis_ = true;
                }
            }
        // While the list is open or the person is typing in the box, the choice is theirs and is
        // not moved.
        if (!open && !(lc->isEditable() && lc->hasFocus()))
            sync(lc->currentIndex(), dc->currentIndex(), [&](int v) {
                const QSignalBlocker quiet(lc);
                lc->setCurrentIndex(v);
            });
        // Comes after the index, since choosing an item writes its text into the edit field. The
        // draft's text may also match no item, which the index cannot express.
        if (lc->isEditable() && !lc->hasFocus())
            sync(lc->currentText(), dc->currentText(), [&](const QString& v) {
                const QSignalBlocker quiet(lc);
                lc->setEditText(v);
            });
    }
    if (auto* ls = qobject_cast<QAbstractSlider*>(l)) {
        auto* ds = static_cast<QAbstractSlider*>(d);
        // The range goes before the value, which a slider clamps to it.
        sync(std::pair(ls->minimum(), ls->maximum()), std::pair(ds->minimum(), ds->maximum()),
             [&](std::pair<int, int> v) { ls->setRange(v.first, v.second); });
        sync(ls->singleStep(), ds->singleStep(), [&](int v) { ls->setSingleStep(v); });
        sync(ls->pageStep(), ds->pageStep(), [&](int v) { ls->setPageStep(v); });
        sync(ls->orientation(), ds->orientation(), [&](Qt::Orientation v) { ls->setOrientation(v); });
        // A handle being dragged is not pulled away from under the pointer.
        if (!ls->isSliderDown() && !ownsState(l))
            sync(ls->value(), ds->value(), [&](int v) {
                const QSignalBlocker quiet(ls);
                ls->setValue(v);
            });
        if (auto* lq = qobject_cast<QSlider*>(l)) {
            auto* dq = static_cast<QSlider*>(d);
            sync(lq->tickPosition(), dq->tickPosition(), [&](QSlider::TickPosition v) { lq->setTickPosition(v); });
            sync(lq->tickInterval(), dq->tickInterval(), [&](int v) { lq->setTickInterval(v); });
        }
    }
    if (auto* lg = qobject_cast<QGroupBox*>(l)) {
        auto* dg = static_cast<QGroupBox*>(d);
        sync(lg->title(), dg->title(), [&](const QString& v) { lg->setTitle(v); });
        sync(lg->isFlat(), dg->isFlat(), [&](bool v) { lg->setFlat(v); });
        // A group box keeps a checked state only while it is checkable, so this goes first. Its
        // checked state in turn enables or disables the children.
        sync(lg->isCheckable(), dg->isCheckable(), [&](bool v) { lg->setCheckable(v); });
        if (!ownsState(l))
            sync(lg->isChecked(), dg->isChecked(), [&](bool v) {
                const QSignalBlocker quiet(lg);
                lg->setChecked(v);
            });
        sync(lg->alignment(), dg->alignment(), [&](Qt::Alignment v) { lg->setAlignment(int(v)); });
    }
    if (auto* la = qobject_cast<QAbstractScrollArea*>(l)) {
        auto* da = static_cast<QAbstractScrollArea*>(d);
        sync(la->horizontalScrollBarPolicy(), da->horizontalScrollBarPolicy(),
             [&](Qt::ScrollBarPolicy v) { la->setHorizontalScrollBarPolicy(v); });
        sync(la->verticalScrollBarPolicy(), da->verticalScrollBarPolicy(),
             [&](Qt::ScrollBarPolicy v) { la->setVerticalScrollBarPolicy(v); });
    }
    if (auto* ls = qobject_cast<QScrollArea*>(l)) {
        auto* ds = static_cast<QScrollArea*>(d);
        sync(ls->widgetResizable(), ds->widgetResizable(), [&](bool v) { ls->setWidgetResizable(v); });
        sync(ls->alignment(), ds->alignment(), [&](Qt::Alignment v) { ls->setAlignment(v); });
        // The content hangs on the scroll area itself and not on a layout, so it is followed from
        // here through widget(), with its own way of putting in a replacement.
        if (kindOf(l) == Kind::scrollArea) {
            QWidget* lw = ls->widget();
            QWidget* dw = ds->widget();
            if (!lw || !dw) {
                // Two empty areas match. With content on one side only there is no pair to lay
                // over, and the area is exchanged.
                if (bool(lw) != bool(dw)) return false;
            } else if (dry()) {
                // The empty function is never called: in a dry pass widget() only notes the
                // difference and returns before any exchange.
                widget(lw, dw, {});
            } else {
                // Read before the nested pass, which may move parts out of the draft's content.
                const QSize drafted = dw->size();
                QWidget* now = widget(lw, dw, [ls, ds](QWidget* replacement) {
                    // setWidget() deletes the content the area still holds, and exchange() needs
                    // the old one afterwards to retire it, so it is taken out first. Taking the
                    // replacement from the draft's area ends that area's hold on it.
                    ds->takeWidget();
                    ls->takeWidget();
                    ls->setWidget(replacement);
                });
                // A content that does not follow the area's size has the size its builder gave it.
                if (!ls->widgetResizable() && now == lw)
                    sync(lw->size(), drafted, [&](QSize v) { lw->resize(v); });
            }
        }
    }
    // itemView() decides whether a list or table can be laid over; its false is passed on like
    // that of menu().
    if (auto* lv = qobject_cast<QAbstractItemView*>(l))
        if (!itemView(lv, static_cast<QAbstractItemView*>(d))) return false;
    return true;
}

// Follows the menu `owner` opens. False means that only one side has a menu; a menu that has to be
// replaced is handled here and still returns true, so the button itself stays.
bool Pass::menu(QWidget* owner, QMenu* l, QMenu* d) {
    if (!l && !d) return true;
    if (!l || !d) return false;
    if (menuShape(l) != menuShape(d) || anyUncarried(d)) {
        differs_ = true;
        if (dry()) return true;
        // A new list of entries, or handlers that cannot be carried over: the
        // draft's menu, with the handlers made for it.
        d->setParent(owner, d->windowFlags());
        if (auto* b = qobject_cast<QPushButton*>(owner)) b->setMenu(d);
        if (auto* b = qobject_cast<QToolButton*>(owner)) b->setMenu(d);
        // A menu the person has open is deleted only once it closes. The deletion is deferred to
        // the event loop, so the menu is not destroyed in the middle of hiding.
        if (menuVisible(l))
            QObject::connect(l, &QMenu::aboutToHide, l, &QObject::deleteLater);
        else
            l->deleteLater();
        changedThis_ = true;
        return true;
    }
    // Held in a std::function so that it can call itself for submenus.
    std::function<void(QMenu*, QMenu*)> entries = [&](QMenu* lm, QMenu* dm) {
        const auto la = lm->actions(), da = dm->actions();
        // Entries are paired by position. The equal shapes checked above make sure that `da` is as
        // long as `la` and that a submenu on one side has its counterpart on the other.
        for (qsizetype i = 0; i < la.size(); ++i) {
            QAction* a = la[i];
            QAction* b = da[i];
            sync(a->text(), b->text(), [&](const QString& v) { a->setText(v); });
            sync(a->toolTip(), b->toolTip(), [&](const QString& v) { a->setToolTip(v); });
            sync(a->isCheckable(), b->isCheckable(), [&](bool v) { a->setCheckable(v); });
            sync(a->isChecked(), b->isChecked(), [&](bool v) { a->setChecked(v); });
            sync(a->isEnabled(), b->isEnabled(), [&](bool v) { a->setEnabled(v); });
            sync(a->isVisible(), b->isVisible(), [&](bool v) { a->setVisible(v); });
            sync(a->data(), b->data(), [&](const QVariant& v) { a->setData(v); });
            sync(a->shortcut(), b->shortcut(), [&](const QKeySequence& v) { a->setShortcut(v); });
            if (!sameIcon(a->icon(), b->icon(), QSize(16, 16))) {
                differs_ = true;
                if (!dry()) {
                    a->setIcon(b->icon());
                    changedThis_ = true;
                }
            }
            // Done even when the entry looks the same, because the draft's handler may have been
            // made with newer values.
            if (!dry()) carryHandlers(a, b);
            if (a->menu()) {
                sync(a->menu()->title(), b->menu()->title(), [&](const QString& v) { a->menu()->setTitle(v); });
                if (!dry()) carryHandlers(a->menu(), b->menu());
                entries(a->menu(), b->menu());
            }
        }
    };
    // The menu itself can have handlers apart from those of its entries; submenus get theirs
    // inside the walk.
    if (!dry()) carryHandlers(l, d);
    entries(l, d);
    sync(l->title(), d->title(), [&](const QString& v) { l->setTitle(v); });
    return true;
}

}  // namespace corvane::in_place::detail
