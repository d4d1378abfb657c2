#pragma once
// The one neutral value every Today-style surface reads: providers with
// their windows in basis points, wallet and money, plus the recent changes
// and where the data came from. Built from the local providers or from a
// phone presentation snapshot (TodayInputBuilders.h); everything after that
// is a pure function of it and a moment. Plain immutable values.

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "shared/kit/DataAvailability.h"
#include "shared/kit/Money.h"
#include "shared/model/JsonCoding.h"
#include "shared/surfaces/WindowDisplayCatalog.h"
#include "shared/today/RecentChangeFeed.h"
#include "shared/wallet/QuotaWalletModel.h"

namespace corvane {

class Provider;

// How far one window's usage figure can be trusted.
enum class TodayValueState { known, unknown, stale, error };

namespace today_value_state {
std::vector<TodayValueState> allCases();
std::string rawValue(TodayValueState state);
// Exactly one of the four raw values.
std::optional<TodayValueState> fromRawValue(const std::string& text);
// The phone snapshot's spelling: the same four texts; anything else is unknown.
TodayValueState fromV3Spelling(const std::string& text);
inline bool isTrustworthyForAdvice(TodayValueState state) { return state == TodayValueState::known; }
}  // namespace today_value_state

struct TodayInputWindow {
    std::string stableWindowID;  // also the id window selections refer to
    std::string windowKey;
    std::optional<std::int64_t> durationSeconds;
    std::optional<std::int64_t> usedBasisPoints;  // 10000 = 100 %; more means the limit is passed
    TodayValueState usedState = TodayValueState::unknown;
    std::optional<Date> resetsAt;
    std::optional<Date> providerReadAt;
    std::optional<std::string> rawLabel;

    const std::string& id() const { return stableWindowID; }
    // 10000 − used, 0 once the limit is passed; the state is not consulted.
    std::optional<std::int64_t> remainingBasisPoints() const;

    bool operator==(const TodayInputWindow&) const = default;
    std::size_t hash() const;
};

struct TodayInputProvider {
    std::string providerKey;  // canonical slug form; also the id
    std::string displayName;  // may be empty
    ProviderDataAvailability availability = ProviderDataAvailability::unknown;
    std::vector<TodayInputWindow> windows;
    std::optional<CorvaneWalletState> wallet;
    std::vector<CorvaneMoneyEntry> money;
    std::optional<Date> readAt;
    // The error text the provider's last refresh stored, when it failed (local
    // providers only; a mirror says temporarilyUnavailable instead).
    std::optional<std::string> failure;

    const std::string& id() const { return providerKey; }
    // The earliest reset of any window, passed or not, whatever its state.
    std::optional<Date> soonestReset() const;
    // The highest figure among known windows only.
    std::optional<std::int64_t> highestKnownUsedBasisPoints() const;

    // ---- from one local provider (TodayInputBuilders.cpp) ----
    static TodayInputProvider fromLocal(const Provider& provider, Date now, double stalenessHorizon);
    static std::vector<TodayInputWindow> localWindows(const Provider& provider, const std::string& providerKey,
                                                      Date now);
    static std::optional<CorvaneWalletState> localWallet(const Provider& provider, const std::string& providerKey);
    static std::vector<CorvaneMoneyEntry> localMoney(const Provider& provider, const std::string& providerKey);

    bool operator==(const TodayInputProvider&) const = default;
    std::size_t hash() const;
};

struct TodayInput {
    std::vector<TodayInputProvider> providers;  // source order
    std::vector<CorvaneChangeEntry> changes;
    bool desktopUpgradeRequired = false;
    std::optional<std::string> contentID;   // absent for local input
    std::optional<Date> contentObservedAt;  // absent for local input

    static const TodayInput& empty();

    // A later provider with the same key wins.
    std::map<std::string, ProviderDataAvailability> availabilityByProviderKey() const;
    // The first provider with exactly that key; null when none.
    const TodayInputProvider* provider(const std::string& providerKey) const;
    // The provider's name, or a short label derived from the key.
    std::string displayName(const std::string& providerKey) const;
    // Every window as a selectable catalogue entry, in input order.
    std::vector<WindowDisplayCatalogEntry> windowDisplayCatalog() const;

    // ---- builders (TodayInputBuilders.cpp) ----
    static TodayInput fromLocalProviders(const std::vector<Provider>& providers, Date now,
                                         std::vector<CorvaneChangeEntry> changes, double stalenessHorizon);
    static TodayInput fromPresentation(const MobilePresentationSnapshot& snapshot,
                                       const std::map<std::string, std::string>& displayNames,
                                       const std::map<std::string, std::string>& rawLabels,
                                       bool desktopUpgradeRequired);

    bool operator==(const TodayInput&) const = default;
};

}  // namespace corvane
