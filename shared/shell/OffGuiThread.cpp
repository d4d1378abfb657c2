#include "shared/shell/OffGuiThread.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QObject>

#include <deque>
#include <mutex>

namespace corvane {

namespace {

// Calls for the GUI thread wait in a queue of their own, handed over under a
// standard mutex; the application's event queue carries one wake-up per call
// (a slot invoked by name, holding no data), so each call runs where its
// wake-up stands among the other events posted meanwhile, in posting order as
// before. A hand-over through Qt's queue alone is invisible to the thread
// sanitizer (Qt's own locking is in a library built without it), so every
// result a worker posts read as a race with the GUI thread.
class GuiThreadCalls : public QObject {
    Q_OBJECT

public:
    // False when there is no application object (nothing would run the call).
    static bool post(std::function<void()> call) {
        static std::mutex creation;
        static GuiThreadCalls* calls = nullptr;  // kept to the end of the process
        QCoreApplication* app = QCoreApplication::instance();
        if (!app) return false;
        GuiThreadCalls* target = nullptr;
        {
            std::lock_guard lock(creation);
            if (!calls) {
                calls = new GuiThreadCalls;
                calls->moveToThread(app->thread());
            }
            target = calls;
        }
        {
            std::lock_guard lock(target->mutex_);
            target->queue_.push_back(std::move(call));
        }
        QMetaObject::invokeMethod(target, "runOne", Qt::QueuedConnection);
        return true;
    }

public slots:
    void runOne() {
        std::function<void()> call;
        {
            std::lock_guard lock(mutex_);
            if (queue_.empty()) return;
            call = std::move(queue_.front());
            queue_.pop_front();
        }
        call();
    }  // what the call holds goes here, on the GUI thread

private:
    std::mutex mutex_;
    std::deque<std::function<void()>> queue_;
};

}  // namespace

void postToGuiThread(std::function<void()> call) { GuiThreadCalls::post(std::move(call)); }

std::mutex& handoff_detail::handOffMutex() {
    static auto* mutex = new std::mutex;  // used until the process ends
    return *mutex;
}

bool runOffGuiThread(std::string label, std::function<void()> work) {
    return platform::processWorkers().post(std::move(label), std::move(work));
}

}  // namespace corvane

#include "OffGuiThread.moc"
