#pragma once
// What assistive technology is told about a widget that draws its own
// figures or takes clicks itself (a clickable card or row, a picker button,
// a stepper, a chart, the desktop widget): Qt's accessibility interface
// reports it with the role of what it is, a Press action that does what a
// click does, its value, and the parts it draws as children a screen reader
// reads one by one. The widget keeps its own class, layout and keys.

#include <QAccessible>
#include <QRect>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

class QComboBox;
class QWidget;

namespace corvane::kit {

// One part a widget draws: a row of the desktop widget, a point of a chart.
struct AccessiblePart {
    QString name;
    QAccessible::Role role = QAccessible::StaticText;
    QRect rect;                   // in the widget's coordinates; empty: the whole widget
    std::function<void()> press;  // empty: nothing to press
    // A choice listed but not on screen (a closed choice box's options); the current one is selected.
    bool offscreen = false;
    bool selected = false;
    // A part the owner lets the keyboard reach (its own Tab stops), and the
    // one that has it now.
    bool focusable = false;
    bool focused = false;
};

// A whole number a person steps through (a stepper's value).
struct AccessibleRange {
    std::function<int()> current;
    int minimum = 0;
    int maximum = 0;
    int step = 1;
    std::function<void(int)> set;
};

struct AccessibleFace {
    QAccessible::Role role = QAccessible::Button;
    std::function<void()> press;                         // empty: no Press action
    std::function<QString()> value;                      // read as its value (a picker's choice)
    std::function<std::vector<AccessiblePart>()> parts;  // read as its children instead of its child widgets
    std::optional<AccessibleRange> range;
    // A choice that is on or off (a segment of a segmented choice, read as a radio button).
    std::function<bool()> checked;
    // Left out of what a screen reader reads: a mouse-only copy of a control
    // beside it (a disclosure's arrow next to its labelled toggle).
    bool hidden = false;
};

// Gives `widget` that face for as long as it lives; a later call replaces it.
void setAccessibleFace(QWidget* widget, AccessibleFace face);

// The common case: a widget that acts on a click, as a button (or a list
// item, a link) whose Press does `press`.
void exposeAsControl(QWidget* widget, QAccessible::Role role, std::function<void()> press);

// A choice box (a button that opens a list of choices): read as its current
// choice, also as its text, with the choices as its children, the current
// one selected; `choose` picks the choice at that index.
struct AccessibleChoice {
    QString title;
    bool current = false;
};
AccessibleFace choiceBoxFace(std::function<void()> open, std::function<QString()> current,
                             std::function<std::vector<AccessibleChoice>()> choices,
                             std::function<void(int)> choose);

// A combo box of Qt's read as a choice box of ours: its current choice as its
// text too, its choices as its children (Qt's own gives a reader neither
// over the desktop's bus), each new choice told.
void exposeChoiceBox(QComboBox* box);

// Tells assistive technology what changed: the widget's name, its parts'
// names (only those that changed), or, with a range, its value. A screen
// reader speaks it where the focus is. A choice box's new choice is told as
// its value.
void announceChange(QWidget* widget);

// The parts as a screen reader reads them now (for tests and the owner).
std::vector<AccessiblePart> accessibleParts(const QWidget* widget);

}  // namespace corvane::kit
