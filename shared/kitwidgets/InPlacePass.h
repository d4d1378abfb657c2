#pragma once
// The parts of one in-place showing (InPlace.h), shared by the files that
// carry it out: matching by key, taking properties, layouts, focus and
// scroll, lists and tables, and the handlers a kept widget takes. Only those
// files include it.

#include "shared/kitwidgets/InPlace.h"

#include <QHash>
#include <QIcon>
#include <QPixmap>
#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <utility>
#include <vector>

class QAbstractItemView;
class QMenu;
class QScrollArea;
class QStandardItemModel;

namespace corvane::in_place::detail {

inline constexpr const char* keyProperty = "_corvane_in_place_key";
inline constexpr const char* ownStateProperty = "_corvane_in_place_own_state";
inline constexpr const char* lastingProperty = "_corvane_in_place_lasting";

// ---- matching by key (InPlaceKeys.cpp) ----

// A draft's stand-in for a widget that outlives drafts.
class LastingStandIn : public QWidget {
public:
    explicit LastingStandIn(QWidget* target) : target_(target) {
        setObjectName(target->objectName());
        setProperty(lastingProperty, true);
        if (const QVariant k = target->property(keyProperty); k.isValid()) setProperty(keyProperty, k);
    }
    QWidget* target() const { return target_; }

private:
    QPointer<QWidget> target_;
};

QWidget* lastingTarget(QWidget* w);
bool explicitlyHidden(const QWidget* w);
bool ownsState(const QObject* o);

// How a widget's own figures and children are followed.
enum class Kind {
    container,   // a plain box of children: QWidget, QFrame, QGroupBox
    scrollArea,  // its one content widget
    leaf,        // a Qt control: its properties, no child walk
    figures,     // one of ours that takes a draft's figures
    foreign,     // of a class not known here: kept only while it shows the same
};

Kind kindOf(const QWidget* w);
bool walksChildren(const QWidget* w);
// Among its siblings: the key set, else the object name, else the class.
QString baseKey(const QWidget* w);

void collectLayoutWidgets(QLayout* layout, std::vector<QWidget*>& out);
bool inLayout(QLayout* layout, const QWidget* w);
// Child widgets not placed by the layout (and not windows of their own: menus).
std::vector<QWidget*> freeChildren(QWidget* w);
// The children of a widget that the pass walks, in the order they are shown.
std::vector<QWidget*> shownChildren(QWidget* w);
// The children a place is found by: inside any of our widgets too (a focused
// button in a row that draws itself), not inside a Qt control.
std::vector<QWidget*> placeChildren(QWidget* w);
// Keys with their order among siblings of the same key.
std::vector<QString> orderedKeys(const std::vector<QWidget*>& widgets);
// The path of keys from `root` down to `target`; empty when not inside.
QStringList pathTo(QWidget* root, QWidget* target);
// The widget at `path` under `root`, or the deepest one found on the way.
QWidget* resolve(QWidget* root, const QStringList& path, bool* whole = nullptr);
QWidget* firstTabStop(QWidget* root);
// Takes `w` out of whatever layout places it (the draft's).
void detach(QWidget* w);

// ---- comparing what two pictures and menus show (InPlaceProperties.cpp) ----

bool samePixmap(const QPixmap& a, const QPixmap& b);
bool sameIcon(const QIcon& a, const QIcon& b, QSize size);
// The menu a widget of ours opens (a button's), shown or not.
QMenu* menuOf(QWidget* w);
bool anyMenuOpen(QWidget* w);

// ---- lists and tables (InPlaceLists.cpp) ----

// Row keys of a standard model: the row's texts and values, then its order among equal rows.
std::vector<QString> rowKeys(const QStandardItemModel* model);

// ---- handlers (InPlaceHandlers.cpp) ----

// The live widget takes the draft's handlers for each signal, and has none
// for a signal where the draft has none.
void carryHandlers(QObject* live, QObject* draft);
// A signal connected past `on` (not counting Qt's own wiring of its controls),
// which no showing can carry over.
bool hasUncarriedConnections(const QObject* o);

// ---- the place of the person in a part that is exchanged (InPlaceFocus.cpp) ----

struct Place {
    QStringList focus;
    QString focusText;  // a text field being typed in
    int cursor = -1;
    struct Scroll {
        QStringList path;
        int h = 0, v = 0;
    };
    std::vector<Scroll> scrolls;
    struct Selection {
        QStringList path;
        std::vector<QString> rows;
        QString current;
        int currentColumn = 0;
    };
    std::vector<Selection> selections;
    struct LabelSelection {
        QStringList path;
        QString text;
        int start = 0, length = 0;
    };
    std::vector<LabelSelection> labels;
    std::vector<QStringList> openPopups;  // choice boxes with their list open
};

Place capture(QWidget* root);
void restoreFocus(QWidget* root, const Place& place);
void restoreSelections(QWidget* root, const Place& place);
void restoreScrolls(QWidget* root, const Place& place);
// Widgets that take Tab, outside controls' insides.
bool tabStop(QWidget* w, QWidget* root);
// The focusable widget that comes before `root` in its window's Tab order.
QWidget* tabStopBefore(QWidget* root);

// The part being read in a scroll area: the innermost widget under the top
// edge of the view, put back where it was on screen once the content changed.
class ReadingAnchor {
public:
    static ReadingAnchor at(QScrollArea* area);
    void restore(QScrollArea* area) const;

private:
    QPointer<QWidget> widget_;
    int y_ = 0;
};

// ---- one pass over a live widget and its draft ----

enum class Mode {
    apply,    // make the live widget show what the draft shows
    compare,  // only find out whether anything differs
    shape,    // only find out whether the structure differs
};

class Pass {
public:
    explicit Pass(Mode mode) : mode_(mode) {}

    bool differs() const { return differs_; }
    Outcome outcome;

    // The live widget, kept, or the draft standing in its place (put there by `put`).
    QWidget* widget(QWidget* live, QWidget* draft, const std::function<void(QWidget*)>& put);
    // Everything queued until the whole pass is done: focus, scroll positions, the tab order.
    void finish(QWidget* root, QWidget* draftRoot, QWidget* before);
    void retire(QWidget* w);
    void noteDraftOrder(QWidget* draftRoot);

private:
    template <class T, class Set>
    void sync(const T& now, const T& wanted, Set set) {
        if (now == wanted) return;
        differs_ = true;
        if (mode_ != Mode::apply) return;
        set(wanted);
        changedThis_ = true;
    }
    bool dry() const { return mode_ != Mode::apply; }
    bool figuresOnly() const { return mode_ == Mode::shape; }

    void exchange(QWidget* live, QWidget* draft, const std::function<void(QWidget*)>& put);
    void showMovedIn(QWidget* w);
    void adoptHelpers(QWidget* movedIn);
    bool children(QWidget* live, QWidget* draft);
    bool layout(QLayout* live, QLayout* draft);
    bool restructure(QLayout* live, QLayout* draft);
    bool freeChildrenFollow(QWidget* live, QWidget* draft);
    void layoutProperties(QLayout* live, QLayout* draft);
    bool sameForeign(QWidget* live, QWidget* draft);
    void carryAlong(QWidget* live, QWidget* draft);

    void generic(QWidget* l, QWidget* d);
    bool leaf(QWidget* l, QWidget* d);
    bool menu(QWidget* owner, QMenu* l, QMenu* d);
    bool itemView(QAbstractItemView* l, QAbstractItemView* d);

    Mode mode_;
    bool differs_ = false;
    bool changedThis_ = false;
    bool structural_ = false;
    std::vector<std::pair<QPointer<QWidget>, Place>> places_;
    QHash<QWidget*, QWidget*> kept_;  // draft widget -> the live one it was laid over
    QPointer<QWidget> draftRoot_;
    std::vector<QPointer<QWidget>> draftOrder_;
};

}  // namespace corvane::in_place::detail
