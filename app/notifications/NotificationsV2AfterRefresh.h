#pragma once
// Starts a second-generation run after each refresh, once its state commit
// is queued. The carrier is what the LAN daemon and the relay serve: the
// state file as committed, its mobile sidecar back-filled by the core. The
// account is the first one the rules ever ran for (the relay account id
// when one was stored by then, else this installation's identifier), kept in
// the app-group suite: the relay id is made late and replaced after a
// refused upload, and a new account would post every current notice again.
// So the run (and the delivery switch that silences the first generation)
// always has the same someone to run for.

#include "app/notifications/NotificationsV2Launcher.h"
#include "app/refresh/RefreshServices.h"

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace corvane {

class NotificationsV2AfterRefresh final : public RefreshCommitFollowUp {
public:
    struct Options {
        NotificationsV2Launcher* launcher = nullptr;
        // The committed state file.
        std::filesystem::path stateURL;
        // Worker, until an account is stored; empty: relay_account_id.txt if
        // present (never created).
        std::function<std::optional<std::string>()> relayAccountId;
        // Worker; empty: the app-group suite.
        std::function<std::optional<platform::UserDefaults>()> appGroupDefaults;
        // Worker; empty: the core's back-fill.
        std::function<MobileCarrierBackfillResult(const std::string&)> backfill;
        std::function<Date()> now = dateNow;
        // No pairing state exists yet.
        std::function<bool()> needsPairingRepair = [] { return false; };
    };

    explicit NotificationsV2AfterRefresh(Options options);

    // `foreground` in the window instance, `background` in the background one.
    void setEntryPoint(NotificationEngineV2::EntryPoint entryPoint) { entryPoint_ = entryPoint; }
    NotificationEngineV2::EntryPoint entryPoint() const { return entryPoint_; }

    void stateCommitted(ProviderStore& store, std::uint64_t generation) override;

    // The carrier bytes of a state file: its sidecar back-filled, or the file
    // as it is when the core has nothing to add; none when unreadable.
    static std::optional<std::string> carrierBytes(
        const std::filesystem::path& stateURL,
        const std::function<MobileCarrierBackfillResult(const std::string&)>& backfill);
    // The stored relay account id, normalised; none without one.
    static std::optional<std::string> storedRelayAccountId();

private:
    Options options_;
    NotificationEngineV2::EntryPoint entryPoint_ = NotificationEngineV2::EntryPoint::foreground;
};

}  // namespace corvane
