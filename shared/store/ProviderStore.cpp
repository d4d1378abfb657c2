/*
 * Holds the provider list and its settings in memory, announces changes through Qt signals and
 * passes snapshots to the persistence coordinator. A start applies the loaded file, or seeds from
 * the catalogue, inside one suppressed batch and then queues a single save. Afterwards each setter
 * of a saved value announces, changes, announces again and queues a save; the list operations go
 * through setProviders() for this. A refresh takes two steps: applyCompletedRefresh() changes
 * memory without saving, and commit() queues the write that rebuilds the usage-truth sidecar. The
 * static spend functions work on the list they are given and add rounded cents in one currency.
 */
#include "shared/store/ProviderStore.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <system_error>

#include "shared/model/CurrencyFX.h"
#include "shared/model/ProviderCatalog.h"
#include "platform/base/kept_aside.h"
#include "shared/shell/AppLog.h"
#include "shared/shell/StoredFileResets.h"
#include "shared/storage/CorvaneStorageContext.h"

namespace corvane {

namespace fs = std::filesystem;

namespace {

constexpr const char* logCategory = "provider-store";

// The coordinator's default builder, used when a refresh brings none of its own. It ignores its
// three inputs and answers invalid.
UsageTruthV2LegacyAdapter::BuildOutcome declineEveryInput(const std::string&, const std::string&, const std::string&) {
    return UsageTruthV2LegacyAdapter::BuildOutcome::invalid();
}

}  // namespace

// ---------------------------------------------------------------- lifecycle

ProviderStore& ProviderStore::shared() {
    // The static local is initialised once even if threads race for it. The object is not deleted,
    // so its destructor does not run at exit.
    static ProviderStore* store = new ProviderStore();
    return *store;
}

ProviderStore::ProviderStore(QObject* parent) : ProviderStore(Options{}, parent) {}

ProviderStore::ProviderStore(Options options, QObject* parent) : QObject(parent) {
    ProviderStorePersistenceCoordinator::Writer writer = options.writer;
    if (!writer) writer = [](const CorvanePersistedState& s) { return ProviderStorePersistence::save(s); };
    // There is no sidecar yet; apply() seeds it once the file has been read. The coordinator must
    // exist before startUp(), which queues the first save.
    coordinator_ = std::make_unique<ProviderStorePersistenceCoordinator>(std::nullopt, declineEveryInput,
                                                                         std::move(writer));
    // Must be set before startUp(): apply() hands the loaded percentages to it, and the first
    // snapshot reads from it.
    menuBarTracking_ = std::move(options.menuBarTracking);
    fs::path url;
    if (options.stateURL) {
        url = *options.stateURL;
    } else {
        try {
            url = ProviderStorePersistence::storeURL();
        } catch (const std::exception& e) {
            // url stays empty, which startUp() takes as nothing to load, so the store starts from
            // the catalogue.
            AppLog::error(std::string("provider state location unavailable: ") + e.what(), logCategory);
        }
    }
    startUp(url);
}

ProviderStore::~ProviderStore() = default;

void ProviderStore::startUp(const fs::path& stateURL) {
    ProviderStorePersistence::LoadResult loaded;
    if (!stateURL.empty()) loaded = ProviderStorePersistence::loadDetailed(stateURL);
    // A refused location is left out because that path is outside the allowed storage, so nothing
    // there is set aside. A missing file has no error and gives false as well.
    const bool unreadable =
        !loaded.state && loaded.error && loaded.error->kind != StateFileError::Kind::refusedLocation;
    if (unreadable) keepUnreadableFileAside(stateURL, *loaded.error);

    // One batch: readers of the file never see a half-applied start.
    {
        // Each setter below would otherwise queue its own save. Leaving the scope does not save
        // either, which is why persistSnapshot() follows the block.
        SuppressionScope batch(*this);
        if (loaded.state) {
            apply(*loaded.state);
        } else {
            setProviders(ProviderCatalog::seedV2());
            // Skipped on a plain first start; only a file that could not be used calls for the
            // second copies.
            if (unreadable) restoreMirroredSettings();
        }
    }
    // Needed for a seeded start, where setBudgetMonitoringEnabled() may not have run and the
    // shared copy could differ from the member.
    mirrorBudgetMonitoring();
    persistSnapshot();
}

// Called inside the startUp() batch, so its setters signal but do not save. The sidecar goes
// straight to the coordinator, because the store's own snapshots are made without one.
void ProviderStore::apply(const CorvanePersistedState& d) {
    coordinator_->seedUsageTruthV2(d.usageTruthV2);
    setProviders(migrateStoredProviders(d.providers));
    // The figures read before the restart are still the last reading.
    setLastRefreshedAt(SnapshotFreshness::latestEnabledContentReadAt(providers_));
    setMonthlyBudgetUSD(d.monthlyBudgetUSD);
    setBudgetMonitoringEnabled(d.budgetMonitoringEnabled);
    setPrivacy(d.resolvedPrivacy());
    setRefreshIntervalMin(d.refreshIntervalMin);
    auto defaults = CorvaneStorageContext::current().standardDefaults();
    // The file only fills a gap here: an interval already in the defaults is left alone.
    if (!defaults.contains(refreshIntervalDefaultsKey)) defaults.setDouble(refreshIntervalDefaultsKey, d.refreshIntervalMin);
    // These two serve makePersistedState() when no tracking callbacks are set, so a save does not
    // wipe what was loaded.
    loadedPreviousPercents_ = d.menuBarPreviousPercents;
    loadedUsageChangedAt_ = d.usageChangedAt;
    if (menuBarTracking_.setPreviousPercents) menuBarTracking_.setPreviousPercents(d.menuBarPreviousPercents);
    emit willChange();
    recentLimitRenewals_ = d.recentLimitRenewals;
    emit recentLimitRenewalsChanged();
}

fs::path ProviderStore::unreadableCopyURL(const fs::path& stateURL, Date now) {
    return platform::keptAsideCopyPath(stateURL, now);
}

void ProviderStore::keepUnreadableFileAside(const fs::path& stateURL, const StateFileError& error) {
    // The seeded start rewrites state.json at once; keep what was there.
    platform::StoredFileReset reset;
    reset.store = stored_file_store::providerState;
    reset.file = stateURL;
    // Reads like "notAnObject: the provider state is not a JSON object".
    reset.problem = std::string(toString(error.kind)) + ": " + error.message;
    reset.outcome = "starting from the built-in catalogue";
    reset.at = dateNow();
    reset.logCategory = logCategory;
    platform::keepAsideAndReport(std::move(reset));
}

void ProviderStore::restoreMirroredSettings() {
    // Two settings have a second copy in the defaults suites: the budget
    // alerts switch and the refresh interval.
    const auto& context = CorvaneStorageContext::current();
    // Either the suite or the key may be absent; the switch then keeps the value it has.
    if (auto group = context.appGroupDefaults(std::string(CorvaneStorageContext::sharedGroupIdentifier)))
        if (auto enabled = group->boolValue(budgetMonitoringEnabledDefaultsKey)) setBudgetMonitoringEnabled(*enabled);
    // Takes only finite intervals of at least 1. A stored 0, 0.5 or NaN is ignored and the current
    // interval stays.
    if (auto interval = context.standardDefaults().doubleValue(refreshIntervalDefaultsKey);
        interval && std::isfinite(*interval) && *interval >= 1)
        setRefreshIntervalMin(*interval);
}

// ---------------------------------------------------------------- migration

std::vector<Provider> ProviderStore::migrateStoredProviders(const std::vector<Provider>& stored) {
    // Stored rows come first, in their own order, and none is dropped. Catalogue rows that are not
    // among them follow.
    const std::vector<Provider> catalogue = ProviderCatalog::seedV2();
    static const std::pair<const char*, const char*> renamedSlugs[] = {
        {"openai", "openai-api"}, {"anthropic", "anthropic-api"}, {"gemini", "gemini-api"},
        {"openrouter", "openrouter-api"}};
    std::vector<Provider> result;
    result.reserve(stored.size() + catalogue.size());
    for (Provider p : stored) {
        // Renaming has to precede the catalogue lookup, which matches by slug: a stored openai row
        // becomes openai-api and then finds its row.
        for (const auto& [from, to] : renamedSlugs)
            if (p.slug == from) {
                p.slug = to;
                break;
            }
        // Remembered before the catalogue step, so a row that came with a key keeps its own and
        // only a row without one gets the catalogue's.
        const bool hadVaultKey = p.vaultKey.has_value();
        if (p.vaultKey && *p.vaultKey == "openai_api_key") p.vaultKey = "openai_admin_api_key";
        auto row = std::find_if(catalogue.begin(), catalogue.end(), [&](const Provider& c) { return c.slug == p.slug; });
        if (row != catalogue.end()) {
            // brandHex and marketingUrl always follow the catalogue, while a stored plan tier is
            // kept and only a missing one is filled.
            p.brandHex = row->brandHex;
            p.marketingUrl = row->marketingUrl;
            if (!p.planTier) p.planTier = row->planTier;
            if (!hadVaultKey) p.vaultKey = row->vaultKey;
            // A stored reason wins. Otherwise the flag and the reason are taken from the catalogue
            // row together.
            if (!p.betaReason && row->isBeta) {
                p.isBeta = true;
                p.betaReason = row->betaReason;
            }
        }
        // Must follow the catalogue step, which may just have marked the row as beta. Without a
        // usage connector the row is switched off, and its spend, fetch time and error are cleared
        // so that no earlier figure stays on it.
        if (p.isBeta && !p.hasUsageConnector()) {
            p.enabled = false;
            p.apiSpendMTD.reset();
            p.apiSpendFetchedAt.reset();
            p.apiSpendError.reset();
        }
        result.push_back(std::move(p));
    }
    // Catalogue rows are compared with the migrated rows alone, not with those appended here. The
    // slugs are already the new ones, so a stored openai row keeps openai-api from being added a
    // second time.
    const std::size_t migrated = result.size();
    for (const auto& row : catalogue) {
        bool present = std::any_of(result.begin(), result.begin() + migrated,
                                   [&](const Provider& p) { return p.slug == row.slug; });
        if (!present) result.push_back(row);
    }
    return result;
}

// ---------------------------------------------------------------- properties

void ProviderStore::setProviders(std::vector<Provider> providers) {
    // willChange goes out before the value changes and the specific signal after it, so a directly
    // connected listener sees first the old and then the new value. The save comes last because
    // the snapshot reads the members. An equal value is not filtered out: it signals and saves
    // again.
    emit willChange();
    providers_ = std::move(providers);
    emit providersChanged();
    persistSnapshot();
}

void ProviderStore::modifyProviders(const std::function<void(std::vector<Provider>&)>& change) {
    // Editing a copy gives one pair of signals and one save for a whole series of edits, and
    // leaves the stored list intact if change throws.
    std::vector<Provider> copy = providers_;
    change(copy);
    setProviders(std::move(copy));
}

void ProviderStore::setMonthlyBudgetUSD(double value) {
    emit willChange();
    monthlyBudgetUSD_ = value;
    emit monthlyBudgetUSDChanged(value);
    persistSnapshot();
}

void ProviderStore::setBudgetMonitoringEnabled(bool value) {
    emit willChange();
    budgetMonitoringEnabled_ = value;
    emit budgetMonitoringEnabledChanged(value);
    // A SuppressionScope holds back the save but not this copy, which is written at once.
    mirrorBudgetMonitoring();
    persistSnapshot();
}

void ProviderStore::setPrivacy(PrivacyMode value) {
    emit willChange();
    privacy_ = value;
    emit privacyChanged();
    persistSnapshot();
}

void ProviderStore::setRefreshIntervalMin(double value) {
    emit willChange();
    refreshIntervalMin_ = value;
    emit refreshIntervalMinChanged(value);
    persistSnapshot();
}

bool ProviderStore::privacyMode() const {
    // One hidden place is enough, so a mixed setting reads as true. Writing that true back through
    // setPrivacyMode() replaces the mix with what PrivacyMode::migrated() makes of it.
    return privacy_.hideOnMenuBar || privacy_.hideOnWidget || privacy_.hideInOverview;
}

void ProviderStore::setPrivacyMode(bool value) { setPrivacy(PrivacyMode::migrated(value)); }

// Queues no save, since the value is not part of the stored document; after a restart apply()
// derives it from the providers' read times.
void ProviderStore::setLastRefreshedAt(std::optional<Date> value) {
    emit willChange();
    lastRefreshedAt_ = value;
    emit lastRefreshedAtChanged();
}

void ProviderStore::setMenuBarChangeTracking(MenuBarChangeTracking tracking) { menuBarTracking_ = std::move(tracking); }

void ProviderStore::mirrorBudgetMonitoring() const {
    auto suite = CorvaneStorageContext::current().appGroupDefaults(
        std::string(CorvaneStorageContext::sharedGroupIdentifier));
    if (suite) suite->setBool(budgetMonitoringEnabledDefaultsKey, budgetMonitoringEnabled_);
}

// ---------------------------------------------------------------- operations

void ProviderStore::add(const Provider& provider) {
    auto copy = providers_;
    copy.push_back(provider);
    setProviders(std::move(copy));
}

void ProviderStore::update(const Provider& provider) {
    auto it = std::find_if(providers_.begin(), providers_.end(), [&](const Provider& p) { return p.id() == provider.id(); });
    // An unknown id ends here, with no signals and no save.
    if (it == providers_.end()) return;
    auto copy = providers_;
    // The index found in providers_ also fits the copy, which has the same order.
    Provider& target = copy[std::size_t(it - providers_.begin())];
    target = provider;
    // A price the person set, or switching an offer on, takes it up.
    if (target.catalogueOffer && (target.enabled || target.monthlyPriceSource == MonthlyPriceSource::userConfirmed))
        target.takeUp();
    setProviders(std::move(copy));
}

void ProviderStore::update(const std::vector<Provider>& refreshed) {
    if (refreshed.empty()) return;
    // Merging walks the stored list, so the order is kept and a refreshed row whose id is no
    // longer stored is ignored. A provider removed while a refresh was running therefore does not
    // come back.
    std::map<QUuid, const Provider*> byId;
    for (const auto& p : refreshed) byId[p.id()] = &p;  // a later copy of an id wins
    std::vector<Provider> merged;
    merged.reserve(providers_.size());
    for (const auto& stored : providers_) {
        auto it = byId.find(stored.id());
        merged.push_back(it != byId.end() ? *it->second : stored);
    }
    setProviders(std::move(merged));
}

void ProviderStore::remove(const Provider& provider) {
    auto copy = providers_;
    // Drops each row with this id. Without a match the unchanged list is still announced and
    // saved.
    std::erase_if(copy, [&](const Provider& p) { return p.id() == provider.id(); });
    setProviders(std::move(copy));
}

void ProviderStore::toggle(const Provider& provider) {
    auto it = std::find_if(providers_.begin(), providers_.end(), [&](const Provider& p) { return p.id() == provider.id(); });
    if (it == providers_.end()) return;
    auto copy = providers_;
    auto& target = copy[std::size_t(it - providers_.begin())];
    // An offer is off; switching it on takes it up.
    target.catalogueOffer = false;
    target.enabled = !target.enabled;
    setProviders(std::move(copy));
}

void ProviderStore::applyCompletedRefresh(const std::vector<Provider>& refreshed,
                                          const std::map<std::string, double>& previousPercents, Date observedAt) {
    // Without the scope, update() would queue a save that carries the previous sidecar. Writing
    // the refreshed state is left to commit().
    SuppressionScope scope(*this);
    update(refreshed);
    // Has to follow update(), because the ledger is given the merged providers_ together with the
    // percentages from before.
    auto renewals = CorvaneLimitRenewalLedger::updated(recentLimitRenewals_, providers_, previousPercents, observedAt);
    emit willChange();
    recentLimitRenewals_ = std::move(renewals);
    emit recentLimitRenewalsChanged();
}

std::uint64_t ProviderStore::commit(Date observedAt, UsageTruthSidecarBuilder usageTruthBuilder) {
    // The snapshot is taken now, so changes made after this call are not in this write.
    // suppressionDepth_ is not consulted, unlike in persistSnapshot().
    CorvanePersistedState state = makePersistedState();
    // Must be read before state is moved into the call below. observedAt stands in when no
    // provider has a content time.
    const Date contentAt = SnapshotFreshness::latestContentReadAt(state.providers).value_or(observedAt);
    return coordinator_->enqueueRefresh(std::move(state), contentAt, observedAt, std::move(usageTruthBuilder));
}

void ProviderStore::persistSnapshot() {
    // A change made under suppression is not remembered as pending, so whoever opens a scope has
    // to see to the save afterwards.
    if (suppressionDepth_ > 0) return;
    coordinator_->enqueuePreservingUsageTruth(makePersistedState());
}

// A counter and not a flag, so scopes can nest: when an inner one ends, the depth falls from 2 to
// 1 and saving stays off until the outer one ends too.
ProviderStore::SuppressionScope::SuppressionScope(ProviderStore& store) : store_(store) { ++store_.suppressionDepth_; }

ProviderStore::SuppressionScope::~SuppressionScope() {
    if (store_.suppressionDepth_ > 0) --store_.suppressionDepth_;
}

CorvanePersistedState ProviderStore::makePersistedState() const {
    // A live tracker wins over the loaded values; each of the two callbacks is checked separately.
    auto previous = menuBarTracking_.previousPercents ? menuBarTracking_.previousPercents() : loadedPreviousPercents_;
    auto changed = menuBarTracking_.usageChangedAt ? menuBarTracking_.usageChangedAt() : loadedUsageChangedAt_;
    // The sidecar is passed as absent because the coordinator supplies it when the job runs,
    // either kept or rebuilt.
    return CorvanePersistedState::make(providers_, monthlyBudgetUSD_, budgetMonitoringEnabled_, privacy_,
                                       CurrencyFX::normalizedCurrency(CurrencyFX::displayCurrency()),
                                       refreshIntervalMin_, std::move(previous), std::move(changed),
                                       recentLimitRenewals_, std::nullopt);
}

// ---------------------------------------------------------------- spend totals

namespace {
bool isEnabledSubscription(const Provider& p) { return p.enabled && p.kind == ProviderKind::subscription; }
}  // namespace

namespace {
// Each part rounded to the cent as it is shown before it is added, so a
// total reads as the sum of the amounts beside it ($14.875 counts as $14.88).
struct ShownSum {
    // Whole cents, so adding many amounts brings no floating-point drift.
    std::int64_t minor = 0;
    // Two prices of 14.875 give 1488 + 1488 = 2976, or 29.76. Adding first and rounding once would
    // give 29.75, which does not match two lines of 14.88.
    void add(double amount) { minor += CurrencyFX::shownMinorUnits(amount, CurrencyFX::MoneyDigits::cents); }
    double value() const { return static_cast<double>(minor) / 100.0; }
};
}  // namespace

double ProviderStore::subscriptionMonthlySpend(const std::vector<Provider>& providers, const std::string& currency) {
    ShownSum total;
    for (const auto& p : providers) {
        if (!isEnabledSubscription(p) || p.monthlyPriceSource == MonthlyPriceSource::unknown) continue;
        // The amount is treated as being in priceCurrency, whatever the method's name suggests,
        // and is converted before it is rounded.
        total.add(CurrencyFX::convert(p.monthlySubscriptionPriceForTotalsUSD(), p.priceCurrency, currency));
    }
    return total.value();
}

double ProviderStore::extraUsageMonthSoFar(const std::vector<Provider>& providers, const std::string& currency) {
    ShownSum total;
    for (const auto& p : providers) {
        if (!isEnabledSubscription(p) || !p.extraUsage) continue;
        // spentMonthToDateUSD is likewise treated as an amount in extraUsageCurrency.
        total.add(CurrencyFX::convert(p.extraUsage->spentMonthToDateUSD, p.extraUsage->extraUsageCurrency, currency));
    }
    return total.value();
}

double ProviderStore::apiMonthSoFarSpend(const std::vector<Provider>& providers, const std::string& currency) {
    ShownSum total;
    for (const auto& p : providers) {
        // An API row without a spend figure is skipped, so the total covers only what has been
        // reported.
        if (!p.enabled || p.kind != ProviderKind::api || !p.apiSpendMTD) continue;
        total.add(CurrencyFX::convert(*p.apiSpendMTD, "USD", currency));
    }
    return total.value();
}

double ProviderStore::monthlySpend(const std::vector<Provider>& providers, const std::string& currency) {
    // The parts are already rounded subtotals, so the total agrees with them as shown: 29.76, 5.10
    // and 0.04 give 34.90.
    ShownSum total;
    for (double part : {subscriptionMonthlySpend(providers, currency), extraUsageMonthSoFar(providers, currency),
                        apiMonthSoFarSpend(providers, currency)})
        total.add(part);
    return total.value();
}

bool ProviderStore::monthlySpendUsesApproximateFX(const std::vector<Provider>& providers, const std::string& currency) {
    for (const auto& p : providers) {
        if (!p.enabled) continue;
        // A price that is not set is left out of the subscription total, so its currency must not
        // mark that total as approximate.
        if (p.kind == ProviderKind::subscription && p.monthlyPriceSource != MonthlyPriceSource::unknown &&
            CurrencyFX::usesApproximateFX(p.priceCurrency, currency))
            return true;
        // Zero is zero in each currency, so an amount of 0 needs no approximate rate.
        if (p.extraUsage && p.extraUsage->spentMonthToDateUSD != 0 &&
            CurrencyFX::usesApproximateFX(p.extraUsage->extraUsageCurrency, currency))
            return true;
        if (p.kind == ProviderKind::api && p.apiSpendMTD && CurrencyFX::usesApproximateFX("USD", currency))
            return true;
    }
    return false;
}

bool ProviderStore::hasUnknownSubscriptionPrice(const std::vector<Provider>& providers) {
    // Wider than the name suggests: a catalogue estimate counts here as well as a price that is
    // not set.
    return std::any_of(providers.begin(), providers.end(), [](const Provider& p) {
        return isEnabledSubscription(p) && (p.monthlyPriceSource == MonthlyPriceSource::catalogEstimate ||
                                            p.monthlyPriceSource == MonthlyPriceSource::unknown);
    });
}

bool ProviderStore::subscriptionSpendIsEstimated(const std::vector<Provider>& providers) {
    return std::any_of(providers.begin(), providers.end(), [](const Provider& p) {
        return isEnabledSubscription(p) && p.monthlyPriceSource == MonthlyPriceSource::catalogEstimate;
    });
}

ProviderStore::PriceNote ProviderStore::subscriptionPriceNote(const std::vector<Provider>& providers) {
    // A missing price outranks an estimate: with one row of each, the answer is notSet.
    const bool notSet = std::any_of(providers.begin(), providers.end(), [](const Provider& p) {
        return isEnabledSubscription(p) && p.monthlyPriceSource == MonthlyPriceSource::unknown;
    });
    if (notSet) return PriceNote::notSet;
    return subscriptionSpendIsEstimated(providers) ? PriceNote::estimated : PriceNote::none;
}

std::string ProviderStore::displayCurrency() { return CurrencyFX::displayCurrency(); }

// Needs both the switch and a positive amount, so a budget of 0 counts as off even with the switch
// on.
bool ProviderStore::isBudgetMonitoringActive() const { return budgetMonitoringEnabled_ && monthlyBudgetUSD_ > 0; }

double ProviderStore::effectiveBudgetUSD() const { return isBudgetMonitoringActive() ? monthlyBudgetUSD_ : 0; }

// Ignores the switch; effectiveBudgetInDisplayCurrency() is the one that gives 0 while monitoring
// is off.
double ProviderStore::monthlyBudgetInDisplayCurrency() const {
    return CurrencyFX::convert(monthlyBudgetUSD_, "USD", displayCurrency());
}

double ProviderStore::effectiveBudgetInDisplayCurrency() const {
    return isBudgetMonitoringActive() ? monthlyBudgetInDisplayCurrency() : 0;
}

double ProviderStore::budgetRatio() const {
    if (!isBudgetMonitoringActive()) return 0;
    const double budget = monthlyBudgetInDisplayCurrency();
    // Written as a negated comparison so that NaN also ends here.
    if (!(budget > 0)) return 0;  // a conversion that zeroes the budget must not divide by 0
    // Capped at 1: spending 12.50 of 50 gives 0.25, while 75 of 50 gives 1.0 and not 1.5, so the
    // size of an overspend cannot be read from this value.
    return std::min(monthlySpend() / budget, 1.0);
}

std::string ProviderStore::budgetMonitoringModeTitle() const {
    return isBudgetMonitoringActive() ? "Budget monitoring" : "Cost monitoring";
}

}  // namespace corvane

#include "moc_ProviderStore.cpp"
