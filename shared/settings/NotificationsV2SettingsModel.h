#pragma once
// The model behind the second-generation alert settings: loads preferences
// and the ledger document off the GUI thread, derives what the card shows and
// writes every change in change order (each write waits for the one before,
// and a load waits for pending writes so it never brings back older
// preferences). Reads and writes wait briefly while another process holds
// the app-group lock; what still fails is reported, never taken for the
// defaults or for saved. Lives on the GUI thread.

#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <QObject>

#include "shared/rules/NotificationsV2Identity.h"
#include "shared/rules/NotificationsV2SettingsCatalog.h"
#include "shared/rules/NotificationsV2Store.h"
#include "shared/rules/QuietHoursSetting.h"

namespace corvane {

struct NotificationsV2DecisionEntry {
    int id = 0;
    std::string name;
    std::string sentence;
    bool operator==(const NotificationsV2DecisionEntry&) const = default;
};

class NotificationsV2SettingsModel : public QObject {
    Q_OBJECT
public:
    struct Dependencies {
        std::shared_ptr<const NotificationsV2Store> store;
        std::function<std::optional<NotificationsV2Identity>()> identity = [] { return NotificationsV2IdentityResolver::currentIdentity(); };
        // Withdraws pending window-reset reminders of these windows (GUI thread).
        std::function<void(const std::set<std::string>&)> withdrawMuted;
    };

    struct LoadedState {
        NotificationsV2Preferences preferences;
        std::optional<NotificationsV2Document> document;
        bool preferencesRead = true;  // false: another process kept the lock
    };

    // What the card tells the person about the stored preferences.
    enum class StorageProblem {
        none,
        notSaved,  // the latest change did not reach the file
        notRead,   // the preferences could not be read; the card stays locked
    };

    explicit NotificationsV2SettingsModel(Dependencies dependencies, QObject* parent = nullptr);
    ~NotificationsV2SettingsModel() override;

    const std::vector<NotificationsV2SettingsSection>& sections() const { return sections_; }
    const std::vector<NotificationsV2DecisionEntry>& recentDecisions() const { return recentDecisions_; }
    const NotificationsV2Preferences& preferences() const { return preferences_; }
    const std::string& catalogDigest() const { return catalogDigest_; }
    bool isLoaded() const { return isLoaded_; }
    StorageProblem storageProblem() const { return storageProblem_; }
    int usageBasePercent() const { return usageBasePercent_; }
    const std::string& usageLadderText() const { return usageLadderText_; }

    // Starts a background read; loaded() follows on this thread.
    void load(Date now);

    bool isEnabled(const NotificationsV2SettingsRow& row) const;
    void setEnabled(bool enabled, const NotificationsV2SettingsRow& row);
    bool isWindowNotificationEnabled(const std::string& stableWindowID) const;
    void setWindowNotification(bool enabled, const std::string& stableWindowID);
    void setQuietHoursEnabled(bool enabled);
    void setQuietHours(int start, int end);
    // The one quiet-hours setting as the alerts hold it, change time
    // included: one save.
    void setQuietHours(const QuietHoursSetting& setting);
    void setDailyCap(int count);
    void setUsageBasePercent(int percent);
    void setDeliveryEnabled(bool enabled);

    // Blocks until every started write has finished (closing, tests).
    void waitForPendingSaves();

    static NotificationsV2Preferences defaultPreferences() { return {}; }

signals:
    void changed();
    void loaded();

private:
    void applyLoaded(LoadedState state, Date now);
    void saveFinished(bool saved);
    void rebuild(Date now);
    void commit();  // publish, rebuild, save

    Dependencies deps_;
    std::vector<NotificationsV2SettingsSection> sections_;
    std::vector<NotificationsV2DecisionEntry> recentDecisions_;
    NotificationsV2Preferences preferences_;
    std::string catalogDigest_;
    bool isLoaded_ = false;
    StorageProblem storageProblem_ = StorageProblem::none;
    int usageBasePercent_ = 80;
    std::string usageLadderText_;
    std::vector<NotificationsV2CatalogEntry> catalog_;
    std::optional<NotificationsV2Document> document_;
    std::shared_future<bool> preferenceSaveTask_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace corvane
