/*
 * Decides what a close of the main window does when no tray is present. An application-wide event
 * filter lets the close through while a quit is under way or a tray is present. Otherwise it quits
 * at once if the explanation was accepted before, or holds the close back and opens a message box.
 * The box's buttons then either store the flag and quit, or minimize the window.
 */
#include "app/CloseWithoutTray.h"

#include "app/TrayPresence.h"
#include "shared/shell/AppLog.h"

#include <QCloseEvent>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QWidget>

namespace corvane {

CloseWithoutTray::CloseWithoutTray(QWidget& window, const TrayPresence& tray, platform::UserDefaults defaults,
                                   std::function<void()> quit, QObject* parent)
    : QObject(parent), window_(window), tray_(tray), defaults_(std::move(defaults)), quit_(std::move(quit)) {
    // On the application, the filter sees the window's closes and the quit
    // that closes every window first: those closes are no person's.
    QCoreApplication::instance()->installEventFilter(this);
}

// Returning false passes the event on to its receiver; returning true ends its delivery here.
bool CloseWithoutTray::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Quit && watched == QCoreApplication::instance()) {
        quitting_ = true;
        // A quit another window refused leaves the program running.
        QTimer::singleShot(0, this, [this] { quitting_ = false; });
        return false;
    }
    if (watched != &window_ || event->type() != QEvent::Close) return false;
    if (quitting_ || tray_.present()) return false;  // hidden; the tray brings it back
    if (defaults_.boolValue(QString::fromLatin1(explainedKey), false)) {
        AppLog::info("main window closed without a tray: quitting", "app");
        // A Quit event caused by this call passes through the same filter and sets quitting_, so
        // the closes that follow it are let through.
        quit_();
        return false;
    }
    // Both steps are needed: ignore() tells Qt the close was refused, and returning true keeps the
    // event from the window's own handler.
    event->ignore();
    explain();
    return true;
}

void CloseWithoutTray::explain() {
    // The box deletes itself on closing, which clears the QPointer; a non-null box_ is therefore
    // still open and is raised instead of doubled.
    if (box_) {
        box_->raise();
        return;
    }
    box_ = new QMessageBox(QMessageBox::Information, QStringLiteral("Corvane"), tr("There is no tray on this desktop"),
                           QMessageBox::NoButton, &window_);
    box_->setObjectName(QStringLiteral("closeWithoutTray"));
    box_->setAttribute(Qt::WA_DeleteOnClose);
    box_->setWindowModality(Qt::WindowModal);
    box_->setInformativeText(tr("Corvane has nowhere to keep its icon here, so closing its window quits it. While "
                                "Corvane is closed it does not refresh your usage and its alerts stop."));
    auto* quit = box_->addButton(tr("Quit Corvane"), QMessageBox::AcceptRole);
    quit->setObjectName(QStringLiteral("closeWithoutTrayQuit"));
    auto* keep = box_->addButton(tr("Minimize Instead"), QMessageBox::RejectRole);
    keep->setObjectName(QStringLiteral("closeWithoutTrayMinimize"));
    // Enter and Escape both lead to minimizing, so quitting takes a deliberate choice.
    box_->setDefaultButton(keep);
    box_->setEscapeButton(keep);
    connect(box_, &QMessageBox::buttonClicked, this, [this, quit](QAbstractButton* clicked) {
        if (clicked == quit) {
            // Stored only on this choice: after minimizing, the next close explains again.
            defaults_.setBool(QString::fromLatin1(explainedKey), true);
            AppLog::info("main window closed without a tray: quitting after the explanation", "app");
            quit_();
            return;
        }
        window_.showMinimized();
    });
    box_->open();
}

}  // namespace corvane
