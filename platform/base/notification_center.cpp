/*
 * Delivers named notifications to observers, either on the posting thread or through a main-thread
 * executor, with a queue standing in while no executor is set. The center and its tokens share a
 * Hub, which maps names to registrations; a token holds it only weakly and so may outlive the
 * center. Two kinds of lock are used: the hub's for the lists, executor and queue, and one per
 * registration for its state. Callbacks and executors run with neither held, so they may post,
 * observe or reset tokens themselves.
 */
#include "platform/base/notification_center.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <vector>

#include "platform/base/system_log.h"

namespace corvane::platform {

struct ObserverToken::Registration {
    std::string name;
    DeliveryThread thread = DeliveryThread::Posting;
    NotificationCenter::Callback callback;

    // Guards `active` and `running`; the callback is called without it but released under it, once
    // no delivery is running.
    std::mutex mutex;
    std::condition_variable idle;
    bool active = true;
    // One entry per delivery in progress (nested deliveries repeat a thread).
    std::vector<std::thread::id> running;

    // Returns whether the callback ran.
    bool deliver(const Notification& notification) {
        {
            std::lock_guard lock(mutex);
            if (!active) return false;
            running.push_back(std::this_thread::get_id());
        }
        // Runs on every way out of the delivery and removes one entry only. When a callback on
        // thread T posts its own name again, `running` holds T twice; the inner return leaves one
        // T, so a deactivate() on another thread keeps waiting for the outer call.
        struct Leave {
            Registration& r;
            ~Leave() {
                std::lock_guard lock(r.mutex);
                r.running.erase(std::find(r.running.begin(), r.running.end(),
                                          std::this_thread::get_id()));
                r.idle.notify_all();
            }
        } leave{*this};
        // An exception stops here, so the remaining observers of the same post are still served.
        try {
            callback(notification);
        } catch (const std::exception& e) {
            SystemLog::write(LogLevel::Error, "dev.fennory.corvane", "notifications",
                             "observer of " + name + " threw: " + e.what());
        } catch (...) {
            SystemLog::write(LogLevel::Error, "dev.fennory.corvane", "notifications",
                             "observer of " + name + " threw a non-standard exception");
        }
        return true;
    }

    // Once `active` is false no new delivery can start, so the wait has only those already in
    // `running` to outlast. Called from inside the callback it returns without waiting for itself,
    // and the captures then live until the last reference to the registration goes.
    void deactivate() {
        NotificationCenter::Callback released;
        {
            std::unique_lock lock(mutex);
            active = false;
            const auto self = std::this_thread::get_id();
            // Deliveries on other threads must finish: the caller may free what
            // the callback uses right after this returns. Our own cannot.
            idle.wait(lock, [&] {
                return std::all_of(running.begin(), running.end(),
                                   [&](std::thread::id id) { return id == self; });
            });
            // Free the captures now, unless the callback is on our own stack.
            if (running.empty()) released = std::move(callback);
        }
    }
};

struct ObserverToken::Hub {
    std::mutex mutex;
    std::unordered_map<std::string, std::vector<std::shared_ptr<Registration>>> observers;
    NotificationCenter::Executor executor;
    // Main-thread deliveries in posting order, kept while `executor` is empty. Each task returns
    // whether its callback ran.
    std::deque<std::function<bool()>> mainQueue;

    void remove(const std::shared_ptr<Registration>& registration) {
        std::lock_guard lock(mutex);
        auto it = observers.find(registration->name);
        if (it == observers.end()) return;
        auto& list = it->second;
        list.erase(std::remove(list.begin(), list.end(), registration), list.end());
        if (list.empty()) observers.erase(it);
    }
};

ObserverToken::ObserverToken(std::shared_ptr<Registration> registration, std::weak_ptr<Hub> hub)
    : registration_(std::move(registration)), hub_(std::move(hub)) {}

ObserverToken& ObserverToken::operator=(ObserverToken&& other) noexcept {
    if (this != &other) {
        // The old observer has to be ended before its registration is overwritten, or it would
        // stay in the hub with no token left to stop it.
        reset();
        registration_ = std::move(other.registration_);
        hub_ = std::move(other.hub_);
    }
    return *this;
}

ObserverToken::~ObserverToken() { reset(); }

void ObserverToken::reset() {
    // Emptied first, so a second reset(), or the destructor after one, does nothing.
    auto registration = std::move(registration_);
    if (!registration) return;
    // Comes before the removal because a post may already have copied the list: the inactive flag
    // stops that delivery too. The hub's lock is not held during the wait, so a callback being
    // waited for can still post.
    registration->deactivate();
    if (auto hub = hub_.lock()) hub->remove(registration);
    hub_.reset();
}

bool ObserverToken::active() const {
    if (!registration_) return false;
    std::lock_guard lock(registration_->mutex);
    return registration_->active;
}

NotificationCenter::NotificationCenter() : hub_(std::make_shared<ObserverToken::Hub>()) {}

NotificationCenter::~NotificationCenter() = default;

NotificationCenter& NotificationCenter::defaultCenter() {
    // Never deleted, so tokens and posts that run during static destruction still find it alive.
    static NotificationCenter* center = new NotificationCenter;
    return *center;
}

ObserverToken NotificationCenter::observe(std::string name, DeliveryThread thread,
                                          Callback callback) {
    auto registration = std::make_shared<ObserverToken::Registration>();
    registration->name = std::move(name);
    registration->thread = thread;
    registration->callback = std::move(callback);
    if (!registration->callback) {
        registration->active = false;  // nothing to call; keep it out of the lists
        return ObserverToken(std::move(registration), hub_);
    }
    {
        std::lock_guard lock(hub_->mutex);
        hub_->observers[registration->name].push_back(registration);
    }
    return ObserverToken(std::move(registration), hub_);
}

void NotificationCenter::post(const std::string& name, std::any payload) {
    std::vector<std::shared_ptr<ObserverToken::Registration>> targets;
    {
        std::lock_guard lock(hub_->mutex);
        auto it = hub_->observers.find(name);
        if (it == hub_->observers.end()) return;
        // A copy, so callbacks can add or remove observers during the loop. One added now misses
        // this notification; one reset before its turn is skipped by deliver().
        targets = it->second;
    }
    // One object shared by all deliveries; queued tasks keep it alive after post() has returned.
    auto notification = std::make_shared<const Notification>(Notification{name, std::move(payload)});
    for (auto& registration : targets) {
        if (registration->thread == DeliveryThread::Posting) {
            registration->deliver(*notification);
            continue;
        }
        std::function<bool()> task = [registration, notification] {
            return registration->deliver(*notification);
        };
        Executor executor;
        {
            // Checking for an executor and queueing happen under one lock; otherwise a task could
            // be queued just after setMainThreadExecutor() had emptied the queue, and stay there.
            std::lock_guard lock(hub_->mutex);
            if (!hub_->executor) {
                hub_->mainQueue.push_back(std::move(task));
                continue;
            }
            executor = hub_->executor;
        }
        // Called on a copy outside the lock, as an executor may run the task at once and the
        // callback may post again.
        executor([task = std::move(task)] { task(); });
    }
}

void NotificationCenter::setMainThreadExecutor(Executor executor) {
    std::deque<std::function<bool()>> pending;
    {
        std::lock_guard lock(hub_->mutex);
        hub_->executor = executor;
        // An empty executor leaves the queue alone, and later main-thread deliveries gather there
        // again.
        if (executor) pending.swap(hub_->mainQueue);
    }
    for (auto& task : pending) executor([task = std::move(task)] { task(); });
}

// Runs the queued deliveries on the calling thread until none is left, including those that
// callbacks add meanwhile. With three tasks queued and one observer reset since, it returns 2.
std::size_t NotificationCenter::drainMainThreadQueue() {
    std::size_t delivered = 0;
    for (;;) {
        std::function<bool()> task;
        {
            std::lock_guard lock(hub_->mutex);
            if (hub_->mainQueue.empty()) break;
            task = std::move(hub_->mainQueue.front());
            hub_->mainQueue.pop_front();
        }
        if (task()) ++delivered;
    }
    return delivered;
}

}  // namespace corvane::platform
