#pragma once

// In-process notifications by name.
//
// Observers choose where they run: on the posting thread, synchronously inside
// post(), or on the main thread through the executor hook the UI layer
// installs. Without an executor, main-thread deliveries wait in a queue until
// drainMainThreadQueue() runs them.

#include <any>
#include <functional>
#include <memory>
#include <string>

namespace corvane::platform {

struct Notification {
    std::string name;
    std::any payload;  // empty when the poster sent none
};

enum class DeliveryThread { Posting, Main };

// Keeps an observation alive; destroying or resetting it ends the observation.
// After reset() returns the callback is not running on any other thread and
// will not start again. Resetting from inside the callback itself is allowed.
class ObserverToken {
public:
    ObserverToken() = default;
    ObserverToken(ObserverToken&& other) noexcept = default;
    ObserverToken& operator=(ObserverToken&& other) noexcept;
    ObserverToken(const ObserverToken&) = delete;
    ObserverToken& operator=(const ObserverToken&) = delete;
    ~ObserverToken();

    void reset();
    bool active() const;

    struct Registration;
    struct Hub;

private:
    friend class NotificationCenter;
    ObserverToken(std::shared_ptr<Registration> registration, std::weak_ptr<Hub> hub);

    std::shared_ptr<Registration> registration_;
    std::weak_ptr<Hub> hub_;
};

class NotificationCenter {
public:
    using Callback = std::function<void(const Notification&)>;
    using Executor = std::function<void(std::function<void()>)>;

    NotificationCenter();
    ~NotificationCenter();
    NotificationCenter(const NotificationCenter&) = delete;
    NotificationCenter& operator=(const NotificationCenter&) = delete;

    // The process-wide centre. Never destroyed, so tokens held by other
    // statics stay valid until exit.
    static NotificationCenter& defaultCenter();

    [[nodiscard]] ObserverToken observe(std::string name, DeliveryThread thread, Callback callback);

    // Observers registered while a post is being delivered see the next post.
    // An observer that throws is logged and the others still run.
    void post(const std::string& name, std::any payload = {});

    // Installing an executor hands it every delivery still queued, in order.
    // An empty executor brings back the internal queue.
    void setMainThreadExecutor(Executor executor);

    // Runs queued main-thread deliveries (including ones they post) until
    // none is left; returns how many ran. Call it on the main thread.
    std::size_t drainMainThreadQueue();

private:
    std::shared_ptr<ObserverToken::Hub> hub_;
};

}  // namespace corvane::platform
