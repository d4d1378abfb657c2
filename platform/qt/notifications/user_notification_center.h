#pragma once
// What the program asks of the desktop's notification service: immediate
// requests with an identifier, texts, a category, a sound, a thread, an
// interruption level and user info; categories with their action buttons;
// whether notifications can be shown; and the user's answers to them.
//
// Plain values and one interface, so components take the service through
// their constructor and tests hand them a fake.

#include <chrono>
#include <cstddef>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace corvane::platform {

enum class NotificationInterruptionLevel { passive, active, timeSensitive };

struct NotificationSound {
    enum class Kind {
        systemDefault,    // the server's own choice
        defaultCritical,  // a critical alert: its sound, and the highest urgency
        none,             // silent
        named,            // one of the program's sound names
    };
    Kind kind = Kind::systemDefault;
    std::string name;  // `named` only

    static NotificationSound systemDefault() { return {}; }
    static NotificationSound defaultCritical() { return {Kind::defaultCritical, {}}; }
    static NotificationSound none() { return {Kind::none, {}}; }
    static NotificationSound named(std::string name) { return {Kind::named, std::move(name)}; }
    bool operator==(const NotificationSound&) const = default;
};

struct NotificationActionSpec {
    std::string identifier;
    std::string title;
    bool foreground = false;  // choosing it brings the program forward
    bool operator==(const NotificationActionSpec&) const = default;
};

struct NotificationCategorySpec {
    std::string identifier;
    std::vector<NotificationActionSpec> actions;  // in button order
    bool operator==(const NotificationCategorySpec&) const = default;
};

struct NotificationContent {
    std::string title;
    std::string body;  // plain text; the service escapes it where the server reads markup
    std::string categoryIdentifier;
    NotificationSound sound;
    std::string threadIdentifier;  // empty: no thread
    NotificationInterruptionLevel interruptionLevel = NotificationInterruptionLevel::active;
    std::map<std::string, std::string> userInfo;
    bool operator==(const NotificationContent&) const = default;
};

// Always delivered at once; there are no triggers.
struct NotificationRequest {
    std::string identifier;
    NotificationContent content;
    // Names the notice for its sender: a newer request with the same key
    // replaces one still waiting for a server. Empty: none.
    std::string waitingKey;
    // While it waits for a server it is kept on disk too, so the next start
    // shows it: for notices nobody would post again.
    bool keptAcrossRestarts = false;
    bool operator==(const NotificationRequest&) const = default;
};

// What became of one request: the server took it, or it is kept until a
// server appears (`error`: the bus's or the server's words).
struct DeliveryReport {
    bool shown = false;
    std::string error;
    bool operator==(const DeliveryReport&) const = default;
};

// The action identifier of a plain click on the notification itself.
inline constexpr const char* kDefaultNotificationActionIdentifier = "default";

struct NotificationResponse {
    std::string requestIdentifier;
    std::string categoryIdentifier;
    std::string actionIdentifier;  // an action of the category, or the default one
    std::map<std::string, std::string> userInfo;
    bool operator==(const NotificationResponse&) const = default;
};

// `noServer`: nothing on this desktop shows notifications (no server runs).
enum class NotificationAuthorizationStatus { notDetermined, denied, authorized, provisional, ephemeral, noServer };

const char* toString(NotificationAuthorizationStatus status);

class UserNotificationCenter {
public:
    using StatusCallback = std::function<void(NotificationAuthorizationStatus)>;
    // `error` is set when the request itself failed, not when it was refused.
    using AuthorizationCallback = std::function<void(bool granted, std::optional<std::string> error)>;
    using ResponseHandler = std::function<void(const NotificationResponse&)>;
    using DeliveryHandler = std::function<void(const DeliveryReport&)>;

    virtual ~UserNotificationCenter() = default;

    // Shows the notification now. A request no server takes is kept and
    // sent again once a server appears. `done` runs on the main thread at
    // each outcome: every failure (the request is kept), then the show; a
    // request replaced while it waits ends without another call.
    virtual void add(const NotificationRequest& request, DeliveryHandler done) = 0;
    void add(const NotificationRequest& request) { add(request, {}); }
    // Requests kept for a server.
    virtual std::size_t waitingRequests() const { return 0; }
    // Runs on the main thread when the waiting requests change and when a
    // server appears or goes. One handler; a new one replaces the old.
    virtual void setDeliveryStateHandler(std::function<void()> handler) { (void)handler; }
    // Replaces every category registered before.
    virtual void setNotificationCategories(std::vector<NotificationCategorySpec> categories) = 0;
    // Callbacks run on the main thread, possibly before the call returns.
    virtual void getAuthorizationStatus(StatusCallback done) = 0;
    virtual void requestAuthorization(AuthorizationCallback done) = 0;
    // Receives clicks and action buttons of this process's notifications, on
    // the main thread. One handler; a new one replaces the old.
    virtual void setResponseHandler(ResponseHandler handler) = 0;
    // Blocks until every request added so far has reached the server or
    // failed, for at most `limit`; called before the process ends.
    virtual void finishDeliveries(std::chrono::milliseconds limit) { (void)limit; }
};

}  // namespace corvane::platform
