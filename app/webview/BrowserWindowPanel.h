#pragma once
// A sheet's stand-in for its page, which shows in a window of its own: what
// the window is, a button that brings it forward, and what became of it
// when the browser stopped. Tells its owner when it shows and hides, so the
// page's window can follow the sheet.

#include <QWidget>

#include <functional>

class QLabel;
class QProgressBar;
class QPushButton;

namespace corvane::webview {

class BrowserWindowPanel final : public QWidget {
public:
    struct Callbacks {
        std::function<void()> shown;
        std::function<void()> hidden;
        std::function<void()> bringForward;
    };
    BrowserWindowPanel(const QString& windowTitle, Callbacks callbacks, QWidget* parent);

    // The browser has stopped: the page's window has gone for good.
    void showStopped();
    // The page's window is on screen: the stand-in no longer says it opens.
    void pageWindowShown();
    // What the page's window says until its page has loaded.
    static QString loadingText();

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    Callbacks callbacks_;
    QLabel* line_ = nullptr;
    QProgressBar* opening_ = nullptr;
    QPushButton* button_ = nullptr;
};

}  // namespace corvane::webview
