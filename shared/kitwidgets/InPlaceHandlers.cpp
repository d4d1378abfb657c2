#include "shared/kitwidgets/InPlacePass.h"

// The handlers a builder attaches with `on`: kept with their sender, carried
// from a draft to the live widget that takes its place, and the connections
// made any other way, which cannot be carried and so make the draft stand in.

#include <QAbstractButton>
#include <QAction>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMetaMethod>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QToolButton>
#include <QTreeWidget>

#include <map>

namespace corvane::in_place {

namespace {

constexpr const char* handlersProperty = "_corvane_in_place_handlers";
constexpr const char* ownWiringProperty = "_corvane_in_place_own_wiring";

using HandlerTable = std::map<int, std::shared_ptr<detail::SignalHandlers>>;

std::shared_ptr<HandlerTable> tableOf(const QObject* sender) {
    return sender->property(handlersProperty).value<std::shared_ptr<HandlerTable>>();
}

}  // namespace

namespace detail {

std::shared_ptr<SignalHandlers> handlersOf(const QObject* sender, int signalIndex) {
    const auto table = tableOf(sender);
    if (!table) return nullptr;
    const auto found = table->find(signalIndex);
    return found == table->end() ? nullptr : found->second;
}

void keepHandlers(QObject* sender, int signalIndex, std::shared_ptr<SignalHandlers> handlers) {
    auto table = tableOf(sender);
    if (!table) {
        table = std::make_shared<HandlerTable>();
        sender->setProperty(handlersProperty, QVariant::fromValue(table));
    }
    (*table)[signalIndex] = std::move(handlers);
}

void carryHandlers(QObject* live, QObject* draft) {
    const auto mine = tableOf(live);
    const auto theirs = tableOf(draft);
    if (mine)
        for (auto& [index, set] : *mine)
            if (!theirs || !theirs->count(index)) set->handlers.clear();  // the drawing has none there now
    if (!theirs) return;
    for (const auto& [index, set] : *theirs) {
        auto target = handlersOf(live, index);
        if (!target) target = set->attach(live);
        target->handlers = set->handlers;
    }
}

namespace {

// Lets the pass ask Qt how many receivers a signal has.
struct SignalPeek : QObject {
    using QObject::isSignalConnected;
    using QObject::receivers;
};

bool connected(const QObject* o, const QMetaMethod& signal) {
    bool (QObject::*isConnected)(const QMetaMethod&) const = &SignalPeek::isSignalConnected;
    return (o->*isConnected)(signal);
}

int receiverCount(const QObject* o, const QMetaMethod& signal) {
    int (QObject::*count)(const char*) const = &SignalPeek::receivers;
    const QByteArray code = QByteArray::number(QSIGNAL_CODE) + signal.methodSignature();
    return (o->*count)(code.constData());
}

bool named(const QMetaMethod& m, const char* name) { return m.name() == name; }

// The connections Qt itself makes to these signals of its own controls.
int qtOwn(const QObject* o, const QMetaMethod& m) {
    int own = 0;
    if (auto* action = qobject_cast<const QAction*>(o)) {
        int widgets = 0, menus = 0;
        for (QObject* w : action->associatedObjects()) {
            if (!qobject_cast<QWidget*>(w)) continue;
            ++widgets;
            if (qobject_cast<QMenu*>(w)) ++menus;
        }
        const bool grouped = action->actionGroup() != nullptr;
        if (named(m, "triggered")) own = widgets + grouped;
        if (named(m, "hovered")) own = menus + grouped;
        if (named(m, "changed")) own = grouped + (action->menu() != nullptr);
        return own;
    }
    if (qobject_cast<const QListWidget*>(o) || qobject_cast<const QTableWidget*>(o) ||
        qobject_cast<const QTreeWidget*>(o)) {
        // The view's own signals of an index, which the item signals come from.
        for (const char* n : {"pressed", "clicked", "doubleClicked", "activated", "entered", "expanded", "collapsed"})
            if (named(m, n)) return 1;
        return 0;
    }
    if (auto* edit = qobject_cast<const QLineEdit*>(o))
        return named(m, "textChanged") && (edit->isClearButtonEnabled() || !edit->actions().isEmpty()) ? 1 : 0;
    if (auto* button = qobject_cast<const QAbstractButton*>(o)) {
        // A tool button always watches its own presses; a push button does with a menu.
        if (qobject_cast<const QToolButton*>(o) && (named(m, "pressed") || named(m, "released"))) ++own;
        if (auto* push = qobject_cast<const QPushButton*>(o); push && push->menu() && named(m, "pressed")) ++own;
        if (qobject_cast<QDialogButtonBox*>(button->parentWidget()) && named(m, "clicked")) ++own;
        return own;
    }
    if (auto* bar = qobject_cast<const QTabBar*>(o); bar && qobject_cast<QTabWidget*>(bar->parentWidget()))
        for (const char* n : {"currentChanged", "tabMoved", "tabBarClicked", "tabBarDoubleClicked"})
            if (named(m, n)) return 1;
    return 0;
}

// A part Qt makes inside its own controls (a scroll bar and its container, a
// tab bar's arrows): Qt names them "qt_..." or puts them inside one so named.
// Only a scroll area's viewport holds content of ours.
bool partOfQtControl(const QObject* o) {
    if (o->objectName().startsWith(QLatin1String("qt_"))) return true;
    const QObject* parent = o->parent();
    return parent && parent->objectName().startsWith(QLatin1String("qt_")) &&
           parent->objectName() != QLatin1String("qt_scrollarea_viewport");
}

}  // namespace

bool hasUncarriedConnections(const QObject* o) {
    if (o->property(ownWiringProperty).toBool() || partOfQtControl(o)) return false;
    const QMetaObject* meta = o->metaObject();
    for (int i = QObject::staticMetaObject.methodCount(); i < meta->methodCount(); ++i) {
        const QMetaMethod m = meta->method(i);
        if (m.methodType() != QMetaMethod::Signal || (m.attributes() & QMetaMethod::Cloned)) continue;
        if (!connected(o, m)) continue;
        const int carried = handlersOf(o, m.methodIndex()) ? 1 : 0;
        if (receiverCount(o, m) > carried + qtOwn(o, m)) return true;
    }
    return false;
}

}  // namespace detail

void setOwnWiring(QObject* widget) { widget->setProperty(ownWiringProperty, true); }

}  // namespace corvane::in_place
