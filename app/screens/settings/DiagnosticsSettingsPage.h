#pragma once
// The "Diagnostics & about" page of Settings: the start-at-login switch (the
// desktop's XDG autostart entry) with its warning and a button that opens
// the autostart folder to put it right, and the about card: the
// versions (the core's read off the GUI thread, "—" until it answers), the
// maker's links, source and update rows, the actions, the local-first
// statement and the acknowledgements.

#include "app/screens/ScreenServices.h"
#include "shared/settings/DiagnosticsSettings.h"

#include <QWidget>

#include <functional>
#include <optional>
#include <string>

class QLabel;
class QPushButton;

namespace corvane {

class SettingsToggleControl;

class DiagnosticsSettingsPage : public QWidget {
    Q_OBJECT
public:
    struct Options {
        // The core library's version text; called off the GUI thread.
        std::function<std::string()> coreVersion;
        std::optional<DiagnosticsSettings::MakerLinks> links;  // default: this build's
        std::function<void(const QUrl&)> openURL;              // default: the desktop's handler
    };
    explicit DiagnosticsSettingsPage(const ScreenServices& services, QWidget* parent = nullptr, Options options = {});

    // Reads the login-item status off the GUI thread and shows it.
    void refreshStartAtLoginStatus();

    SettingsToggleControl* startAtLoginSwitch() const { return startAtLogin_; }
    QLabel* warningLabel() const { return warning_; }
    // Under the warning: opens the autostart folder, where the entry lives.
    QPushButton* openAutostartFolderButton() const { return openFolder_; }
    QLabel* coreVersionLabel() const { return coreVersion_; }

signals:
    void startAtLoginStatusShown();
    void coreVersionShown();

private:
    void changeStartAtLogin(bool on);
    void showWarning();

    SettingsToggleControl* startAtLogin_ = nullptr;
    QWidget* warningRow_ = nullptr;
    QLabel* warning_ = nullptr;
    QPushButton* openFolder_ = nullptr;
    QLabel* coreVersion_ = nullptr;
    std::optional<QString> failureMessage_;
    platform::LoginItemStatus status_ = platform::LoginItemStatus::notRegistered;
};

}  // namespace corvane
