/*
 * Describes self-drawn widgets to screen readers through Qt's accessibility classes. A face given
 * to a widget is kept in a holder object on that widget, and a factory makes an interface for
 * widgets that have one. The interface asks the face's functions at the time of a query, so it has
 * no copy that could go out of date. Parts drawn inside a widget appear as its children, known by
 * their position in the list. After a change, announceChange compares the face with what was last
 * told and sends the matching events.
 */
#include "shared/kitwidgets/AccessibleFace.h"

#include <QAbstractButton>
#include <QAccessibleWidget>
#include <QComboBox>
#include <QPointer>
#include <QWidget>
#include <QWindow>

namespace corvane::kit {
namespace {

// Each widget keeps its own face when a screen lays a new drawing over it
// (its figures follow the draft; its face reads them).
const char* const kFaceProperty = "_corvane_accessibleFace";

// Lives on the widget, so the face outlives any one interface Qt makes of it.
class FaceHolder : public QObject {
public:
    // The widget is the parent, so the holder and the functions in its face are destroyed with the
    // widget.
    FaceHolder(QWidget* widget, AccessibleFace face) : QObject(widget), face(std::move(face)) {}
    AccessibleFace face;
    std::vector<QString> announcedParts;  // the part names last told
    QString announcedName;
    // Empty until a choice has been recorded once, which is how the first record is told from a
    // change.
    std::optional<QString> announcedValue;
};

// Finds the holder through the widget's dynamic property. The cast is dynamic_cast because
// FaceHolder has no Q_OBJECT macro, which qobject_cast would need. A null object or one without a
// face gives null.
FaceHolder* holderOf(const QObject* object) {
    const QVariant v = object ? object->property(kFaceProperty) : QVariant();
    return v.isValid() ? dynamic_cast<FaceHolder*>(v.value<QObject*>()) : nullptr;
}

// Builds the list anew on each call, so the parts function is run often and should be cheap.
// Without a holder or a parts function the list is empty.
std::vector<AccessiblePart> partsOf(const FaceHolder* holder) {
    return holder && holder->face.parts ? holder->face.parts() : std::vector<AccessiblePart>{};
}

// One drawn part of a widget, without a QObject of its own. It remembers only the widget and a
// position and looks the part up on each query, so if the list changes order, the same interface
// describes whatever now stands at that position.
class PartInterface final : public QAccessibleInterface, public QAccessibleActionInterface {
public:
    PartInterface(QWidget* owner, int index) : owner_(owner), index_(index) {}

    // Becomes false when the widget is gone or the list has shrunk past this position.
    bool isValid() const override { return owner_ && index_ < int(partsOf(holderOf(owner_)).size()); }
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return owner_ ? owner_->window()->windowHandle() : nullptr; }
    // The parent is asked for each time rather than stored, since setAccessibleFace may replace
    // the widget's interface.
    QAccessibleInterface* parent() const override { return QAccessible::queryAccessibleInterface(owner_.data()); }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QString text(QAccessible::Text t) const override { return t == QAccessible::Name ? part().name : QString(); }
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override {
        if (!owner_) return {};
        // A part without a place of its own takes the whole widget's. Part rectangles are in
        // widget coordinates, and Qt expects screen coordinates here.
        const QRect r = part().rect.isEmpty() ? owner_->rect() : part().rect;
        return QRect(owner_->mapToGlobal(r.topLeft()), r.size());
    }
    QAccessible::Role role() const override { return part().role; }
    QAccessible::State state() const override {
        QAccessible::State s;
        const AccessiblePart p = part();
        s.invisible = !owner_ || !owner_->isVisible();
        s.offscreen = p.offscreen;
        // Entries of a closed choice box are marked offscreen, and they must count as selectable
        // even when they are not the current one.
        s.selectable = p.offscreen || p.selected;
        s.selected = p.selected;
        s.readOnly = true;
        s.focusable = p.focusable;
        // A part can hold the focus only while its widget does, whatever the face says.
        s.focused = p.focused && owner_ && owner_->hasFocus();
        return s;
    }
    // Offers actions only for a part that can be pressed. The static_cast matters: the caller
    // turns the void pointer back into an action interface, which lies at another address than the
    // start of this object.
    void* interface_cast(QAccessible::InterfaceType type) override {
        if (type == QAccessible::ActionInterface && part().press) return static_cast<QAccessibleActionInterface*>(this);
        return nullptr;
    }
    QStringList actionNames() const override { return part().press ? QStringList{pressAction()} : QStringList{}; }
    // The press function is copied before it is called, so it stays alive even if pressing
    // replaces the face it came from.
    void doAction(const QString& action) override {
        if (action == pressAction())
            if (const auto press = part().press) press();
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

private:
    // Gives an empty part when the position no longer exists, so the methods above need no check
    // of their own.
    AccessiblePart part() const {
        const auto parts = partsOf(holderOf(owner_));
        return index_ < int(parts.size()) ? parts[std::size_t(index_)] : AccessiblePart{};
    }
    // Turns null when the widget is destroyed, as an interface may still be asked after that.
    QPointer<QWidget> owner_;
    int index_;
};

// The interface of a widget with a face. It answers from the face where the face says something
// and otherwise leaves the answer to QAccessibleWidget, so names, geometry and ordinary children
// keep working as in Qt.
class FaceInterface final : public QAccessibleWidget,
                            public QAccessibleValueInterface,
                            public QAccessibleTextInterface {
public:
    FaceInterface(QWidget* widget, FaceHolder* holder) : QAccessibleWidget(widget, holder->face.role), holder_(holder) {}
    // The parts were registered with Qt's cache, so they are removed through it by their id.
    // Deleting them directly would leave the cache pointing at freed objects.
    ~FaceInterface() override {
        for (PartInterface* part : parts_) QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(part));
    }

    QAccessible::Role role() const override { return holder_ ? holder_->face.role : QAccessibleWidget::role(); }
    // A value function wins over a range, so a slider can be read in words, and the plain number
    // is used only without one. A button's words are read without the mnemonic sign: "&Open"
    // becomes "Open".
    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Value && holder_ && holder_->face.value) return holder_->face.value();
        if (t == QAccessible::Value && holder_ && holder_->face.range) return QString::number(holder_->face.range->current());
        // A button without a name of its own is read by its words, as Qt reads buttons.
        if (t == QAccessible::Name && widget()->accessibleName().isEmpty())
            if (auto* button = qobject_cast<QAbstractButton*>(widget()))
                return QString(button->text()).remove(QLatin1Char('&'));
        return QAccessibleWidget::text(t);
    }
    QAccessible::State state() const override {
        QAccessible::State s = QAccessibleWidget::state();
        // A pressable face is focusable only if the widget takes focus at all.
        if (holder_ && holder_->face.press) s.focusable = widget()->focusPolicy() != Qt::NoFocus;
        if (holder_ && holder_->face.hidden) s.invisible = true;
        if (holder_ && holder_->face.checked) {
            s.checkable = true;
            s.checked = holder_->face.checked();
        }
        return s;
    }
    // The value and text interfaces are offered only when the face can fill them, so a plain
    // control is not presented as a slider or a text.
    void* interface_cast(QAccessible::InterfaceType type) override {
        if (type == QAccessible::ValueInterface && holder_ && holder_->face.range)
            return static_cast<QAccessibleValueInterface*>(this);
        // A choice box's text is its current choice, as an editable one's would be.
        if (type == QAccessible::TextInterface && showsChoice()) return static_cast<QAccessibleTextInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    QStringList actionNames() const override {
        QStringList names = QAccessibleWidget::actionNames();
        // Put first, so that pressing comes ahead of the widget's own actions. A disabled widget
        // offers neither pressing nor stepping.
        if (holder_ && holder_->face.press && widget()->isEnabled()) names.prepend(pressAction());
        if (holder_ && holder_->face.range && widget()->isEnabled()) names << increaseAction() << decreaseAction();
        return names;
    }
    // Face actions run only on an enabled widget, and the rest goes to QAccessibleWidget. Stepping
    // passes the new value to the range's set function: a current value of 50 with a step of 5
    // becomes 55 or 45.
    void doAction(const QString& action) override {
        if (!holder_ || !widget()->isEnabled()) return QAccessibleWidget::doAction(action);
        const AccessibleFace& face = holder_->face;
        if (action == pressAction() && face.press) return face.press();
        if (face.range && (action == increaseAction() || action == decreaseAction()))
            return face.range->set(face.range->current() + (action == increaseAction() ? 1 : -1) * face.range->step);
        QAccessibleWidget::doAction(action);
    }

    int childCount() const override {
        if (holder_ && holder_->face.parts) return int(partsOf(holder_).size());
        return QAccessibleWidget::childCount();
    }
    // Part interfaces are made on first request, in order, so that the one at place i in parts_
    // always describes part i. They are kept for later calls, because a screen reader recognises a
    // child by its interface and id.
    QAccessibleInterface* child(int index) const override {
        if (!holder_ || !holder_->face.parts) return QAccessibleWidget::child(index);
        if (index < 0 || index >= childCount()) return nullptr;
        while (int(parts_.size()) <= index) {
            auto* part = new PartInterface(widget(), int(parts_.size()));
            // Registration gives the part its id and a place in Qt's cache, which the destructor
            // relies on.
            QAccessible::registerAccessibleInterface(part);
            parts_.push_back(part);
        }
        return parts_[std::size_t(index)];
    }
    // Only interfaces already handed out can be asked about, so no new ones are made. A part
    // beyond the current count is reported as absent.
    int indexOfChild(const QAccessibleInterface* child) const override {
        if (!holder_ || !holder_->face.parts) return QAccessibleWidget::indexOfChild(child);
        for (std::size_t i = 0; i < parts_.size(); ++i)
            if (parts_[i] == child) return int(i) < childCount() ? int(i) : -1;
        return -1;
    }
    QAccessibleInterface* childAt(int x, int y) const override {
        if (!holder_ || !holder_->face.parts) return QAccessibleWidget::childAt(x, y);
        // The part drawn there: the smallest that holds the point, as a
        // part with no place of its own spans the whole face.
        QAccessibleInterface* found = nullptr;
        // Areas are multiplied in 64 bits so that large rectangles cannot overflow. On a face of
        // 200 by 40, a part without a place counts as 8000, and a 50 by 40 part under the point
        // wins with 2000. Of equal areas the first is kept.
        qint64 area = 0;
        for (int i = 0; i < childCount(); ++i)
            if (auto* c = child(i); c && c->rect().contains(x, y)) {
                const QRect r = c->rect();
                if (!found || qint64(r.width()) * r.height() < area) {
                    found = c;
                    area = qint64(r.width()) * r.height();
                }
            }
        return found;
    }

    QVariant currentValue() const override { return holder_ && holder_->face.range ? holder_->face.range->current() : 0; }
    // Ignored without a range or on a disabled widget, matching the actions above.
    void setCurrentValue(const QVariant& value) override {
        if (holder_ && holder_->face.range && widget()->isEnabled()) holder_->face.range->set(value.toInt());
    }
    QVariant maximumValue() const override { return holder_ && holder_->face.range ? holder_->face.range->maximum : 0; }
    QVariant minimumValue() const override { return holder_ && holder_->face.range ? holder_->face.range->minimum : 0; }
    QVariant minimumStepSize() const override { return holder_ && holder_->face.range ? holder_->face.range->step : 1; }

    // The current choice as read-only text, without a caret or a selection.
    void selection(int, int* start, int* end) const override { *start = *end = 0; }
    int selectionCount() const override { return 0; }
    void addSelection(int, int) override {}
    void removeSelection(int) override {}
    void setSelection(int, int, int) override {}
    int cursorPosition() const override { return 0; }
    void setCursorPosition(int) override {}
    // The end is exclusive: positions 1 to 3 of "Weekly" give "ee".
    QString text(int start, int end) const override { return choice().mid(start, end - start); }
    int characterCount() const override { return int(choice().size()); }
    QRect characterRect(int) const override { return {}; }
    int offsetAtPoint(const QPoint&) const override { return -1; }
    void scrollToSubstring(int, int) override {}
    // Reports the whole text as one stretch without attributes.
    QString attributes(int, int* start, int* end) const override {
        *start = 0;
        *end = characterCount();
        return {};
    }

private:
    // Both conditions are needed: other roles may have a value too, but only a choice box shows it
    // as text.
    bool showsChoice() const { return holder_ && holder_->face.value && holder_->face.role == QAccessible::ComboBox; }
    QString choice() const { return showsChoice() ? holder_->face.value() : QString(); }

    // Turns null when the widget takes its holder with it, and the methods then fall back to
    // QAccessibleWidget.
    QPointer<FaceHolder> holder_;
    // Mutable because child is const and still has to create parts on demand.
    mutable std::vector<PartInterface*> parts_;
};

QAccessibleInterface* faceFactory(const QString& className, QObject* object) {
    // Asked once per class of the object, most derived first: answered at the first.
    if (!object || className != QLatin1String(object->metaObject()->className())) return nullptr;
    // A widget without a face gets null, which lets Qt go on to its usual interfaces.
    auto* holder = holderOf(object);
    auto* widget = qobject_cast<QWidget*>(object);
    return holder && widget ? new FaceInterface(widget, holder) : nullptr;
}

}  // namespace

void setAccessibleFace(QWidget* widget, AccessibleFace face) {
    // Installs the factory once in the process, on first use. The comma expression is there
    // because installFactory returns nothing to initialise the variable with.
    static const bool installed = (QAccessible::installFactory(faceFactory), true);
    (void)installed;
    // The interface reads the face when asked, so a new one needs no new interface.
    if (auto* holder = holderOf(widget)) {
        // What was last announced stays in the holder, so the next announceChange compares the new
        // face with what was told of the old one.
        holder->face = std::move(face);
        return;
    }
    // The property must be set before the query below, because the factory looks for the holder
    // there. It is stored as a plain QObject pointer, the type holderOf reads back.
    widget->setProperty(kFaceProperty, QVariant::fromValue<QObject*>(new FaceHolder(widget, std::move(face))));
    // An interface made before the face came (a name set first makes one)
    // is made again with it.
    QAccessibleInterface* made = QAccessible::queryAccessibleInterface(widget);
    // Only an interface of another kind is dropped; the next query then goes through the factory
    // and gets one that reads the face.
    if (made && !dynamic_cast<FaceInterface*>(made)) QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(made));
}

// Gives the widget a face with only a role and a press function. Any value, range or parts from an
// earlier face are gone afterwards.
void exposeAsControl(QWidget* widget, QAccessible::Role role, std::function<void()> press) {
    AccessibleFace face;
    face.role = role;
    face.press = std::move(press);
    setAccessibleFace(widget, std::move(face));
}

// Call this after what the face describes has changed. It first records the current names and
// choice, then sends events for the differences. A widget without a face has no record, so its
// name is announced on every call.
void announceChange(QWidget* widget) {
    auto* holder = holderOf(widget);
    std::vector<QString> names;
    for (const auto& part : partsOf(holder)) names.push_back(part.name);
    const QString name = widget->accessibleName();
    const bool nameChanged = !holder || holder->announcedName != name;
    std::vector<QString> before;
    if (holder) {
        // The old names are taken out before the new ones are stored, as the comparison at the end
        // needs both.
        before = std::move(holder->announcedParts);
        holder->announcedParts = names;
        holder->announcedName = name;
    }
    bool choiceChanged = false;
    if (holder && holder->face.value && holder->face.role == QAccessible::ComboBox) {
        const QString value = holder->face.value();
        // The first record only sets the starting point and is not announced as a change.
        choiceChanged = holder->announcedValue && *holder->announcedValue != value;
        holder->announcedValue = value;
    }
    // Checked after the records are updated, so a screen reader started later hears only of
    // changes made from then on, not of everything since the last event.
    if (!QAccessible::isActive()) return;
    if (nameChanged) {
        QAccessibleEvent event(widget, QAccessible::NameChanged);
        QAccessible::updateAccessibility(&event);
    }
    // Sent on each call for a face with a range, without checking whether the number moved.
    if (holder && holder->face.range) {
        QAccessibleValueChangeEvent event(widget, holder->face.range->current());
        QAccessible::updateAccessibility(&event);
    }
    // A choice box's new choice, which the bridge tells as its name and selection changing.
    if (choiceChanged) {
        QAccessibleValueChangeEvent event(widget, *holder->announcedValue);
        QAccessible::updateAccessibility(&event);
    }
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(widget);
    if (!iface || !holder || !holder->face.parts) return;
    // With a different count the positions no longer match, so one event asks the reader to fetch
    // the children again instead of naming parts one by one.
    if (before.size() != names.size()) {
        QAccessibleEvent event(widget, QAccessible::ObjectReorder);
        QAccessible::updateAccessibility(&event);
        return;
    }
    // With an equal count only the parts that differ are told: going from "A", "B" to "A", "C"
    // sends one event, for the second.
    for (std::size_t i = 0; i < names.size(); ++i)
        if (names[i] != before[i])
            if (QAccessibleInterface* part = iface->child(int(i))) {
                QAccessibleEvent event(part, QAccessible::NameChanged);
                QAccessible::updateAccessibility(&event);
            }
}

// Builds the face of a choice box: pressing opens it, the value is the current choice and the
// parts are the entries. The choices are fetched at each query, so the list may change without a
// new face.
AccessibleFace choiceBoxFace(std::function<void()> open, std::function<QString()> current,
                             std::function<std::vector<AccessibleChoice>()> choices,
                             std::function<void(int)> choose) {
    AccessibleFace face;
    face.role = QAccessible::ComboBox;
    face.press = std::move(open);
    face.value = std::move(current);
    face.parts = [choices = std::move(choices), choose = std::move(choose)] {
        std::vector<AccessiblePart> parts;
        const auto all = choices();
        // Each entry's press captures its own index and a copy of choose, so it still works after
        // this list is gone. The entries have no rectangle, as a closed box does not draw them.
        for (int i = 0; i < int(all.size()); ++i)
            parts.push_back({.name = all[std::size_t(i)].title,
                             .role = QAccessible::ListItem,
                             .press = [choose, i] { choose(i); },
                             .offscreen = true,
                             .selected = all[std::size_t(i)].current});
        return parts;
    };
    return face;
}

// The functions hold a plain pointer to the box. That works because the box owns the holder they
// are stored in, so they do not outlive it. With nothing chosen, the placeholder is read as the
// value.
void exposeChoiceBox(QComboBox* box) {
    setAccessibleFace(box, choiceBoxFace([box] { box->showPopup(); }, [box] { return box->currentIndex() < 0 ? box->placeholderText() : box->currentText(); },
                                         [box] {
                                             std::vector<AccessibleChoice> all;
                                             for (int i = 0; i < box->count(); ++i)
                                                 all.push_back({box->itemText(i), i == box->currentIndex()});
                                             return all;
                                         },
                                         [box](int i) {
                                             // The list may have changed since the entry was
                                             // offered, so the index is checked again. Picking the
                                             // current entry does nothing.
                                             if (i < 0 || i >= box->count() || i == box->currentIndex()) return;
                                             box->setCurrentIndex(i);
                                             // setCurrentIndex does not send activated, so it is
                                             // sent here for listeners that wait for a user's
                                             // choice.
                                             emit box->activated(i);
                                         }));
    // Records the choice at the start. Without it the first real change would only set the
    // starting point and go unannounced.
    announceChange(box);
    QObject::connect(box, &QComboBox::currentIndexChanged, box, [box] { announceChange(box); });
}

// Gives the parts as they are now, or an empty list for a null widget or one without a face.
std::vector<AccessiblePart> accessibleParts(const QWidget* widget) { return partsOf(holderOf(widget)); }

}  // namespace corvane::kit
