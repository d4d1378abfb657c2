#pragma once
// Where the widget host draws its windows. Under Wayland a client may not
// choose where its windows go nor keep them below the others, which is what
// desktop widgets are; XWayland, where the session has it, still lets an X11
// client do both. So the host takes XWayland when there is one, and says in
// the log which way it went.

#include <QProcessEnvironment>
#include <QString>

#include <optional>
#include <string>

namespace corvane::platform {

struct WidgetHostDisplay {
    // The Qt platform to use ("xcb"); none: Qt's own choice.
    std::optional<QString> platform;
    // Whether the host can put its windows where it wants and below others.
    bool placesWindows = true;
    std::string logLine;
};

// From the session's environment, before the application object exists.
WidgetHostDisplay chooseWidgetHostDisplay(const QProcessEnvironment& environment);

// Before the application object exists: chooses from the process's own
// environment and sets QT_QPA_PLATFORM to the choice, as the host starts.
WidgetHostDisplay useWidgetHostDisplay();

// After the application object exists: the platform Qt took lets windows
// be placed (not Wayland's).
bool platformPlacesWindows();

}  // namespace corvane::platform
