#pragma once
// Closing the main window where no tray shows the icon: there is no way back
// to a program left running without a window, so closing quits it. Said once,
// before the first such quit: no tray on this desktop, and no refreshes or
// alerts while Corvane is closed; the person may keep the window, minimized,
// instead. Where the tray shows the icon, closing only hides the window.

#include "platform/qt/user_defaults.h"

#include <QObject>
#include <QPointer>

#include <functional>

class QMessageBox;
class QWidget;

namespace corvane {

class TrayPresence;

class CloseWithoutTray : public QObject {
    Q_OBJECT
public:
    // The flag, in the standard suite, that the quit was explained.
    static constexpr const char* explainedKey = "corvane.trayAbsenceExplained.v1";

    // `quit` ends the program (QCoreApplication::quit in the program).
    CloseWithoutTray(QWidget& window, const TrayPresence& tray, platform::UserDefaults defaults,
                     std::function<void()> quit, QObject* parent = nullptr);

    // The explanation while it is open; for tests.
    QMessageBox* explanation() const { return box_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void explain();

    QWidget& window_;
    const TrayPresence& tray_;
    platform::UserDefaults defaults_;
    std::function<void()> quit_;
    QPointer<QMessageBox> box_;
    bool quitting_ = false;
};

}  // namespace corvane
