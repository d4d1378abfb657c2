#pragma once
// The state-pair check of a surface that draws itself anew as its data
// changes: the surface drawn in state A and then B, beside one made in B,
// shows the same widgets, the same texts (painted ones too) and the same
// geometry within a pixel, at the same size; and every enabled control of
// the fresh one, clicked with a real mouse event (a button's menu entries
// triggered), does what the same control of the one that went from A to B
// does. What a control does is what the surface's services were asked for
// (which sheet, which provider, which mode), what of the world it changed
// and the dialogs, menus and windows it opened.
//
// A kept control that still runs the handlers of the drawing it was made in
// shows only where those do something else in B. So a pair names the kinds
// of kept control it catches that way (`catches`), and the check proves it:
// on a third surface drawn from A to B, the kept controls of that kind get
// their handlers of A back before each click, as if the drawing had not
// handed them over, and at least one click must then do something else than
// on the one made in B. Header only, for the tests.

#include <QAbstractButton>
#include <QAbstractEventDispatcher>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMetaMethod>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSet>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "shared/kitwidgets/InPlace.h"
#include "testing/painted_texts.h"

namespace corvane::testing {

struct DrawnSurface {
    // A new surface over the world as it is now; the check shows it.
    std::function<std::unique_ptr<QWidget>()> make;
    // What its controls asked for since the last call ("detail claude-subscription"), forgotten then.
    std::function<std::string()> takeEffects;
    // What of the world its controls can change (the layout's order), as text.
    std::function<std::string()> world;
    // Puts back what a control may have changed of the world (a section
    // moved), before a state is applied.
    std::function<void()> reset;
    // Puts back what a control may have changed of the surface itself (edit mode).
    std::function<void(QWidget*)> back;
    // The size it is drawn at; none: the size it gives itself (a sheet, the popup).
    QSize size;
    // A surface that draws its own rows (the desktop widget): clicked at
    // points over its whole face too.
    bool points = false;
    // Waits for what the surface loads on its own after a change (a history read off the GUI thread).
    std::function<void(QWidget*)> ready;
    // A world made anew for each of the two surfaces, where no `reset` can
    // put back all its controls change (the settings): clicks are then not
    // undone, and both surfaces take the same clicks in the same order from
    // the same state.
    std::function<void()> renew;
};

// A state of the world, and what of it lies on the surface itself (a chip
// chosen in the popup); `onto` runs on each surface after the world is set.
struct SurfaceState {
    std::function<void()> world;
    std::function<void(QWidget*)> onto;
};

struct StatePair {
    std::string name;
    SurfaceState a, b;
    // Kinds of kept control (class names, "QToolButton", "corvane::TodayRow")
    // whose handlers of the drawing in A do something else in B: kept with
    // those, one of them fails the pair.
    std::vector<std::string> catches = {};
};

namespace detail {

inline void settleSurface() {
    // Each level of nested layouts takes a pass of its own (a layout's
    // request posts its parent's); a pass that finds nothing to do ends it.
    QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance();
    for (int i = 0; i < 20; ++i) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        if (!dispatcher->processEvents(QEventLoop::AllEvents) && i > 0) return;
    }
}

// A control a person can click: a button, a widget that shows the pointing
// hand, or a widget of ours that takes the focus from a click (a row).
inline bool clickable(QWidget* w) {
    if (qobject_cast<QAbstractButton*>(w)) return true;
    if (w->testAttribute(Qt::WA_SetCursor) && w->cursor().shape() == Qt::PointingHandCursor) return true;
    return dynamic_cast<in_place::Figures*>(w) && (w->focusPolicy() & Qt::ClickFocus);
}

// Siblings by where they are shown, so that a kept widget moved to its new
// place and one made there have the same name.
inline std::vector<QWidget*> shownChildren(QWidget* w, QWidget* root) {
    std::vector<QWidget*> out;
    for (QObject* o : w->children())
        if (auto* c = qobject_cast<QWidget*>(o); c && !c->isWindow() && c->isVisibleTo(root)) out.push_back(c);
    std::stable_sort(out.begin(), out.end(), [](QWidget* a, QWidget* b) {
        return a->y() != b->y() ? a->y() < b->y() : a->x() < b->x();
    });
    return out;
}

inline QString segment(QWidget* w) {
    return QString::fromLatin1(w->metaObject()->className()) + QLatin1Char(':') + w->objectName();
}

struct Seen {
    QWidget* widget = nullptr;
    QString what;
    QRect at;
};

inline QString whatItShows(QWidget* w) {
    QStringList parts;
    if (auto* l = qobject_cast<QLabel*>(w)) parts << (l->pixmap().isNull() ? l->text() : QStringLiteral("<picture>"));
    if (auto* b = qobject_cast<QAbstractButton*>(w)) {
        parts << b->text();
        if (b->isCheckable()) parts << (b->isChecked() ? QStringLiteral("[on]") : QStringLiteral("[off]"));
    }
    if (auto* e = qobject_cast<QLineEdit*>(w)) parts << e->text() << e->placeholderText();
    if (auto* c = qobject_cast<QComboBox*>(w)) parts << c->currentText() << QString::number(c->count());
    if (auto* s = qobject_cast<QAbstractSpinBox*>(w)) parts << s->text();
    if (auto* s = qobject_cast<QAbstractSlider*>(w)) parts << QString::number(s->value());
    if (auto* p = qobject_cast<QProgressBar*>(w)) parts << QString::number(p->value());
    if (!w->accessibleName().isEmpty()) parts << QStringLiteral("name=") + w->accessibleName();
    if (!w->toolTip().isEmpty()) parts << QStringLiteral("tip=") + w->toolTip();
    if (!w->isEnabled()) parts << QStringLiteral("[disabled]");
    return parts.join(QLatin1Char('|'));
}

inline void collect(QWidget* w, QWidget* root, const QString& path, std::map<QString, Seen>& out) {
    out[path] = {w, whatItShows(w), QRect(w->mapTo(root, QPoint(0, 0)), w->size())};
    std::map<QString, int> seen;
    for (QWidget* c : shownChildren(w, root)) {
        const QString s = segment(c);
        collect(c, root, path + QLatin1Char('/') + s + QLatin1Char('#') + QString::number(seen[s]++), out);
    }
}

inline std::map<QString, Seen> describe(QWidget* root) {
    std::map<QString, Seen> out;
    collect(root, root, segment(root), out);
    return out;
}

inline QStringList paintedSorted(QWidget* root) {
    QStringList texts = paintedTexts(root);
    texts.sort();
    return texts;
}

// A point of `w` where a click reaches it and not a control inside it.
inline std::optional<QPoint> clickPoint(QWidget* w) {
    QWidget* window = w->window();
    const int steps = 6;
    std::vector<QPoint> tries{w->rect().center()};
    for (int i = 0; i <= steps; ++i)
        for (int j = 0; j <= steps; ++j)
            tries.emplace_back(2 + (w->width() - 5) * i / steps, 2 + (w->height() - 5) * j / steps);
    for (const QPoint& p : tries) {
        QWidget* hit = window->childAt(w->mapTo(window, p));
        if (!hit) continue;
        if (hit == w) return p;
        if (!w->isAncestorOf(hit)) continue;
        bool inner = false;
        for (QWidget* up = hit; up && up != w; up = up->parentWidget()) inner = inner || clickable(up);
        if (!inner) return p;
    }
    return std::nullopt;
}

// As a person scrolls to a control before clicking it; whether anything scrolled.
inline bool scrollIntoView(QWidget* w) {
    bool scrolled = false;
    for (QWidget* up = w->parentWidget(); up; up = up->parentWidget())
        if (auto* area = qobject_cast<QScrollArea*>(up)) {
            const QPoint was(area->horizontalScrollBar()->value(), area->verticalScrollBar()->value());
            area->ensureWidgetVisible(w, 0, 0);
            scrolled = scrolled || was != QPoint(area->horizontalScrollBar()->value(), area->verticalScrollBar()->value());
        }
    settleSurface();
    return scrolled;
}

// Dialogs and menus a click opens are written down and closed, so that the
// click returns; windows it shows are too.
class Opened : public QObject {
public:
    Opened() {
        for (QWidget* top : QApplication::topLevelWidgets())
            if (top->isVisible()) before_.insert(top);
        timer_.setInterval(5);
        QObject::connect(&timer_, &QTimer::timeout, this, [this] { closeWhatOpened(); });
        timer_.start();
    }
    // What opened, once the event loop has had its turn.
    std::string take() {
        settleSurface();
        closeWhatOpened();
        for (QWidget* top : QApplication::topLevelWidgets())
            if (top->isVisible() && !before_.contains(top)) note(top);
        timer_.stop();
        return what_;
    }

private:
    void note(QWidget* w) {
        what_ += std::string(" [") + w->metaObject()->className() + " " + w->objectName().toStdString() + " " +
                 w->windowTitle().toStdString();
        if (auto* menu = qobject_cast<QMenu*>(w))
            for (QAction* a : menu->actions()) what_ += " " + a->text().toStdString();
        what_ += "]";
        w->close();
    }
    void closeWhatOpened() {
        if (QWidget* popup = QApplication::activePopupWidget()) note(popup);
        if (QWidget* modal = QApplication::activeModalWidget(); modal && !before_.contains(modal)) {
            if (auto* dialog = qobject_cast<QDialog*>(modal)) {
                note(modal);
                dialog->reject();
            } else {
                note(modal);
            }
        }
    }
    QSet<QWidget*> before_;
    QTimer timer_;
    std::string what_;
};

inline void apply(const DrawnSurface& s, const SurfaceState& state, std::initializer_list<QWidget*> surfaces) {
    if (s.reset) s.reset();
    if (state.world) state.world();
    for (QWidget* w : surfaces) {
        if (!w) continue;
        if (s.back) s.back(w);
        if (state.onto) state.onto(w);
    }
    settleSurface();
    for (QWidget* w : surfaces)
        if (w && s.ready) s.ready(w);
}

// Whether a click changed anything a surface shows.
inline bool sameShown(const std::map<QString, Seen>& a, const std::map<QString, Seen>& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const auto& x, const auto& y) {
        return x.first == y.first && x.second.what == y.second.what && x.second.at == y.second.at;
    });
}

inline void show(const DrawnSurface& s, QWidget* w) {
    if (s.size.isValid()) w->resize(s.size);
    w->show();
    settleSurface();
    if (s.ready) s.ready(w);
}

inline QMenu* menuOf(QWidget* w) {
    if (auto* b = qobject_cast<QPushButton*>(w)) return b->menu();
    if (auto* b = qobject_cast<QToolButton*>(w)) return b->menu();
    return nullptr;
}

// The handlers each object of `root` runs for its signals (its widgets, their
// menus and menu entries), as the builders attached them (in_place::on).
// An object is held by a guard as well: one made later at the same address is
// not the one it was.
struct ObjectHandlers {
    QPointer<QObject> object;
    std::map<int, std::vector<std::shared_ptr<void>>> bySignal;
};
using Handlers = std::map<const QObject*, ObjectHandlers>;
inline Handlers handlersIn(QWidget* root) {
    Handlers out;
    QList<QObject*> objects = root->findChildren<QObject*>();
    objects.prepend(root);
    for (QObject* o : objects) {
        const QMetaObject* meta = o->metaObject();
        for (int i = QObject::staticMetaObject.methodCount(); i < meta->methodCount(); ++i) {
            if (meta->method(i).methodType() != QMetaMethod::Signal) continue;
            if (const auto set = in_place::detail::handlersOf(o, i); set && !set->handlers.empty()) {
                out[o].object = o;
                out[o].bySignal[i] = set->handlers;
            }
        }
    }
    return out;
}
// The same object as in `before`, not one at its address since.
inline bool heldIn(const Handlers& before, const QObject* o) {
    const auto was = before.find(o);
    return was != before.end() && was->second.object == o;
}

// Gives the objects of `kind` still in `root` the handlers they ran in
// `before`, where they run others now: as if the drawing since had kept
// its own from them.
inline void putBackHandlers(const Handlers& before, const std::string& kind, QWidget* root) {
    QList<QObject*> objects = root->findChildren<QObject*>();
    objects.prepend(root);
    for (QObject* o : objects) {
        if (!heldIn(before, o) || !o->inherits(kind.c_str())) continue;
        for (const auto& [index, handlers] : before.at(o).bySignal)
            if (const auto set = in_place::detail::handlersOf(o, index); set && set->handlers != handlers)
                set->handlers = handlers;
    }
}

}  // namespace detail

namespace detail {

// What a surface shows and what each of its controls does, in one state.
struct Reading {
    std::map<QString, Seen> shown;
    QStringList painted;
    QSize window;
    // By the control's path (and " > entry" for a menu's entries), in the order clicked.
    std::vector<std::pair<QString, std::string>> effects;
};

// How a reading clicks: `before` runs before each click, and no click comes
// after one that `enough` says was enough.
struct Clicks {
    std::function<void()> before;
    std::function<bool(const QString& control, const std::string& what)> enough;
};

// Reads a surface in state `b` and clicks each of its enabled controls, a
// click at a time, putting the state back after one that changed it.
inline Reading read(const DrawnSurface& surface, QWidget* w, const SurfaceState& b, const Clicks& how = {}) {
    Reading r;
    r.shown = describe(w);
    r.painted = paintedSorted(w);
    r.window = w->window()->size();
    // What the surface shows while no click has changed it since it was
    // last read (a click that changed nothing leaves it as it was): read once.
    std::optional<std::map<QString, Seen>> unchanged = r.shown;
    auto effect = [&](const QString& path, const std::function<void(QWidget*)>& act) {
        std::map<QString, Seen> now = unchanged ? std::move(*unchanged) : describe(w);
        unchanged.reset();
        if (!now.count(path)) return std::string("(gone)");
        if (scrollIntoView(now.find(path)->second.widget)) now = describe(w);
        const auto found = now.find(path);
        const std::string worldBefore = surface.world ? surface.world() : std::string();
        if (how.before) how.before();
        Opened opened;
        act(found->second.widget);
        std::string what = opened.take();
        if (surface.ready) surface.ready(w);
        if (surface.takeEffects) what = surface.takeEffects() + what;
        const std::string worldAfter = surface.world ? surface.world() : std::string();
        if (worldAfter != worldBefore) what += " world: " + worldAfter;
        // A surface the click closed (a sheet's Done) is shown again for the next one.
        const bool closed = !w->isVisible();
        if (closed) {
            what += " (closed)";
            show(surface, w);
        }
        // What the surface itself shows after it (edit mode, a part opened) is part of what it did.
        auto after = describe(w);
        const bool shownChanged = closed || !sameShown(after, now);
        if (shownChanged && !closed) what += " (the surface shows another drawing)";
        // Put back what the click changed, and only then: drawing again costs.
        if (!surface.renew && (worldAfter != worldBefore || shownChanged)) {
            apply(surface, b, {w});
            if (surface.takeEffects) surface.takeEffects();  // what putting it back asked for
        } else {
            unchanged = std::move(after);
        }
        return what;
    };
    const auto done = [&] { return how.enough && how.enough(r.effects.back().first, r.effects.back().second); };
    if (surface.points) {
        QWidget* face = w;
        const QString root = r.shown.begin()->first;
        for (int y = 8; y < face->height(); y += 24)
            for (int x = 8; x < face->width(); x += 48) {
                r.effects.emplace_back(root + QString::asprintf(" at %d,%d", x, y), effect(root, [x, y](QWidget* target) {
                    QTest::mouseClick(target, Qt::LeftButton, {}, QPoint(x, y));
                }));
                if (done()) return r;
            }
    }
    // The controls as first shown, with their menus' entries: a click may draw
    // the surface again, so each is found again by its path when its turn comes.
    struct Control {
        QString path;
        std::vector<std::pair<int, QString>> entries;
    };
    std::vector<Control> controls;
    for (const auto& [path, seen] : r.shown) {
        if (!clickable(seen.widget) || !seen.widget->isEnabled()) continue;
        Control c{path, {}};
        if (QMenu* menu = menuOf(seen.widget))
            for (int i = 0; i < int(menu->actions().size()); ++i)
                if (QAction* entry = menu->actions()[i]; !entry->isSeparator() && entry->isEnabled())
                    c.entries.emplace_back(i, entry->text());
        controls.push_back(std::move(c));
    }
    for (const Control& c : controls) {
        r.effects.emplace_back(c.path, effect(c.path, [](QWidget* target) {
            if (const auto p = clickPoint(target)) QTest::mouseClick(target, Qt::LeftButton, {}, *p);
        }));
        if (done()) return r;
        for (const auto& [i, text] : c.entries) {
            r.effects.emplace_back(c.path + QStringLiteral(" > ") + text, effect(c.path, [i = i](QWidget* target) {
                QMenu* m = menuOf(target);
                if (m && i < int(m->actions().size())) m->actions()[i]->trigger();
            }));
            if (done()) return r;
        }
    }
    return r;
}

// A surface made in A and drawn again in B; `inA` sees it in A.
inline std::unique_ptr<QWidget> drawnFromAToB(const DrawnSurface& surface, const StatePair& pair,
                                              const std::function<void(QWidget*)>& inA = {}) {
    if (surface.renew) surface.renew();
    apply(surface, pair.a, {});
    std::unique_ptr<QWidget> kept = surface.make();
    if (pair.a.onto) pair.a.onto(kept.get());
    show(surface, kept.get());
    if (surface.takeEffects) surface.takeEffects();
    if (inA) inA(kept.get());
    apply(surface, pair.b, {kept.get()});
    if (surface.takeEffects) surface.takeEffects();
    return kept;
}

// Whether the pair catches a kept control of `kind` left with the handlers
// of the drawing in A: drawn from A to B with those put back on every such
// control before each click, one of them does something else than on the
// surface made in B (`made`).
inline bool catchesOldHandlers(const DrawnSurface& surface, const StatePair& pair, const std::string& kind,
                               const Reading& made) {
    Handlers inA;
    std::unique_ptr<QWidget> kept = drawnFromAToB(surface, pair, [&](QWidget* w) { inA = handlersIn(w); });
    const std::map<QString, std::string> expected(made.effects.begin(), made.effects.end());
    bool caught = false;
    read(surface, kept.get(), pair.b,
         {.before = [&] { putBackHandlers(inA, kind, kept.get()); },
          .enough =
              [&](const QString& control, const std::string& what) {
                  const auto it = expected.find(control);
                  caught = it != expected.end() && it->second != what;
                  return caught;
              }});
    return caught;
}

}  // namespace detail

// The check for one pair; a failure names the pair and the widget. The one
// made in B is read first and gone before the other is drawn, so a click
// that draws again draws one surface.
inline void checkStatePair(const DrawnSurface& surface, const StatePair& pair) {
    using namespace detail;
    SCOPED_TRACE("state pair: " + pair.name);
    Reading made;
    {
        if (surface.renew) surface.renew();
        apply(surface, pair.b, {});
        std::unique_ptr<QWidget> fresh = surface.make();
        if (pair.b.onto) pair.b.onto(fresh.get());
        show(surface, fresh.get());
        if (surface.takeEffects) surface.takeEffects();
        made = read(surface, fresh.get(), pair.b);
    }
    // The pair can tell a kept control of each kind it names that kept its handlers of A.
    for (const std::string& kind : pair.catches)
        EXPECT_TRUE(catchesOldHandlers(surface, pair, kind, made))
            << "no kept " << kind << " given back its handlers of the drawing in A does anything else when clicked"
            << " than on the one made in B: the pair cannot tell whether they were handed over (or the one made"
            << " in B, drawn again for its own state, kept its first drawing's as well)";
    // Every kept control does what the same control of the one made in B does.
    std::unique_ptr<QWidget> kept = drawnFromAToB(surface, pair);
    const Reading inPlace = read(surface, kept.get(), pair.b);

    // The one drawn in place also sizes itself as the fresh one did.
    if (!surface.size.isValid()) {
        const QSize a = inPlace.window, b = made.window;
        EXPECT_LE(std::abs(a.width() - b.width()), 1) << "width " << a.width() << " instead of " << b.width();
        EXPECT_LE(std::abs(a.height() - b.height()), 1) << "height " << a.height() << " instead of " << b.height();
    }
    // A part elsewhere moves all that follows it: the innermost parts are named.
    std::vector<QString> misplaced;
    for (const auto& [path, seen] : made.shown) {
        const auto it = inPlace.shown.find(path);
        if (it == inPlace.shown.end()) {
            ADD_FAILURE() << "not shown after the change: " << path.toStdString() << " " << seen.what.toStdString();
            continue;
        }
        EXPECT_EQ(it->second.what.toStdString(), seen.what.toStdString()) << path.toStdString();
        const QRect a = it->second.at, b = seen.at;
        if (std::abs(a.x() - b.x()) > 1 || std::abs(a.y() - b.y()) > 1 || std::abs(a.width() - b.width()) > 1 ||
            std::abs(a.height() - b.height()) > 1)
            misplaced.push_back(path);
    }
    int named = 0;
    for (const QString& path : misplaced) {
        const bool inner = std::none_of(misplaced.begin(), misplaced.end(), [&](const QString& other) {
            return other.size() > path.size() && other.startsWith(path + QLatin1Char('/')) &&
                   inPlace.shown.at(other).at.size() != made.shown.at(other).at.size();
        });
        if (!inner || named++ >= 6) continue;
        const QRect a = inPlace.shown.at(path).at, b = made.shown.at(path).at;
        ADD_FAILURE() << path.toStdString() << ": at " << a.x() << "," << a.y() << " " << a.width() << "x"
                      << a.height() << " instead of " << b.x() << "," << b.y() << " " << b.width() << "x" << b.height()
                      << " (" << misplaced.size() << " parts out of place)";
    }
    for (const auto& [path, seen] : inPlace.shown)
        if (!made.shown.count(path))
            ADD_FAILURE() << "still shown after the change: " << path.toStdString() << " " << seen.what.toStdString();
    EXPECT_EQ(inPlace.painted, made.painted);
    std::map<QString, std::string> done(inPlace.effects.begin(), inPlace.effects.end());
    for (const auto& [control, what] : made.effects) {
        const auto it = done.find(control);
        EXPECT_EQ(it == done.end() ? std::string("(not clicked)") : it->second, what) << "clicked: " << control.toStdString();
    }
}

inline void checkStatePairs(const DrawnSurface& surface, const std::vector<StatePair>& pairs) {
    for (const auto& pair : pairs) checkStatePair(surface, pair);
}

}  // namespace corvane::testing
