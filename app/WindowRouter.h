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

inline constexpr const char* kMainWindowIdentifier = "dev.fennory.corvane.main-window";

struct CorvaneWindowCandidate {
    std::optional<QString> identifier;
    bool isTransient = true;
    bool operator==(const CorvaneWindowCandidate&) const = default;
    static CorvaneWindowCandidate of(const QWidget* window);
};

// Stamps `window` as the main window.
void tagMainWindow(QWidget* window);
std::optional<QString> windowIdentifier(const QWidget* window);

// One per process, built by the composition root once the main scene exists.
class CorvaneWindowRouter : public QObject {
    Q_OBJECT
public:
    explicit CorvaneWindowRouter(CorvaneDeepLinkRouter& links, QObject* parent = nullptr)
        : QObject(parent), links_(links) {}

    // What opens the main scene; registered each time it is shown, never cleared.
    void registerMainSceneOpener(std::function<void()> open) { openMainScene_ = std::move(open); }

    void showMainWindow(const std::optional<CorvaneDeepLinkRoute>& route);
    // The scene's URL handler: a link that gives no route changes nothing.
    void openURL(const QUrl& url);

    static std::vector<CorvaneWindowCandidate> candidates();

signals:
    void mainWindowBroughtForward(QWidget* window);

private:
    static QWidget* findMainWindow();
    void bringForward(QWidget* window);

    CorvaneDeepLinkRouter& links_;
    std::function<void()> openMainScene_;
};

}  // namespace corvane
