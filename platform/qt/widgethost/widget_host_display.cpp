/*
 * Picks the Qt platform for the widget host from environment variables alone, then applies the
 * pick through QT_QPA_PLATFORM. Qt reads that variable while the application object is built, so a
 * later change would have no effect. The last function asks Qt what it really loaded, and so needs
 * that object.
 */
#include "platform/qt/widgethost/widget_host_display.h"

#include <QGuiApplication>

namespace corvane::platform {

WidgetHostDisplay chooseWidgetHostDisplay(const QProcessEnvironment& environment) {
    const QString chosen = environment.value(QStringLiteral("QT_QPA_PLATFORM"));
    const bool wayland = !environment.value(QStringLiteral("WAYLAND_DISPLAY")).isEmpty() ||
                         environment.value(QStringLiteral("XDG_SESSION_TYPE")) == QLatin1String("wayland");
    const QString x11 = environment.value(QStringLiteral("DISPLAY"));
    // A Wayland choice ("wayland", "wayland-egl", "wayland;xcb") is what a
    // Wayland desktop hands every program; the host still needs XWayland to
    // place its windows. Any other platform named (offscreen, xcb, ...) stands.
    const bool chosenWayland = chosen.startsWith(QLatin1String("wayland"));
    // An empty variable counts as unset, and a named platform other than Wayland wins before the
    // session is looked at.
    if (!chosen.isEmpty() && !chosenWayland)
        return {std::nullopt, true, "widget host on the platform QT_QPA_PLATFORM names: " + chosen.toStdString()};
    if (!wayland && !chosenWayland) return {std::nullopt, true, "widget host on X11 (" + x11.toStdString() + ")"};
    // For example, QT_QPA_PLATFORM "wayland" with DISPLAY ":0" ends here with "xcb"; with DISPLAY
    // empty it falls through to the last return.
    if (!x11.isEmpty()) {
        return {QStringLiteral("xcb"), true,
                "widget host runs through XWayland (DISPLAY " + x11.toStdString() + ")" +
                    (chosenWayland ? ", not on the Wayland platform QT_QPA_PLATFORM names," : "") +
                    " so that widgets keep their places and stay below other windows"};
    }
    return {std::nullopt, false,
            "widget host on Wayland without XWayland: the compositor places the widgets and may keep them above "
            "other windows; their saved places are kept"};
}

WidgetHostDisplay useWidgetHostDisplay() {
    auto display = chooseWidgetHostDisplay(QProcessEnvironment::systemEnvironment());
    // Without a pick the inherited value stays untouched, so Qt decides as it would have anyway.
    if (display.platform) qputenv("QT_QPA_PLATFORM", display.platform->toUtf8());
    return display;
}

bool platformPlacesWindows() { return !QGuiApplication::platformName().startsWith(QLatin1String("wayland")); }

}  // namespace corvane::platform
