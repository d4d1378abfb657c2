#include "app/refresh/RefreshAsync.h"

#include "shared/shell/OffGuiThread.h"

#include <QCoreApplication>
#include <QTimer>

namespace corvane::refresh {

platform::WorkerPool& workerPool() {
    // Never destroyed: the end of the process finishes it with every pool.
    static auto* pool = new platform::WorkerPool({.name = "corvane-refresh", .maxThreads = 2, .lowPriority = true});
    return *pool;
}

// A refresh that is under way when the process ends does not resume: its
// call is dropped, or its answer never reaches the main thread.
void startOnWorker(std::function<void()> job) { workerPool().post("refresh call", std::move(job)); }

void postToMain(std::function<void()> resume) { postToGuiThread(std::move(resume)); }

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
