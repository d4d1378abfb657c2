#include "platform/qt/widgethost/widget_host_display.h"

#include <QGuiApplication>

namespace corvane::platform {

WidgetHostDisplay chooseWidgetHostDisplay(const QProcessEnvironment& environment) {
    const QString chosen = environment.value(QStringLiteral("QT_QPA_PLATFORM"));
    const bool wayland = !environment.value(QStringLiteral("WAYLAND_DISPLAY")).isEmpty() ||
                         environment.value(QStringLiteral("XDG_SESSION_TYPE")) == QLatin1String("wayland");
    const QString x11 = environment.value(QStringLiteral("DISPLAY"));
    if (!chosen.isEmpty()) {
        const bool places = !chosen.startsWith(QLatin1String("wayland"));
        return {std::nullopt, places, "widget host on the platform QT_QPA_PLATFORM names: " + chosen.toStdString()};
    }
    if (!wayland) return {std::nullopt, true, "widget host on X11 (" + x11.toStdString() + ")"};
    if (!x11.isEmpty()) {
        return {QStringLiteral("xcb"), true,
                "widget host runs through XWayland (DISPLAY " + x11.toStdString() +
                    ") so that widgets keep their places and stay below other windows"};
    }
    return {std::nullopt, false,
            "widget host on Wayland without XWayland: the compositor places the widgets and may keep them above "
            "other windows; their saved places are kept"};
}

bool platformPlacesWindows() { return !QGuiApplication::platformName().startsWith(QLatin1String("wayland")); }

}  // namespace corvane::platform
