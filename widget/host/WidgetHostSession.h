#pragma once
// The widget host's place in the desktop session: while it shows at least
// one widget, the XDG autostart entry that starts it at sign-in is there;
// with the last widget gone the entry goes and the process ends. Before it
// ends it lets go of its lease and looks at the widget folder once more, so
// a widget placed at that moment (by another process) is shown, by this
// host or by the one that took the lease meanwhile.
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include <QObject>

#include "widget/host/WidgetHostController.h"
#include "widget/host/WidgetHostLease.h"

namespace corvane {

class WidgetHostSession : public QObject {
    Q_OBJECT
public:
    struct Services {
        WidgetHostController& host;
        WidgetHostLease& lease;
        std::filesystem::path leasePath;
        // The folder whose autostart/ holds the entry ($XDG_CONFIG_HOME);
        // absent: no entry is written.
        std::optional<std::filesystem::path> configFolder;
        // What the entry starts: this host's executable.
        std::string executable;
        // Ends the process; called at most once.
        std::function<void()> quit;
    };
    explicit WidgetHostSession(Services services, QObject* parent = nullptr);

    // Brings the entry in step with the widgets shown, and ends the host
    // when none is left. Connected to the host's widgetsChanged().
    void widgetsChanged();
    bool ending() const { return ending_; }

private:
    Services services_;
    bool ending_ = false;
};

}  // namespace corvane
