#pragma once
// The one observable store of providers, budget, privacy and refresh
// settings. Lives on the main thread; every change is published by signal
// and saved to state.json unless a suppressed batch is open.

#include <QObject>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "shared/model/JsonCoding.h"
#include "shared/model/Provider.h"
#include "shared/model/ProviderTypes.h"
#include "shared/store/LimitRenewalLedger.h"
#include "shared/store/PersistedState.h"
#include "shared/store/PersistenceCoordinator.h"
#include "shared/store/UsageTruthAdapter.h"

namespace corvane {

// The menu bar's change tracking, which the state file carries. Until the
// menu-bar preferences hook in, the store keeps the maps it loaded so they
// survive every rewrite.
struct MenuBarChangeTracking {
    std::function<std::map<std::string, double>()> previousPercents;
    std::function<std::map<std::string, Date>()> usageChangedAt;
    std::function<void(std::map<std::string, double>)> setPreviousPercents;
};

class ProviderStore : public QObject {
    Q_OBJECT

public:
    static constexpr const char* budgetMonitoringEnabledDefaultsKey = "corvane.budget.enabled";
    static constexpr const char* refreshIntervalDefaultsKey = "halvorin.refresh.intervalMin";

    struct Options {
        // Default: ProviderStorePersistence::save to the state file location.
        ProviderStorePersistenceCoordinator::Writer writer;
        // Default: ProviderStorePersistence::storeURL().
        std::optional<std::filesystem::path> stateURL;
        MenuBarChangeTracking menuBarTracking;
    };

    // Created on first use, never destroyed. Must first be reached on the
    // main thread.
    static ProviderStore& shared();

    // Loads the state file (or seeds from the catalogue) and saves once.
    explicit ProviderStore(QObject* parent = nullptr);
    explicit ProviderStore(Options options, QObject* parent = nullptr);
    ~ProviderStore() override;

    // ---- persisted properties: every write saves unless suppressed ----
    const std::vector<Provider>& providers() const { return providers_; }
    void setProviders(std::vector<Provider> providers);
    // An in-place change through the property; saves like a write.
    void modifyProviders(const std::function<void(std::vector<Provider>&)>& change);
    double monthlyBudgetUSD() const { return monthlyBudgetUSD_; }
    void setMonthlyBudgetUSD(double value);
    bool budgetMonitoringEnabled() const { return budgetMonitoringEnabled_; }
    void setBudgetMonitoringEnabled(bool value);
    const PrivacyMode& privacy() const { return privacy_; }
    void setPrivacy(PrivacyMode value);
    double refreshIntervalMin() const { return refreshIntervalMin_; }
    void setRefreshIntervalMin(double value);
    // Any of the three surface switches; writing sets those three and clears
    // the other two.
    bool privacyMode() const;
    void setPrivacyMode(bool value);

    const std::vector<CorvaneLimitRenewalEvent>& recentLimitRenewals() const { return recentLimitRenewals_; }
    // Not saved: a start takes the time of the newest stored reading of an
    // enabled provider, so the figures it shows keep their time until the
    // first refresh ends (one waiting at a locked keyring may take long).
    const std::optional<Date>& lastRefreshedAt() const { return lastRefreshedAt_; }
    // When the last refresh walk ran, whether or not it read anything; set
    // before its results are applied, so what they make shows it.
    const std::optional<Date>& lastWalkAt() const { return lastWalkAt_; }
    void setLastWalkAt(Date at) { lastWalkAt_ = at; }
    void setLastRefreshedAt(std::optional<Date> value);

    // ---- operations ----
    void add(const Provider& provider);
    // The person's edit of one record; pricing a catalogue offer or switching
    // it on takes it up.
    void update(const Provider& provider);
    // Merges refreshed copies by id; unknown ids are dropped, order kept.
    // An id given twice: the later copy wins.
    void update(const std::vector<Provider>& refreshed);
    void remove(const Provider& provider);  // saves even when nothing matched
    // Flips `enabled`; a catalogue offer is taken up (switched on).
    void toggle(const Provider& provider);
    void applyCompletedRefresh(const std::vector<Provider>& refreshed,
                               const std::map<std::string, double>& previousPercents, Date observedAt);
    // Queues a refresh save whatever the suppression depth; returns its
    // generation.
    std::uint64_t commit(Date observedAt, UsageTruthSidecarBuilder usageTruthBuilder);
    void persistSnapshot();

    // Saves nothing by itself, also when the depth drops back to 0.
    class SuppressionScope {
    public:
        explicit SuppressionScope(ProviderStore& store);
        ~SuppressionScope();
        SuppressionScope(const SuppressionScope&) = delete;
        SuppressionScope& operator=(const SuppressionScope&) = delete;

    private:
        ProviderStore& store_;
    };
    template <class F>
    decltype(auto) withAutomaticPersistenceSuppressed(F&& body) {
        SuppressionScope scope(*this);
        return std::forward<F>(body)();
    }
    int automaticPersistenceSuppressionDepth() const { return suppressionDepth_; }

    CorvanePersistedState makePersistedState() const;
    ProviderStorePersistenceCoordinator& persistenceCoordinator() { return *coordinator_; }
    // Returns once every save queued before the call is on disk (or failed).
    // The shared store lives to the end of the process: its owner calls this
    // before the process ends, or the last edits are lost.
    void waitForPendingSaves() { coordinator_->drain(); }
    void setMenuBarChangeTracking(MenuBarChangeTracking tracking);

    // ---- spend totals (any thread) ----
    static double subscriptionMonthlySpend(const std::vector<Provider>& providers, const std::string& displayCurrency);
    static double extraUsageMonthSoFar(const std::vector<Provider>& providers, const std::string& displayCurrency);
    static double apiMonthSoFarSpend(const std::vector<Provider>& providers, const std::string& displayCurrency);
    static double monthlySpend(const std::vector<Provider>& providers, const std::string& displayCurrency);
    static bool monthlySpendUsesApproximateFX(const std::vector<Provider>& providers,
                                              const std::string& displayCurrency);
    static bool hasUnknownSubscriptionPrice(const std::vector<Provider>& providers);
    static bool subscriptionSpendIsEstimated(const std::vector<Provider>& providers);
    // What a spend figure says of the subscription prices in it: an enabled
    // subscription without a price, else one priced by the catalogue's
    // estimate, else nothing.
    enum class PriceNote { none, estimated, notSet };
    static PriceNote subscriptionPriceNote(const std::vector<Provider>& providers);

    // ---- spend totals and budget of this store ----
    static std::string displayCurrency();
    double subscriptionMonthlySpend() const { return subscriptionMonthlySpend(providers_, displayCurrency()); }
    double extraUsageMonthSoFar() const { return extraUsageMonthSoFar(providers_, displayCurrency()); }
    double apiMonthSoFarSpend() const { return apiMonthSoFarSpend(providers_, displayCurrency()); }
    double monthlySpend() const { return monthlySpend(providers_, displayCurrency()); }
    bool monthlySpendUsesApproximateFX() const { return monthlySpendUsesApproximateFX(providers_, displayCurrency()); }
    bool hasUnknownSubscriptionPrice() const { return hasUnknownSubscriptionPrice(providers_); }
    bool isBudgetMonitoringActive() const;
    double effectiveBudgetUSD() const;
    double monthlyBudgetInDisplayCurrency() const;
    double effectiveBudgetInDisplayCurrency() const;
    double budgetRatio() const;
    std::string budgetMonitoringModeTitle() const;

    // Applied to stored providers at start-up only; exposed for tests.
    static std::vector<Provider> migrateStoredProviders(const std::vector<Provider>& stored);
    // "state.json.unreadable-20260105T120000Z" beside the original.
    static std::filesystem::path unreadableCopyURL(const std::filesystem::path& stateURL, Date now);

signals:
    // Before any published property changes.
    void willChange();
    void providersChanged();
    void monthlyBudgetUSDChanged(double value);
    void budgetMonitoringEnabledChanged(bool value);
    void privacyChanged();
    void refreshIntervalMinChanged(double value);
    void recentLimitRenewalsChanged();
    void lastRefreshedAtChanged();

private:
    void startUp(const std::filesystem::path& stateURL);
    void apply(const CorvanePersistedState& document);
    void mirrorBudgetMonitoring() const;
    void keepUnreadableFileAside(const std::filesystem::path& stateURL, const StateFileError& error);
    void restoreMirroredSettings();

    std::vector<Provider> providers_;
    double monthlyBudgetUSD_ = 0;
    bool budgetMonitoringEnabled_ = false;
    PrivacyMode privacy_;
    double refreshIntervalMin_ = 5;
    std::vector<CorvaneLimitRenewalEvent> recentLimitRenewals_;
    std::optional<Date> lastRefreshedAt_;
    std::optional<Date> lastWalkAt_;
    std::unique_ptr<ProviderStorePersistenceCoordinator> coordinator_;
    int suppressionDepth_ = 0;

    MenuBarChangeTracking menuBarTracking_;
    std::map<std::string, double> loadedPreviousPercents_;
    std::map<std::string, Date> loadedUsageChangedAt_;
};

}  // namespace corvane
