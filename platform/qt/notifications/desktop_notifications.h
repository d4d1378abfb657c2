#pragma once
// The notification service over the session bus's
// org.freedesktop.Notifications server.
//
// Requests become Notify calls: the category's actions as buttons (a plain
// click is the "default" action), urgency from the interruption level,
// "desktop-entry", and a sound from the program's fixed list of sound names
// or "suppress-sound". The server's ids are mapped back to our identifiers
// and user info so ActionInvoked turns into a response, after which the
// notice is closed. Signals are taken only from the current owner of the
// server's name.
//
// A request no server takes waits until the name has an owner again (the
// bus announces it), then goes out; those kept across restarts wait in a
// file too (0600, shared by the program's instances), which the next start
// takes up.
//
// Every bus call is asynchronous; the object lives on the main thread.

#include "platform/qt/notifications/user_notification_center.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <cstdint>
#include <deque>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <vector>

class QDBusMessage;
class QDBusPendingCall;
class QDBusPendingCallWatcher;
class QDBusServiceWatcher;

namespace corvane::platform {

class FreedesktopNotificationCenter : public QObject, public UserNotificationCenter {
    Q_OBJECT
public:
    static constexpr const char* serviceName = "org.freedesktop.Notifications";
    static constexpr const char* objectPath = "/org/freedesktop/Notifications";
    static constexpr const char* interfaceName = "org.freedesktop.Notifications";

    struct Options {
        QString applicationName = QStringLiteral("Corvane");
        QString appIcon = QStringLiteral("dev.fennory.corvane");
        // The program's .desktop file name without its extension.
        QString desktopEntry = QStringLiteral("dev.fennory.corvane");
        // Ids remembered for responses; the oldest are forgotten first.
        std::size_t rememberedNotifications = 256;
        // Where the ids are kept across restarts (0600, shared by the
        // program's instances); empty: only in memory. With it, an answer to
        // a notice shown by an instance that has quit since still arrives.
        std::filesystem::path rememberedFile;
        // Where requests kept across restarts wait for a server; empty:
        // they wait only in memory.
        std::filesystem::path waitingFile;
    };

    explicit FreedesktopNotificationCenter(QDBusConnection bus = QDBusConnection::sessionBus());
    FreedesktopNotificationCenter(QDBusConnection bus, Options options, QObject* parent = nullptr);
    ~FreedesktopNotificationCenter() override;

    using UserNotificationCenter::add;
    void add(const NotificationRequest& request, DeliveryHandler done) override;
    std::size_t waitingRequests() const override { return waiting_.size(); }
    void setDeliveryStateHandler(std::function<void()> handler) override { deliveryStateHandler_ = std::move(handler); }
    void setNotificationCategories(std::vector<NotificationCategorySpec> categories) override;
    // Authorised when the server answers GetServerInformation; noServer when
    // the bus has none (or it does not answer); denied for any other refusal.
    void getAuthorizationStatus(StatusCallback done) override;
    void requestAuthorization(AuthorizationCallback done) override;
    void setResponseHandler(ResponseHandler handler) override;
    void finishDeliveries(std::chrono::milliseconds limit) override;

    // ---- the mapping onto the protocol, exposed for tests ----
    // 0 passive, 1 active and time-sensitive, 2 for a critical alert.
    static std::uint8_t urgencyFor(const NotificationContent& content);
    // A bus error that says no server is there to answer.
    static bool meansNoServer(const QString& errorName);
    // `&`, `<` and `>` as entities.
    static QString escapeMarkup(const QString& text);
    // The sound theme name for one of the program's sound names; none for
    // any other name.
    static std::optional<QString> soundThemeName(const std::string& soundName);
    QVariantMap hintsFor(const NotificationContent& content) const;
    // "default", "" and then identifier and title of each category action.
    QStringList actionsFor(const std::string& categoryIdentifier) const;

    // Requests waiting for the server's capabilities; for tests.
    std::size_t queuedRequests() const { return queued_.size(); }

private slots:
    void onActionInvoked(uint id, const QString& actionKey, const QDBusMessage& message);
    void onNotificationClosed(uint id, uint reason, const QDBusMessage& message);

private:
    struct Pending {
        NotificationRequest request;
        DeliveryHandler done;
    };
    struct Delivered {
        std::string identifier;
        std::string categoryIdentifier;
        std::map<std::string, std::string> userInfo;
        std::string server;  // the server's unique bus name: ids are its own
    };

    // Runs `done` with the reply once it arrives.
    void whenFinished(const QDBusPendingCall& call, std::function<void(QDBusPendingCallWatcher&)> done);
    void askCapabilities();
    void takeCapabilities(const std::optional<QStringList>& answer);
    void send(Pending pending);
    // A request no server took: kept for the next one.
    void keep(Pending pending, const std::string& error);
    void dropWaiting(const std::string& key);
    void deliveryStateChanged();
    // The waiting file: requests kept across restarts, by identifier.
    void keepWaitingInFile(const NotificationRequest& request);
    void forgetWaitingInFile(const std::string& identifier);
    void takeUpWaitingFile();
    void remember(uint id, Delivered delivered);
    void serverChanged(const QString& newOwner);
    // The remembered file: one instance's answers found by another after it quit.
    void keepInFile(uint id, const Delivered& delivered);
    void forgetInFile(uint id, const QString& server);
    std::optional<Delivered> fromFile(uint id, const QString& server) const;

    QDBusConnection bus_;
    Options options_;
    QDBusServiceWatcher* watcher_ = nullptr;
    std::map<std::string, std::vector<NotificationActionSpec>> categories_;
    std::optional<QStringList> capabilities_;
    bool askingCapabilities_ = false;
    std::vector<Pending> queued_;
    std::vector<Pending> waiting_;
    // Identifiers of the requests this instance has in the waiting file.
    std::set<std::string> inWaitingFile_;
    std::function<void()> deliveryStateHandler_;
    std::map<uint, Delivered> delivered_;
    std::deque<uint> deliveredOrder_;
    ResponseHandler responseHandler_;
    std::set<QDBusPendingCallWatcher*> inFlight_;
    // Bumped when the server goes away, so late replies of the old one are dropped.
    std::uint64_t serverGeneration_ = 0;
};

}  // namespace corvane::platform
