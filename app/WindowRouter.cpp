/*
 * Finds the main window by a property stamped on it and brings it forward, or runs the registered
 * opener when no visible one exists. Deep links take the same path, with their route applied
 * before a window is shown.
 */
#include "app/WindowRouter.h"

#include <QApplication>
#include <QPointer>
#include <QTimer>

namespace corvane {

namespace {
constexpr const char* kIdentifierProperty = "corvaneWindowIdentifier";
}

std::optional<QString> windowIdentifier(const QWidget* window) {
    const QVariant value = window->property(kIdentifierProperty);
    if (!value.isValid()) return std::nullopt;
    return value.toString();
}

void tagMainWindow(QWidget* window) {
    window->setProperty(kIdentifierProperty, QString::fromLatin1(kMainWindowIdentifier));
}

CorvaneWindowCandidate CorvaneWindowCandidate::of(const QWidget* window) {
    CorvaneWindowCandidate candidate;
    candidate.identifier = windowIdentifier(window);
    // A window without the stamp, or with a different one, is transient and is passed over by
    // findMainWindow().
    candidate.isTransient = !candidate.identifier || *candidate.identifier != QLatin1String(kMainWindowIdentifier);
    return candidate;
}

std::vector<CorvaneWindowCandidate> CorvaneWindowRouter::candidates() {
    std::vector<CorvaneWindowCandidate> list;
    for (QWidget* window : QApplication::topLevelWidgets()) list.push_back(CorvaneWindowCandidate::of(window));
    return list;
}

QWidget* CorvaneWindowRouter::findMainWindow() {
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (!CorvaneWindowCandidate::of(window).isTransient) return window;
    }
    return nullptr;
}

void CorvaneWindowRouter::bringForward(QWidget* window) {
    tagMainWindow(window);
    // Clears only the minimized flag, so a window minimized from maximized comes back maximized.
    window->setWindowState((window->windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    window->show();
    window->raise();
    window->activateWindow();
    emit mainWindowBroughtForward(window);
}

void CorvaneWindowRouter::showMainWindow(const std::optional<CorvaneDeepLinkRoute>& route) {
    if (route) links_.apply(*route);
    // A stamped but hidden window does not count as open; the opener is run for it too.
    if (QWidget* window = findMainWindow(); window && window->isVisible()) {
        bringForward(window);
        return;
    }
    if (openMainScene_) openMainScene_();
    QPointer<CorvaneWindowRouter> self(this);
    // Waits for the next event-loop turn so that the opener's window can exist and carry its
    // stamp. If none is found then, nothing happens.
    QTimer::singleShot(0, this, [self] {
        if (!self) return;
        if (QWidget* window = findMainWindow()) self->bringForward(window);
    });
}

void CorvaneWindowRouter::openURL(const QUrl& url) {
    if (const auto route = CorvaneDeepLinkRoute::parse(url)) showMainWindow(route);
}

}  // namespace corvane

#include "moc_WindowRouter.cpp"
