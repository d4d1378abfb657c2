#include "app/BackgroundSync.h"

#include "app/AppLifecycle.h"
#include "app/Autostart.h"
#include "app/AutoRefreshController.h"
#include "app/LaunchLease.h"
#include "platform/qt/session/session_handover.h"
#include "shared/privacy/ConnectionAudit.h"
#include "shared/shell/AppLog.h"

#include <QCoreApplication>
#include <QPointer>
#include "platform/qt/detached_start.h"

namespace corvane {

BackgroundPublisherDelegate::BackgroundPublisherDelegate(Services services, std::filesystem::path intentURL,
                                                         QObject* parent)
    : QObject(parent), services_(services), intentURL_(std::move(intentURL)) {
    // The window instance waits for this instance to let go of the producer
    // lease; a precise timer keeps the hand-over as quick as promised.
    handoff_.setTimerType(Qt::PreciseTimer);
    handoff_.setInterval(watchIntervalMs);
    connect(&handoff_, &QTimer::timeout, this, &BackgroundPublisherDelegate::probeOnce);
    launcher_ = [](const QStringList& urls) {
        // No extra arguments: the new instance starts in the interactive mode.
        return platform::startDetached(QString::fromStdString(currentExecutablePath()), urls).pid.has_value();
    };
}

void BackgroundPublisherDelegate::terminate() {
    if (terminating_) return;
    terminating_ = true;
    handoff_.stop();
    if (terminate_) {
        terminate_();
    } else {
        QCoreApplication::quit();
    }
}

void BackgroundPublisherDelegate::performLaunch() {
    if (!services_.onboarding.isCompleted()) {
        // Nothing is produced before the first run is finished. Ending here
        // would have the agent's unit start the program again a minute later,
        // all day long; the instance waits idle instead, as it does for a
        // running window, until a window instance (where the first run is
        // finished) takes over.
        waitingForFirstRun_ = true;
        AppLog::info("background sync waits: the first run is not finished", "app");
        handoff_.start();
        return;
    }
    AppLog::logLaunch();
    services_.localNetwork.startIfNeeded();
    auto& controller = services_.autoRefresh;
    if (!controller.hasStarted) {
        controller.hasStarted = true;
        controller.restartMainTimer();
    }
    services_.refresh.run();
    handoff_.start();
}

void BackgroundPublisherDelegate::probeOnce() {
    if (terminating_) return;
    try {
        auto lease = BackgroundProducerLease::acquire(intentURL_);
        if (!lease) terminate();  // a window instance holds it
        // A lease taken here is released at once when it goes out of scope.
    } catch (const std::exception&) {
        terminate();
    }
}

void BackgroundPublisherDelegate::performTermination() {
    handoff_.stop();
    services_.autoRefresh.stop();
    services_.relayPublisher.stop();
    services_.syncDaemon.stop();
    if (services_.connectionAudit) services_.connectionAudit->flush();
}

void BackgroundPublisherDelegate::handleReopen() {
    AppLog::info("background publisher received an interface reopen request", "app");
    requestInterface({});
}

void BackgroundPublisherDelegate::handleOpenURLs(const QStringList& urls) { requestInterface(urls); }

void BackgroundPublisherDelegate::requestInterface(const QStringList& urls) {
    if (openingUI_) return;
    openingUI_ = true;
    const bool started = launcher_ && launcher_(urls);
    if (!started) {
        // Back on the main thread already; the next request tries again.
        openingUI_ = false;
        AppLog::info("background publisher could not open the interface", "app");
    }
}

int runBackgroundSync(const BackgroundPublisherDelegate::Services& services,
                      const std::filesystem::path& foregroundLease) {
    auto* delegate = new BackgroundPublisherDelegate(services, foregroundLease, QCoreApplication::instance());

    // Reopen requests and links reach this instance over the session bus
    // until a window instance takes the name over.
    auto* handover = new platform::SessionHandoverService(QCoreApplication::instance());
    if (handover->registerOnBus(/*allowReplacement=*/true, /*replaceExisting=*/false)) {
        QObject::connect(handover, &platform::SessionHandoverService::reopenRequested, delegate,
                         &BackgroundPublisherDelegate::handleReopen);
        QObject::connect(handover, &platform::SessionHandoverService::openRequested, delegate,
                         [delegate](const QString& url) { delegate->handleOpenURLs({url}); });
    }
    QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, delegate,
                     &BackgroundPublisherDelegate::performTermination);
    QMetaObject::invokeMethod(delegate, &BackgroundPublisherDelegate::performLaunch, Qt::QueuedConnection);
    return QCoreApplication::exec();
}

}  // namespace corvane

#include "moc_BackgroundSync.cpp"
