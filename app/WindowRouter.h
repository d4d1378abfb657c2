#pragma once
// The one way to show the main window: apply an optional route, then bring
// the window stamped with the main-window identifier forward, or open one.

#include "app/DeepLinks.h"

#include <QObject>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

namespace corvane {

struct CorvaneWindowCandidate {
    std::optional<QString> identifier;
    bool isTransient = true;
    bool operator==(const CorvaneWindowCandidate&) const = default;
    static CorvaneWindowCandidate of(const QWidget* window);
};

// Stamps `window` as the main window.
void tagMainWindow(QWidget* window);
std::optional<QString> windowIdentifier(const QWidget* window);

class CorvaneWindowRouter : public QObject {
    Q_OBJECT
public:
    static CorvaneWindowRouter& shared();

    // Registered by the main scene each time it is shown; never cleared.
    std::function<void()> openMainScene;

    void showMainWindow(const std::optional<CorvaneDeepLinkRoute>& route);
    // The scene's URL handler: a link that gives no route changes nothing.
    void openURL(const QUrl& url);

    static std::vector<CorvaneWindowCandidate> candidates();

signals:
    void mainWindowBroughtForward(QWidget* window);

private:
    static QWidget* findMainWindow();
    void bringForward(QWidget* window);
};

}  // namespace corvane
