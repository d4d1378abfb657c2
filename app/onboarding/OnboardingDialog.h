#pragma once
// The six-page first-run sheet: a window-modal dialog over the main window
// with Back, Next / "Get started" (Return) and Skip. Skip and "Get started"
// record completion before they close it; Escape and the close button close
// it without.

#include "app/services/ShellServices.h"
#include "shared/onboarding/OnboardingPages.h"

#include <QDialog>

#include <functional>

class QLabel;
class QPushButton;
class QStackedWidget;

namespace corvane {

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

private:
    void goTo(int step);
    void finish();

    std::function<void()> markCompleted_;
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
class OnboardingDialogSheet final : public OnboardingSheet {
public:
    using Facts = std::function<onboarding::PageFacts()>;
    explicit OnboardingDialogSheet(Facts facts) : facts_(std::move(facts)) {}
    bool show(QWidget* window, std::function<void()> dismissed) override;

private:
    Facts facts_;
};

// What this build names on the privacy and beta pages.
onboarding::PageFacts standardOnboardingFacts();

}  // namespace corvane
