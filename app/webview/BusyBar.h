#pragma once
// A bar that says "busy, no measure of how far" (a progress bar without a
// range, as a screen reader sees it) and moves a few steps a second. The
// style's own busy bar redraws sixty times a second: in the page's window,
// drawn through the engine's surface, that held back on a busy machine the
// very page it was waiting for.

#include <QProgressBar>
#include <QTimer>

namespace corvane::webview {

class BusyBar final : public QProgressBar {
public:
    explicit BusyBar(QWidget* parent = nullptr);

    static constexpr int kStepsPerSecond = 5;
    // How many times it has moved since it was made.
    int steps() const { return step_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    QTimer tick_;
    int step_ = 0;
};

}  // namespace corvane::webview
