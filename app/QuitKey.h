#pragma once
// Quit's key (Ctrl+Q) from whichever window of the program has the keyboard:
// the main window, a sheet over it (which blocks the main window's own
// shortcuts) or any other. Watched on the application object, so one place
// answers it; the Quit menu item only shows the key.

#include <QKeySequence>
#include <QObject>

#include <functional>

namespace corvane {

class QuitKey : public QObject {
public:
    // `quit` ends the program (QCoreApplication::quit in the program).
    explicit QuitKey(std::function<void()> quit, QObject* parent = nullptr);
    ~QuitKey() override;

    // The key, as the Quit menu item shows it.
    static QKeySequence sequence();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::function<void()> quit_;
};

}  // namespace corvane
