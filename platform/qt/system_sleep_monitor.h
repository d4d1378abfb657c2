#pragma once
// logind's PrepareForSleep(true/false) on the system bus as two signals, for
// everything that must react to suspend and resume (hang tracking, wall-clock
// deadlines). Without a system bus the signals never come.

#include <QDBusConnection>
#include <QObject>

namespace corvane::platform {

class SystemSleepMonitor : public QObject {
    Q_OBJECT
public:
    explicit SystemSleepMonitor(QDBusConnection bus, QObject* parent = nullptr);

    // The process's one listener on the system bus, made on first use (main
    // thread, with a QCoreApplication) and kept until the application goes.
    static SystemSleepMonitor& processMonitor();

signals:
    void aboutToSleep();
    void resumed();

public slots:
    void onPrepareForSleep(bool sleeping);
};

}  // namespace corvane::platform
