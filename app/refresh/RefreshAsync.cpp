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

void QtPauseTimer::start(std::chrono::milliseconds length, std::function<void()> done) {
    auto* timer = new QTimer(owner_ ? owner_ : QCoreApplication::instance());
    timer->setTimerType(Qt::PreciseTimer);
    timer->setSingleShot(true);
    timer->setInterval(length);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, done = std::move(done)] {
        timer->deleteLater();
        done();
    });
    timer->start();
}

}  // namespace corvane::refresh
