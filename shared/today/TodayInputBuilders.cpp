/*
 * Turns the app's stored providers, or a snapshot sent to the phone, into one TodayInput. On the
 * local path fromLocalProviders drops disabled providers and hands each other one to fromLocal,
 * which judges its availability and lets localWindows, localWallet and localMoney build their
 * parts under one shared provider key. On the snapshot path fromPresentation does all of this in a
 * single loop, and there the wallet has to be built before the money because credit balances are
 * read back from it. Results are returned by value and no state is kept between calls.
 */
#include "shared/today/TodayInputBuilders.h"

#include <algorithm>
#include <chrono>
#include <cmath>

#include "shared/model/CreditsText.h"
#include "shared/model/ExtraUsage.h"
#include "shared/model/ProviderFailure.h"
#include "shared/naming/CanonicalWindowIdentity.h"
#include "shared/naming/WindowLabelTaxonomy.h"

namespace corvane {

namespace {

// Seconds a stored reading may outlive its window's reset.
constexpr double rolledOverGrace = 60;

// A slug without a canonical form is used as it stands, so an unrecognised provider still gets a
// key.
std::string providerKeyOf(const Provider& provider) {
    return CanonicalWindowIdentity::providerKey(provider.slug).value_or(provider.slug);
}

// The order of the tests matters: 1.2 and positive infinity leave at the first with 10000, and
// -0.1 becomes 0. Writing the second test as fraction < 0 would let a not-a-number value through
// to the integer cast, which is undefined. An ordinary 0.375 gives 3750.
std::int64_t basisPointsOfFraction(double fraction) {
    if (fraction > 1.0) return 10'000;
    if (!(fraction >= 0)) fraction = 0;  // negative or not a number
    return std::int64_t(std::round(fraction * 10'000));  // halves away from zero
}

// The sources are ranked, not compared with each other. Window readings from 10:00 and 10:05 give
// 10:05 even when usageState was read at 10:20; usageState counts only without window states, and
// the spend fetch time only without either.
std::optional<Date> lastReadAt(const Provider& provider) {
    std::optional<Date> latest;
    for (const auto& [label, state] : provider.windowStates)
        if (!latest || state.lastReadAt > *latest) latest = state.lastReadAt;
    if (latest) return latest;
    if (provider.usageState) return provider.usageState->lastReadAt;
    return provider.apiSpendFetchedAt;
}

// The amount is already in minor units and is copied unscaled; only the period's text has to be
// translated.
CorvaneMoneyAmount snapshotAmount(const MobilePresentationSnapshot::Money& money) {
    return CorvaneMoneyAmount{money.amountMinor, money.currency, corvane_money_period::fromV3Spelling(money.period)};
}

}  // namespace

// ---- local ----

TodayInput TodayInput::fromLocalProviders(const std::vector<Provider>& providers, Date now,
                                          std::vector<CorvaneChangeEntry> changes, double stalenessHorizon) {
    // The filter sits here and not in fromLocal, which called directly still builds a disabled
    // provider and passes isEnabled as false to the resolver.
    TodayInput input;
    for (const auto& provider : providers)
        if (provider.enabled) input.providers.push_back(TodayInputProvider::fromLocal(provider, now, stalenessHorizon));
    input.changes = std::move(changes);
    return input;
}

TodayInputProvider TodayInputProvider::fromLocal(const Provider& provider, Date now, double stalenessHorizon) {
    // Computed once and passed down, so that money entries, the wallet, grant ids and fallback
    // window ids all carry the same key.
    const auto key = providerKeyOf(provider);
    provider_data_availability::LocalSignals local;
    local.isEnabled = provider.enabled;
    // These are the same three sources that lastReadAt searches; a new source has to be added in
    // both places, or a provider could count as fetched without a read time.
    local.hasEverFetched =
        !provider.windowStates.empty() || provider.usageState.has_value() || provider.apiSpendFetchedAt.has_value();
    // The same rule as the sign-in notice: a network or service text is a passing failure.
    local.hasExpiredSession = provider.hasExpiredSignIn();
    local.lastReadAt = lastReadAt(provider);

    TodayInputProvider out;
    out.providerKey = key;
    out.displayName = provider.displayName;
    out.availability = provider_data_availability::resolve(local, now, stalenessHorizon);
    out.windows = localWindows(provider, key, now);
    out.wallet = localWallet(provider, key);
    out.money = localMoney(provider, key);
    // The same moment that the staleness check used, so the read time shown and the availability
    // cannot disagree.
    out.readAt = local.lastReadAt;
    // An expired sign-in has already reached the resolver as its own signal, so its text is not
    // stored as a failure too.
    if (const auto failure = ProviderFailure::of(provider); failure && failure->isFailure() && !local.hasExpiredSession)
        out.failure = failure->stored;
    return out;
}

// The provider's limits drive the loop and set the order of the result. A limit without a stored
// state is skipped, and a stored state without a limit never appears.
std::vector<TodayInputWindow> TodayInputProvider::localWindows(const Provider& provider,
                                                               const std::string& providerKey, Date now) {
    std::vector<TodayInputWindow> out;
    for (const auto& cap : provider.multiWindowLimits()) {
        const auto& label = cap.label;
        auto found = provider.windowStates.find(label);
        if (found == provider.windowStates.end()) continue;
        const UsageState& state = found->second;
        // A reading whose window has since rolled over says nothing about the new one.
        if (state.resetAt && std::chrono::duration<double>(now - *state.resetAt).count() > rolledOverGrace) continue;

        TodayInputWindow w;
        // Window selections refer to this id, so an id stored with the reading wins over one
        // derived from slug, key and duration. The last resort looks like "acme:local:Weekly" and
        // changes whenever the label does.
        if (state.usageTruthStableWindowID)
            w.stableWindowID = *state.usageTruthStableWindowID;
        else if (auto id = CanonicalWindowIdentity::stableWindowID(provider.slug, state.windowKey,
                                                                   state.limitWindowSeconds))
            w.stableWindowID = *id;
        else
            w.stableWindowID = providerKey + ":local:" + label;
        w.windowKey = state.windowKey.value_or(label);
        w.durationSeconds = state.limitWindowSeconds;
        // Only known and unknown come out of this function; the age of a reading goes into the
        // provider's availability instead. Without a percentage the figure stays empty, not 0, so
        // nobody takes it for an unused window.
        if (state.directPercent) {
            w.usedBasisPoints = basisPointsOfFraction(*state.directPercent);
            w.usedState = TodayValueState::known;
        } else {
            w.usedState = TodayValueState::unknown;
        }
        w.resetsAt = state.resetAt;
        w.providerReadAt = state.lastReadAt;
        w.rawLabel = label;
        out.push_back(std::move(w));
    }
    return out;
}

std::optional<CorvaneWalletState> TodayInputProvider::localWallet(const Provider& provider,
                                                                  const std::string& providerKey) {
    if (!provider.quotaWallet) return std::nullopt;
    const auto& source = *provider.quotaWallet;
    std::vector<CorvaneWalletGrant> grants;
    for (std::size_t i = 0; i < source.resets.size(); ++i) {
        const auto& reset = source.resets[i];
        // The position keeps two resets of the same type apart, as in "acme#0:weekly" and
        // "acme#1:weekly". It also means that an id follows the place in the list, not the reset
        // itself.
        grants.push_back({providerKey + "#" + std::to_string(i) + ":" + reset.resetType,
                          CorvaneWalletGrant::statusFromProviderReported(reset.status),
                          corvane_wallet_origin::fromProviderReported(reset.origin), reset.grantedAt, reset.expiresAt,
                          reset.title});
    }
    // The wallet's credit balance is a count of credits, not money.
    auto wallet = CorvaneWalletState::make(providerKey, source.bankedResetCount, source.resetDetailsKnown,
                                           std::move(grants), std::nullopt, {}, source.refreshedAt);
    // The balance is copied as the provider gave it, and only if an amount can be read from it;
    // the parsed amount itself is not kept.
    if (credits_text::amount(source.creditsBalance)) wallet.creditsBalance = source.creditsBalance;
    return wallet;
}

std::vector<CorvaneMoneyEntry> TodayInputProvider::localMoney(const Provider& provider,
                                                              const std::string& providerKey) {
    std::vector<CorvaneMoneyEntry> out;
    // Entries without an amount are dropped here, so the callers below need no test of their own.
    auto add = [&](CorvaneMoneySemantic semantic, std::optional<CorvaneMoneyAmount> amount,
                   std::optional<Date> observedAt) {
        if (amount) out.push_back({semantic, std::move(*amount), providerKey, observedAt});
    };
    // A price of unknown source is left out instead of being listed as a figure. The entry has no
    // observation time.
    if (provider.kind == ProviderKind::subscription && provider.monthlyPriceSource != MonthlyPriceSource::unknown)
        add(CorvaneMoneySemantic::subscriptionPrice,
            CorvaneMoneyAmount::fromMajor(provider.monthlyPriceUSD, provider.priceCurrency,
                                          CorvaneMoneyPeriod::calendarMonth),
            std::nullopt);
    // Switched-off extra usage gives no entry even if an amount is still stored. The currency
    // comes from extraUsageCurrency, whatever the amount's field name says.
    if (provider.extraUsage && provider.extraUsage->enabled)
        add(CorvaneMoneySemantic::extraUsage,
            CorvaneMoneyAmount::fromMajor(provider.extraUsage->spentMonthToDateUSD,
                                          provider.extraUsage->extraUsageCurrency, CorvaneMoneyPeriod::calendarMonth),
            provider.extraUsage->lastUpdatedAt);
    // Tried for every kind of provider, subscriptions included, and always in USD.
    add(CorvaneMoneySemantic::spendMonthToDate,
        CorvaneMoneyAmount::fromMajor(provider.apiSpendMTD, "USD", CorvaneMoneyPeriod::calendarMonth),
        provider.apiSpendFetchedAt);
    return out;
}

// ---- phone snapshot ----

TodayInput TodayInput::fromPresentation(const MobilePresentationSnapshot& snapshot,
                                        const std::map<std::string, std::string>& displayNames,
                                        const std::map<std::string, std::string>& rawLabels,
                                        bool desktopUpgradeRequired) {
    TodayInput input;
    for (const auto& source : snapshot.providers) {
        TodayInputProvider p;
        p.providerKey = source.providerKey;
        auto name = displayNames.find(source.providerKey);
        // A key missing from displayNames is passed on as an empty name, which makes the label
        // come from the key.
        p.displayName = WindowLabelTaxonomy::providerLabel(name == displayNames.end() ? std::string() : name->second,
                                                           source.providerKey);
        // Availability is taken over as the snapshot states it, not judged again, which is why
        // this builder needs no current time.
        p.availability = provider_data_availability::fromV3Spelling(source.availability);
        for (const auto& sw : source.windows) {
            TodayInputWindow w;
            w.stableWindowID = sw.stableWindowID;
            w.windowKey = sw.windowKey;
            w.durationSeconds = sw.durationSeconds;
            // A figure of 10400 stays 10400 here, while a local fraction of 1.04 is cut to 10000.
            w.usedBasisPoints = sw.usedPercentBasisPoints;  // unclamped: the phone shows what the desktop saw
            w.usedState = today_value_state::fromV3Spelling(sw.usedPercentState);
            w.resetsAt = sw.resetAt;
            w.providerReadAt = sw.providerReadAt;
            // A scoped weekly window never consults rawLabels. Without a model name its label
            // stays empty, and the catalogue then falls back to the window key.
            if (sw.windowKey == "weekly_scoped") {
                if (sw.scopeModelDisplayName) w.rawLabel = "Weekly · " + *sw.scopeModelDisplayName;
            } else if (auto label = rawLabels.find(sw.stableWindowID); label != rawLabels.end()) {
                w.rawLabel = label->second;
            }
            p.windows.push_back(std::move(w));
        }
        if (source.wallet) {
            const auto& sw = *source.wallet;
            std::vector<CorvaneWalletGrant> grants;
            // The snapshot's list holds expiry times only, so each grant is entered as active,
            // with origin, grant time and title left empty.
            for (std::size_t i = 0; i < sw.resetExpiries.size(); ++i)
                grants.push_back({source.providerKey + "#" + std::to_string(i), CorvaneWalletGrant::Status::active,
                                  std::nullopt, std::nullopt, sw.resetExpiries[i], std::nullopt});
            std::vector<CorvaneMoneyAmount> balances;
            for (const auto& m : sw.creditBalances) balances.push_back(snapshotAmount(m));
            // Reset details count as known when there is an expiry or a total. A total of 0 with
            // no expiries therefore means known to be none, while both missing means not known.
            p.wallet = CorvaneWalletState::make(source.providerKey, sw.bankedResetCount,
                                                !sw.resetExpiries.empty() || sw.resetTotalCount.has_value(),
                                                std::move(grants), std::nullopt, std::move(balances), sw.refreshedAt);
        }
        if (source.spendMtd)
            p.money.push_back({CorvaneMoneySemantic::spendMonthToDate, snapshotAmount(*source.spendMtd),
                               source.providerKey, source.spendObservedAt});
        // Each balance appears twice on purpose of lookup: in the wallet and as a money entry
        // dated by the wallet's refresh. Local providers add no entries of this kind.
        if (p.wallet)
            for (const auto& balance : p.wallet->creditBalances)
                p.money.push_back({CorvaneMoneySemantic::creditBalance, balance, source.providerKey,
                                   p.wallet->refreshedAt});
        p.readAt = source.readAt;
        input.providers.push_back(std::move(p));
    }
    input.changes = RecentlyChangedFeed::changeEntries(snapshot.changes);
    input.desktopUpgradeRequired = desktopUpgradeRequired;
    input.contentID = snapshot.contentID;
    input.contentObservedAt = snapshot.snapshotContentAt;
    return input;
}

}  // namespace corvane
