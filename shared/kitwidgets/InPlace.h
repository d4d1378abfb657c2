#pragma once
// How every screen shows new figures without losing the person's place.
//
// A screen builds its content afresh as before, into a draft that is never
// shown, and hands it to `in_place::show`. The draft is laid over the widgets
// already on screen: a widget whose key and class are the same in both is kept
// and takes the draft's texts, values and states (only those that differ, so
// an unchanged figure repaints nothing), and with it the focus, a scroll
// position, a selection, the hover and an open menu stay where they are. A
// card added or removed, rows in a new order or a grid with another column
// count move and add only the widgets concerned. Where a part really changed
// its kind (a label that became a pill), that part is exchanged, and the focus,
// scroll positions and table selections inside it go to the widgets of the
// same keys in its place. A widget that goes is hidden and taken out at once
// and deleted after the event being handled, never inside its own handler.
//
// Among its siblings a widget is known by its key (`setKey`), else its object
// name, else its class; siblings of one key by their order.
//
// A builder gives a drawn widget something to do through `on`, never through
// a connection of its own: a kept widget takes its draft's handlers as it
// takes its texts, so a button, menu entry or card on screen always does what
// the drawing now on screen says it does. A draft widget with a signal
// connected any other way is exchanged rather than kept, since such a
// connection cannot be carried over.

#include <QMap>
#include <QMetaMethod>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>

#include <cstddef>
#include <functional>
#include <memory>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

class QBoxLayout;
class QLayout;
class QListWidget;
class QScrollArea;
class QWidget;

namespace corvane::in_place {

// The key a widget is found again by among its siblings (a provider slug, a
// window id, a card id), where its object name is shared or absent.
void setKey(QWidget* widget, const QString& key);
QString key(const QWidget* widget);

// A state the person sets on this widget at run time (a disclosure opened, a
// part shown by the widget's own resize rule, a fade running over it): its
// checked state, arrow, value, visibility and graphics effect stay as they
// are on screen instead of following the draft.
void setOwnState(QWidget* widget);
// A layout whose direction the widget sets at run time (a row that becomes a column).
void setOwnState(QLayout* layout);

// Our own widgets that draw from state of their own (not only from Qt
// properties and child widgets) implement this, so a kept one takes the
// draft's state; a widget of our own without it is exchanged whenever its
// draft differs from it in anything it shows.
class Figures {
public:
    enum class Children {
        follow,     // its child widgets follow the draft's like any container's
        sameShape,  // it holds on to its children: any change of their shape exchanges it
        own,        // it draws its children itself from the state it took
    };
    virtual ~Figures() = default;
    // Takes what `draft` (of the same class) shows; false: it cannot, and the
    // draft takes its place.
    virtual bool takeFigures(QWidget& draft) = 0;
    virtual Children childPolicy() const { return Children::follow; }
    // Once its children have followed the draft's (a layout that depends on their sizes).
    virtual void childrenFollowed() {}
    // False for a Qt control of ours whose shown text or value it sets itself
    // (a label that elides to its width): its Qt properties are its own.
    virtual bool takesQtProperties() const { return true; }
};

// For a `takeFigures`: takes `theirs` when it differs; true when it did.
template <class T>
bool take(T& mine, const T& theirs) {
    if (mine == theirs) return false;
    mine = theirs;
    return true;
}

// What one showing changed: widgets whose figures were set, widgets put in
// (draft parts moved in or exchanged for live ones) and widgets taken out.
struct Outcome {
    int changed = 0;
    int added = 0;
    int removed = 0;
    bool any() const { return changed || added || removed; }
};

// Makes `live` show what `draft` shows and deletes the draft (or keeps the
// parts of it that were moved in). `live` is kept unless its kind changed;
// then `draft` stands in its place: in its parent's layout, or, for a widget
// outside any layout, returned for the caller to put in place.
QWidget* show(QWidget* live, QWidget* draft, Outcome* outcome = nullptr);

// The scroll area's content: set at the first call, laid over after. Where
// the content above the visible part grew or shrank, the part being read
// stays where it was on screen.
Outcome show(QScrollArea* area, QWidget* draft);

// A widget kept in `slot`, the item at `index` of `layout`: set at the first
// call, laid over after.
Outcome show(QPointer<QWidget>& slot, QBoxLayout* layout, int index, QWidget* draft);

// The items of a list, by key: an item of a key already shown is kept (its
// selection and the focus with it) and takes the new texts and values, its
// row widget laid over like any draft; new items come in and gone ones go,
// the first item in view staying where it is.
struct ListItem {
    QString key;
    QMap<int, QVariant> data;  // by role: the text, values for the handlers
    Qt::ItemFlags flags = Qt::ItemIsSelectable | Qt::ItemIsEnabled;
    QWidget* widget = nullptr;  // drawn over the item; taken
};
Outcome show(QListWidget* list, std::vector<ListItem> items);

// A widget that lives on between drafts (made once, not by the builder): the
// builder puts this stand-in where it goes and the lasting widget takes its
// place. None: nothing there.
QWidget* lasting(QWidget* widget);

namespace detail {

// The handlers one signal of one sender runs, in the order they were attached;
// each is a std::function of the signal's arguments.
struct SignalHandlers {
    std::vector<std::shared_ptr<void>> handlers;
    // Connects the same signal of another sender of the same class to handlers of its own.
    std::function<std::shared_ptr<SignalHandlers>(QObject* sender)> attach;
};

std::shared_ptr<SignalHandlers> handlersOf(const QObject* sender, int signalIndex);
void keepHandlers(QObject* sender, int signalIndex, std::shared_ptr<SignalHandlers> handlers);

// The longest leading part of `Args` that `F` can be called with.
template <class F, class Tuple, std::size_t N>
constexpr std::size_t leadingArity() {
    if constexpr ([]<std::size_t... I>(std::index_sequence<I...>) {
                      return std::is_invocable_v<F&, std::tuple_element_t<I, Tuple>...>;
                  }(std::make_index_sequence<N>{}))
        return N;
    else {
        static_assert(N > 0, "the handler cannot be called with the signal's arguments");
        if constexpr (N > 0) return leadingArity<F, Tuple, N - 1>();
        return 0;
    }
}

template <class... Args, class F>
std::function<void(Args...)> takingSignalArguments(F f) {
    using Tuple = std::tuple<Args...>;
    constexpr std::size_t n = leadingArity<F, Tuple, sizeof...(Args)>();
    return [f = std::move(f)](Args... args) mutable {
        auto all = std::forward_as_tuple(args...);
        [&]<std::size_t... I>(std::index_sequence<I...>) { f(std::get<I>(all)...); }(std::make_index_sequence<n>{});
    };
}

template <class Owner, class... Args>
std::shared_ptr<SignalHandlers> connectHandlers(Owner* sender, void (Owner::*signal)(Args...), int index) {
    auto handlers = std::make_shared<SignalHandlers>();
    handlers->attach = [signal, index](QObject* other) {
        return connectHandlers(static_cast<Owner*>(other), signal, index);
    };
    QObject::connect(sender, signal, sender, [weak = std::weak_ptr<SignalHandlers>(handlers)](Args... args) {
        const auto set = weak.lock();
        if (!set) return;
        // A copy: a handler may draw again and so hand this widget new ones.
        const auto running = set->handlers;
        for (const auto& h : running) (*static_cast<std::function<void(Args...)>*>(h.get()))(args...);
    });
    keepHandlers(sender, index, handlers);
    return handlers;
}

}  // namespace detail

// Runs `handler` whenever `sender` emits `signal`, for as long as the drawing
// that made it is the one on screen: when a later drawing keeps this widget,
// the later drawing's handlers for its signals take the place of these. The
// handler may take the signal's leading arguments or none. It holds values
// and the screen, never another widget of its drawing: those go once the
// drawing is laid over (a part that opens another is wired with setOwnWiring).
template <class Sender, class Owner, class... Args, class Handler>
void on(Sender* sender, void (Owner::*signal)(Args...), Handler handler) {
    static_assert(std::is_base_of_v<Owner, Sender>, "the signal is not one of the sender's");
    const int index = QMetaMethod::fromSignal(signal).methodIndex();
    auto set = detail::handlersOf(sender, index);
    if (!set) set = detail::connectHandlers(static_cast<Owner*>(sender), signal, index);
    set->handlers.push_back(
        std::make_shared<std::function<void(Args...)>>(detail::takingSignalArguments<Args...>(std::move(handler))));
}

// A widget whose connections are its own business: made when it is made, by
// a widget of ours for its parts (a settings row's switch) or by a builder to
// join it to parts drawn with it (a disclosure and what it opens), they say
// nothing of the figures, so a kept widget keeps its own.
void setOwnWiring(QObject* widget);

// Runs `draw` once after the event being handled, however often it is asked
// for in the meantime, so a handler never sees its own widget taken away.
class QueuedDraw {
public:
    QueuedDraw(QObject* context, std::function<void()> draw);
    void request();
    bool pending() const { return *pending_; }

private:
    QPointer<QObject> context_;
    std::function<void()> draw_;
    std::shared_ptr<bool> pending_ = std::make_shared<bool>(false);
};

}  // namespace corvane::in_place
