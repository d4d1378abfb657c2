#pragma once
// Blocking work off the GUI thread (keyring calls, files, small fetches, the
// session's service manager), with its result back on the GUI thread. The
// work runs on the process's worker pool, which the end of the process
// finishes (platform/base/background_work.h), so none of it runs on while
// the stores and the application object go.

#include "platform/base/background_work.h"

#include <QMetaObject>
#include <QObject>
#include <QPointer>

#include <functional>
#include <mutex>
#include <string>
#include <type_traits>
#include <utility>

namespace corvane {

// Puts `call` on the GUI thread's event queue; dropped (on this thread) when
// there is no application object.
void postToGuiThread(std::function<void()> call);

namespace handoff_detail {
std::mutex& handOffMutex();
}

// Queues `call` to `receiver`'s thread as a queued invocation does: dropped
// with the receiver, taken in by sendPostedEvents(receiver). The hand-over is
// made under a standard mutex as well, which the thread sanitizer sees (Qt's
// own event queue locks in a library built without it). `call` should be a
// lambda, not a std::function: the call itself is read only after the mutex.
template <class F>
void postToReceiver(QObject* receiver, F call) {
    std::lock_guard lock(handoff_detail::handOffMutex());
    QMetaObject::invokeMethod(
        receiver,
        [call = std::move(call)]() mutable {
            { std::lock_guard handedOver(handoff_detail::handOffMutex()); }
            call();
        },
        Qt::QueuedConnection);
}

// Runs `work` on the process's worker pool. False when the pool no longer
// takes work (the process is ending): nothing runs then.
bool runOffGuiThread(std::string label, std::function<void()> work);

// Runs `work` on the worker pool, then `done` with its result on the GUI
// thread, unless `receiver` is gone by then (no receiver: no such check).
// `done`, and everything it holds, is released on the GUI thread. False when
// the pool no longer takes work: neither runs then.
template <class Work, class Done>
bool runOffGuiThread(std::string label, const QObject* receiver, Work work, Done done) {
    using Result = std::invoke_result_t<Work&>;
    QPointer<const QObject> guard(receiver);
    const bool checked = receiver != nullptr;
    return runOffGuiThread(std::move(label), [guard, checked, work = std::move(work), done = std::move(done)]() mutable {
        if constexpr (std::is_void_v<Result>) {
            work();
            postToGuiThread([guard, checked, done = std::move(done)]() mutable {
                auto call = std::move(done);
                if (checked && !guard) return;
                call();
            });
        } else {
            auto result = std::make_shared<Result>(work());
            postToGuiThread([guard, checked, done = std::move(done), result]() mutable {
                auto call = std::move(done);
                if (checked && !guard) return;
                call(std::move(*result));
            });
        }
    });
}

}  // namespace corvane
