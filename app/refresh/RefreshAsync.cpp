#include "app/refresh/RefreshAsync.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>
#include <QThreadPool>
#include <QTimer>

namespace corvane::refresh {

QThreadPool& workerPool() {
    static QThreadPool* pool = [] {
        auto* p = new QThreadPool();
        p->setObjectName("corvane-refresh");
        p->setMaxThreadCount(2);
        p->setThreadPriority(QThread::LowPriority);
        return p;
    }();
    return *pool;
}

void startOnWorker(std::function<void()> job) { workerPool().start(std::move(job)); }

void postToMain(std::function<void()> resume) {
    QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(resume), Qt::QueuedConnection);
}

namespace {
PauseScheduler& schedulerSlot() {
    static PauseScheduler slot;
    return slot;
}
const PauseScheduler& defaultScheduler() {
    static const PauseScheduler timer = [](std::chrono::milliseconds length, std::function<void()> done) {
        QTimer::singleShot(length, QCoreApplication::instance(), std::move(done));
    };
    return timer;
}
}  // namespace

void setPauseScheduler(PauseScheduler scheduler) { schedulerSlot() = std::move(scheduler); }

const PauseScheduler& pauseScheduler() { return schedulerSlot() ? schedulerSlot() : defaultScheduler(); }

}  // namespace corvane::refresh
