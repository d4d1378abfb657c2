#pragma once
// The six-page first-run sheet: a window-modal dialog over the main window
// with Back, Next / "Get started" (Return) and Skip. Skip, "Get started",
// Escape and the window's close button record completion before the sheet
// closes; quitting the program with the sheet open does not.

#include "app/services/ShellServices.h"
#include "shared/onboarding/OnboardingPages.h"

#include <QDialog>

#include <functional>

class QLabel;
class QPushButton;
class QStackedWidget;

namespace corvane {

class TrayPresence;

class OnboardingDialog : public QDialog {
    Q_OBJECT
public:
    OnboardingDialog(onboarding::PageFacts facts, std::function<void()> markCompleted, QWidget* parent = nullptr);

    int step() const { return step_; }
    QPushButton* backButton() const { return back_; }
    QPushButton* forwardButton() const { return forward_; }
    QPushButton* skipButton() const { return skip_; }
    QLabel* stepLabel() const { return stepLine_; }
    QStackedWidget* pages() const { return pages_; }
    // The tray came or went while the sheet is open: the pages that speak of
    // it say so now, where the person is reading.
    void setTrayHost(bool present);

protected:
    // Escape and the window's close button: the user has seen the sheet and
    // put it away, as with Skip, so it must not come back at every launch.
    // Quitting the program closes every window the same way; that records
    // nothing, so the sheet comes back at the next launch.
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void goTo(int step);
    void finish();
    void showPages();

    onboarding::PageFacts facts_;
    std::vector<onboarding::Page> shown_;
    std::function<void()> markCompleted_;
    bool quitting_ = false;
    int step_ = 0;
    QLabel* stepLine_ = nullptr;
    QStackedWidget* pages_ = nullptr;
    QPushButton* back_ = nullptr;
    QPushButton* forward_ = nullptr;
    QPushButton* skip_ = nullptr;
};

// The flag "corvane.onboarding.completed.v1" in the standard suite of the
// current storage context, which is read anew at every call.
void markOnboardingCompleted();

// Shows a fresh sheet (always on its first page) at every request.
// The facts are read as each sheet opens; with `tray`, an open sheet
// follows the tray's presence from then on.
class OnboardingDialogSheet final : public OnboardingSheet {
public:
    using Facts = std::function<onboarding::PageFacts()>;
    explicit OnboardingDialogSheet(Facts facts, const TrayPresence* tray = nullptr)
        : facts_(std::move(facts)), tray_(tray) {}
    bool show(QWidget* window, std::function<void()> dismissed) override;

private:
    Facts facts_;
    const TrayPresence* tray_;
};

// What this build names on the privacy and beta pages.
onboarding::PageFacts standardOnboardingFacts();

}  // namespace corvane
