#pragma once
// The "Privacy" page of Settings: the connection and diagnostics logs, the
// five visibility switches, the crash-file opt-in and delete-all.

#include "app/screens/ScreenServices.h"
#include "shared/settings/LocalDataWipe.h"

#include <QWidget>

#include <functional>

namespace corvane {

class PrivacySettingsPage : public QWidget {
    Q_OBJECT
public:
    // `quit` ends the process after the delete-all result is dismissed; it
    // must not return to code that saves state (the default exits at once).
    using Quit = std::function<void(int status)>;
    PrivacySettingsPage(const ScreenServices& services, QWidget* parent = nullptr, Quit quit = {},
                        settings::WipeKeychain* keychain = nullptr, settings::WipeFiles* files = nullptr);

    // The confirmed delete: stops the usage refresh for good and waits for
    // the one in flight, stops the other workers, waits for the LAN daemon
    // to shut down, deletes off the main thread, then shows the result;
    // dismissing it quits.
    void deleteAllConfirmed();

signals:
    void wipeFinished(const QString& title, const QString& message);

private:
    void askToDeleteAll();
    void stopWorkersAndWipe();
    settings::LocalDataWipePlan plan() const;
    void runWipe();
    void showResult(const settings::LocalDataWipeResult& result);

    ScreenServices services_;
    Quit quit_;
    settings::WipeKeychain* keychain_;
    settings::WipeFiles* files_;
};

}  // namespace corvane
