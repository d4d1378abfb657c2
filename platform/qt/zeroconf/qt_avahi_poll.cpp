/*
 * Gives Avahi a table of functions that build its watches and timeouts from Qt objects. A watch
 * holds one notifier for reading and one for writing, a timeout one single-shot timer; when Qt
 * signals one, a lambda calls the Avahi callback stored beside it. Avahi may free the object
 * inside that callback, so freeing cuts the Qt object off at once and leaves its deletion to the
 * event loop.
 */
#include "platform/qt/zeroconf/qt_avahi_poll.h"

#include <avahi-common/timeval.h>
#include <avahi-common/watch.h>

#include <QObject>
#include <QSocketNotifier>
#include <QTimer>

#include <algorithm>
#include <limits>

// Avahi declares these two as opaque structs; each adapter object is one.
struct AvahiWatch {
    int fd;
    AvahiWatchCallback callback;
    void* userdata;
    AvahiWatchEvent delivered;  // what the running callback was told
    QSocketNotifier* read;
    QSocketNotifier* write;
};

struct AvahiTimeout {
    AvahiTimeoutCallback callback;
    void* userdata;
    QTimer* timer;
};

namespace corvane::platform {
namespace {

// Notifiers and timers are deleted later: Avahi frees watches from inside
// their own callbacks. A callback never touches its object after calling in.
void retire(QObject* object) {
    // Disabled first, since the object lives on until the event loop deletes it and would go on
    // watching the descriptor meanwhile.
    if (auto* notifier = qobject_cast<QSocketNotifier*>(object)) notifier->setEnabled(false);
    if (auto* timer = qobject_cast<QTimer*>(object)) timer->stop();
    // The connected lambdas hold a raw pointer to the watch or timeout, which the caller deletes
    // right after this.
    object->disconnect();
    object->deleteLater();
}

void watchUpdate(AvahiWatch* w, AvahiWatchEvent events) {
    w->read->setEnabled((events & AVAHI_WATCH_IN) != 0);
    w->write->setEnabled((events & AVAHI_WATCH_OUT) != 0);
}

AvahiWatch* watchNew(const AvahiPoll*, int fd, AvahiWatchEvent events, AvahiWatchCallback callback, void* userdata) {
    auto* w = new AvahiWatch{fd, callback, userdata, static_cast<AvahiWatchEvent>(0),
                             new QSocketNotifier(fd, QSocketNotifier::Read),
                             new QSocketNotifier(fd, QSocketNotifier::Write)};
    auto deliver = [w](AvahiWatchEvent event) {
        // Set before the call, so that watchGetEvents() can answer inside the callback; 0 until
        // the first event.
        w->delivered = event;
        const auto callback = w->callback;
        callback(w, w->fd, event, w->userdata);
    };
    QObject::connect(w->read, &QSocketNotifier::activated, [deliver] { deliver(AVAHI_WATCH_IN); });
    QObject::connect(w->write, &QSocketNotifier::activated, [deliver] { deliver(AVAHI_WATCH_OUT); });
    // New notifiers start enabled; this turns off a direction not asked for before the event loop
    // runs.
    watchUpdate(w, events);
    return w;
}

AvahiWatchEvent watchGetEvents(AvahiWatch* w) { return w->delivered; }

void watchFree(AvahiWatch* w) {
    retire(w->read);
    retire(w->write);
    delete w;
}

void timeoutUpdate(AvahiTimeout* t, const struct timeval* tv) {
    t->timer->stop();
    if (!tv) return;
    // avahi_age() is negative for a time still ahead.
    const AvahiUsec ahead = -avahi_age(tv);
    // Rounded up, so the timer is not set short: 1500 µs ahead gives 2 ms. A time already past
    // gives 0 and fires on the next turn of the event loop; a very distant one is capped at what
    // an int holds.
    const AvahiUsec ms = std::clamp<AvahiUsec>((ahead + 999) / 1000, 0, std::numeric_limits<int>::max());
    t->timer->start(static_cast<int>(ms));
}

AvahiTimeout* timeoutNew(const AvahiPoll*, const struct timeval* tv, AvahiTimeoutCallback callback, void* userdata) {
    auto* t = new AvahiTimeout{callback, userdata, new QTimer};
    t->timer->setSingleShot(true);
    QObject::connect(t->timer, &QTimer::timeout, [t] {
        const auto callback = t->callback;
        callback(t, t->userdata);
    });
    timeoutUpdate(t, tv);
    return t;
}

void timeoutFree(AvahiTimeout* t) {
    retire(t->timer);
    delete t;
}

}  // namespace

const AvahiPoll* qtAvahiPoll() {
    static const AvahiPoll poll = {nullptr, watchNew, watchUpdate, watchGetEvents, watchFree,
                                   timeoutNew, timeoutUpdate, timeoutFree};
    return &poll;
}

}  // namespace corvane::platform
