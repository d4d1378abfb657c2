#pragma once
// How the kit answers the keyboard in every window of the program:
// - a clear ring in the accent colour around the control that has the focus,
//   drawn while the user moves through the controls with the keyboard (Tab,
//   Shift+Tab, a shortcut, arrow keys) and gone at the next mouse press;
// - Return and Enter press the focused button outside a dialog (Qt leaves
//   them to a dialog's default button and otherwise ignores them), so a
//   button works with the same key everywhere. Inside a dialog the default
//   button keeps Return.
// One object for the application, made once the application object exists.

#include <QObject>
#include <QPointer>

class QDialog;
class QScrollArea;
class QWidget;

namespace corvane::kit {

class FocusRing;

class KeyboardFocus : public QObject {
    Q_OBJECT
public:
    explicit KeyboardFocus(QObject* parent = nullptr);
    ~KeyboardFocus() override;

    // The control the ring is drawn around, if any.
    QWidget* ringedWidget() const;
    bool keyboardMode() const { return keyboardMode_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void showRing(QWidget* widget);
    void hideRing();

    bool keyboardMode_ = false;
    QPointer<FocusRing> ring_;
};

// Whether a control gets the ring: it takes focus from Tab and is not a text
// field (whose caret and frame already show the focus), nor a control that
// draws its own ring around the part of it that has the keyboard (the
// property below set true).
bool takesFocusRing(const QWidget* widget);
inline constexpr const char* ownFocusRingProperty = "_corvane_ownFocusRing";

// Call before `sheet` opens: once it closes, the keyboard goes back to the
// control that had it (the one that opened the sheet) and its window is
// raised, or, where that control is gone, to the nearest of what held it
// (its row) that still shows, or else to the first control Tab reaches in
// `fallback`. A screen reader so always hears where the focus went, also
// without a window manager handing the focus back.
void returnFocusOnClose(QDialog* sheet, QWidget* fallback);

// A scroll area that is no Tab stop of its own (it would be one that says
// nothing): Tab goes to the controls in it, and the one the keyboard reaches
// is scrolled into view, also when Tab comes in from outside the area.
void passTabThrough(QScrollArea* area);

// While `busy`, the control waits for an answer and takes no input. One that
// has the keyboard keeps it (a disabled control would drop the focus, and a
// reader's place with it) and ignores presses and keys until then; any other
// is disabled as usual.
void setBusy(QWidget* control, bool busy);

}  // namespace corvane::kit
