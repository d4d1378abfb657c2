#pragma once
// The program's side of a stored file it could not use
// (platform/base/kept_aside.h). Every report goes into the diagnostics log
// (the system log already has it). The stores the person works with — the
// provider state, the settings suites, the usage history and the alert
// settings — also leave a notice in the standard suite, which the window
// shows until it is dismissed: so a file kept aside by the background
// instance, or just before a crash, is still told of once.
//
// Made first thing in the process, so nothing reported before the
// diagnostics log exists is lost: reports wait until attach().

#include <QObject>
#include <QString>

#include <filesystem>

#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/kept_aside.h"
#include "platform/base/notification_center.h"
#include "platform/qt/user_defaults.h"
#include "shared/model/JsonCoding.h"

namespace corvane {

inline constexpr const char* StoredFileResetsLogCategory = "storage";

// The store keys the reports carry.
namespace stored_file_store {
inline constexpr const char* providerState = "state";
inline constexpr const char* settings = "settings";
inline constexpr const char* hourlyUsage = "hourly-usage";
inline constexpr const char* usageDays = "usage-days";
inline constexpr const char* usageHistory = "usage-history";
inline constexpr const char* alertSettings = "alert-settings";
inline constexpr const char* alertLedger = "alert-ledger";
inline constexpr const char* auditLog = "connection-log";
inline constexpr const char* diagnosticsLog = "diagnostics-log";
inline constexpr const char* widget = "widget";
inline constexpr const char* daemonCredential = "sharing-credential";
inline constexpr const char* relayAccount = "relay-account";
inline constexpr const char* lease = "lease";
inline constexpr const char* appGroupLock = "app-group-lock";
inline constexpr const char* widgetHostLock = "widget-host-lock";
}  // namespace stored_file_store

// Keeps a store's unusable file aside (the entry at the path, never where a
// link there points; through the storage context) and reports it.
platform::StoredFileReset keepStoredFileAside(std::string store, const std::filesystem::path& file,
                                              std::string problem, std::string outcome,
                                              std::string logCategory = StoredFileResetsLogCategory);

class StoredFileResets : public QObject {
    Q_OBJECT

public:
    struct Notice {
        std::string store;
        std::string file;
        std::string copy;  // empty when the file could not be moved aside
        Date at{};
        bool operator==(const Notice&) const = default;
    };

    static constexpr const char* pendingKey = "corvane.storedFileResets.pending.v1";
    static constexpr int maxPending = 16;
    static constexpr const char* logCategory = StoredFileResetsLogCategory;

    // True for the stores whose loss the window tells of.
    static bool isNoticed(std::string_view store);

    // Takes every report from now on, keeping them until attach().
    explicit StoredFileResets(QObject* parent = nullptr);
    ~StoredFileResets() override;

    // On the GUI thread, once the diagnostics log is up: the reports kept so
    // far and every later one go into it; the noticed ones join the pending
    // notices in `defaults`.
    void attach(platform::UserDefaults defaults);

    // Oldest first; none before attach().
    std::vector<Notice> pending() const;
    // The person has seen them.
    void dismissAll();

    // The window's texts for one notice, in the current language.
    static QString title(const Notice& notice);
    static QString body(const Notice& notice);

    // The suite's list, read and written tolerantly.
    static std::vector<Notice> readPending(const platform::UserDefaults& defaults);
    static void writePending(platform::UserDefaults& defaults, const std::vector<Notice>& notices);

signals:
    void pendingChanged();

private:
    void take(const platform::StoredFileReset& reset);  // any thread
    void deliver(const platform::StoredFileReset& reset);
    void addPending(const Notice& notice);  // GUI thread

    mutable std::mutex lock_;
    bool attached_ = false;
    std::vector<platform::StoredFileReset> early_;
    std::optional<platform::UserDefaults> defaults_;
    platform::ObserverToken token_;
};

}  // namespace corvane
