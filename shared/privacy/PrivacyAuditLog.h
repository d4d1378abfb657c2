#pragma once
// The connection audit log: for the user to inspect, one small entry per
// connection the program makes on their behalf (when, to which host, what for,
// how it ended) and never anything of the request or the answer. At most
// `maxEntries` entries, newest first, kept in "privacy-audit-log.v1.json".
//
// Threads: record() from anywhere returns at once; entries change only on the
// thread the log lives on (the GUI thread), which is also where it is read.
// Every append submits one full rewrite of the file to the log's own serial
// queue, so writes never overlap and the newest list is written last.

#include <QObject>
#include <QUuid>

#include <chrono>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/qt/user_defaults.h"
#include "shared/privacy/ConnectionAudit.h"

namespace corvane {

namespace platform {
class SerialQueue;
}

class PrivacyAuditLog : public QObject, public ConnectionAuditRecorder {
    Q_OBJECT

public:
    using Clock = std::chrono::system_clock;

    struct Entry {
        QUuid id;
        Clock::time_point timestamp;
        std::string host;
        std::string purpose;
        std::string outcome;
        std::optional<int> statusCode;

        // Host, purpose and outcome normalised.
        static Entry make(QUuid id, Clock::time_point timestamp, std::string_view host, std::string_view purpose,
                          std::string_view outcome, std::optional<int> statusCode);
        bool operator==(const Entry&) const = default;
    };

    static constexpr int defaultMaxEntries = 200;
    static constexpr const char* standardLegacyStorageKey = "dev.fennory.corvane.privacyAuditLog.v1";
    static constexpr const char* persistenceQueueLabel = "dev.fennory.corvane.privacy-audit-persist";

    struct Options {
        platform::UserDefaults defaults;  // where the legacy entries may live
        std::string legacyStorageKey = standardLegacyStorageKey;
        std::optional<std::filesystem::path> storageURL;  // none: the default location
        int maxEntries = defaultMaxEntries;               // below 1 counts as 1
    };
    // The program's log: standard defaults, the standard key and location.
    static Options standardOptions();
    // Application Support/Corvane/privacy-audit-log.v1.json.
    static std::filesystem::path defaultStorageURL();

    // Loads the file, or else migrates the legacy value (its key is removed
    // only after a verified write). Stops the process when the storage
    // context refuses the location.
    explicit PrivacyAuditLog(Options options, QObject* parent = nullptr);
    // Appends what is still pending and writes it before returning.
    ~PrivacyAuditLog() override;

    void record(const std::string& host, const std::string& purpose, const std::string& outcome,
                std::optional<int> statusCode = std::nullopt) override;
    // Owner thread: appends what is pending, then waits until every write
    // queued so far is on disk.
    void flush() override;
    // Owner thread: empties the log, removes the legacy value and deletes the
    // file after the writes queued before it.
    void clear();
    // The same, for a delete of all data: from then on entries are kept in
    // memory only, so nothing is written behind the delete.
    void clearAndStopWriting();

    const std::vector<Entry>& entries() const { return entries_; }
    std::vector<Entry> entriesNewestFirst() const;
    const std::filesystem::path& storageURL() const { return storageURL_; }
    int maxEntries() const { return maxEntries_; }

    // ---- the rules, exposed for tests ----
    // Line breaks become spaces (CR LF gives two), ends trimmed.
    static std::string normalizedText(std::string_view text);
    // A URL's lower-case host; a bare host without path or query, lower-cased
    // unless the text holds white space.
    static std::string normalizedHost(std::string_view text);
    // Newest first; equal times by descending upper-case identifier.
    static void sortInLogOrder(std::vector<Entry>& entries);
    static std::string encode(const std::vector<Entry>& entries);
    // One malformed element fails the whole document.
    static std::optional<std::vector<Entry>> decode(std::string_view bytes);
    // None when the file is missing, unreadable or undecodable.
    static std::optional<std::vector<Entry>> loadEntries(const std::filesystem::path& url, int maxEntries);
    static std::vector<Entry> loadLegacyEntries(const platform::UserDefaults& defaults, const std::string& key,
                                                int maxEntries);
    // True only when the file on disk then holds exactly what was encoded.
    static bool persist(const std::vector<Entry>& entries, const std::filesystem::path& url);

signals:
    void entriesChanged();

private:
    struct Pending {
        std::string host, purpose, outcome;
        std::optional<int> statusCode;
    };
    void applyPending();
    void keepUnusableFileAside();
    void sortAndCap();
    void schedulePersist();

    platform::UserDefaults defaults_;
    std::string legacyStorageKey_;
    std::filesystem::path storageURL_;
    int maxEntries_;
    std::vector<Entry> entries_;
    std::mutex pendingLock_;
    std::vector<Pending> pending_;
    std::unique_ptr<platform::SerialQueue> persistenceQueue_;
    bool writingStopped_ = false;
};

}  // namespace corvane
