#pragma once
// One configured provider: a subscription service or an API account, with
// everything last learned about it. A plain value.

#include <cstddef>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <QUuid>
#include <nlohmann/json.hpp>

#include "shared/model/ExtraUsage.h"
#include "shared/model/JsonCoding.h"
#include "shared/model/PlanCatalog.h"
#include "shared/model/ProviderTypes.h"
#include "shared/model/UsageTypes.h"

namespace corvane {

// Arguments of the provider initialiser, in its parameter order.
struct ProviderInit {
    QUuid id = QUuid::createUuid();
    ProviderKind kind = ProviderKind::subscription;
    std::string displayName;
    std::string slug;
    std::optional<double> monthlyPriceUSD;
    std::string priceCurrency = "USD";
    std::optional<MonthlyPriceSource> monthlyPriceSource;  // inferred when absent
    std::optional<std::string> vaultKey;
    bool enabled = true;
    std::optional<std::string> brandHex;
    std::optional<std::string> marketingUrl;
    std::optional<double> costPerMillionInputUSD;
    std::optional<double> costPerMillionOutputUSD;
    std::optional<std::string> note;
    std::optional<UsageLimit> usageLimit;
    std::optional<UsageState> usageState;
    std::optional<SubscriptionPlanTier> planTier;
    std::optional<SubscriptionPlanTier> manualPlanTierOverride;
    std::map<std::string, UsageState> windowStates;
    std::optional<ExtraUsageState> extraUsage;
    std::optional<QuotaWalletState> quotaWallet;
    std::optional<double> apiSpendMTD;
    std::optional<Date> apiSpendFetchedAt;
    std::optional<std::string> apiSpendError;
    std::optional<std::string> claudeAiUsageError;
    std::optional<std::string> chatgptUsageError;
    bool isBeta = false;
    std::optional<ProviderBetaReason> betaReason;
    bool catalogueOffer = false;
};

class Provider {
public:
    explicit Provider(ProviderInit init);
    // Copies, moves and comparison are compiled once, in Provider.cpp, not
    // in every file that passes a provider around.
    Provider(const Provider&);
    Provider(Provider&&) noexcept;
    Provider& operator=(const Provider&);
    Provider& operator=(Provider&&) noexcept;
    ~Provider();

    const QUuid& id() const { return id_; }

    ProviderKind kind = ProviderKind::subscription;
    std::string displayName;
    std::string slug;
    std::optional<double> monthlyPriceUSD;  // in priceCurrency
    std::string priceCurrency = "USD";
    MonthlyPriceSource monthlyPriceSource = MonthlyPriceSource::unknown;
    std::optional<std::string> vaultKey;
    bool enabled = true;
    std::optional<std::string> note;
    std::optional<std::string> brandHex;
    std::optional<std::string> marketingUrl;
    std::optional<double> costPerMillionInputUSD;
    std::optional<double> costPerMillionOutputUSD;
    std::optional<UsageLimit> usageLimit;
    std::optional<UsageState> usageState;
    std::optional<SubscriptionPlanTier> planTier;
    std::optional<SubscriptionPlanTier> manualPlanTierOverride;
    std::map<std::string, UsageState> windowStates;
    std::optional<ExtraUsageState> extraUsage;
    std::optional<QuotaWalletState> quotaWallet;
    std::optional<double> apiSpendMTD;
    std::optional<Date> apiSpendFetchedAt;
    std::optional<std::string> apiSpendError;
    std::optional<std::string> claudeAiUsageError;
    std::optional<std::string> chatgptUsageError;
    bool isBeta = false;
    std::optional<ProviderBetaReason> betaReason;
    // A catalogue row nobody has taken up: listed and looked at by the
    // refresh (to find a connection), but switched off and counted nowhere
    // until the person connects it, prices it or switches it on. Stored only
    // while true, so records of earlier builds keep what the person had.
    bool catalogueOffer = false;

    bool operator==(const Provider&) const;
    std::size_t hash() const;

    // Throws DecodingError naming the failing key.
    static Provider fromJson(const nlohmann::json& value);
    nlohmann::json toJson() const;

    // Price.
    bool monthlyPriceNeedsAttention() const { return monthlyPriceSource == MonthlyPriceSource::unknown; }
    bool monthlyPriceIsEstimate() const { return monthlyPriceSource == MonthlyPriceSource::catalogEstimate; }
    double monthlySubscriptionPriceForTotalsUSD() const;
    double monthlyPriceInDisplayCurrency(const std::string& currency) const;
    bool monthlyPriceUsesApproximateFX(const std::string& currency) const;
    void setUserConfirmedMonthlyPriceUSD(double price, const std::optional<std::string>& currency = std::nullopt);
    void normalizeSubscriptionPrice();

    // Plan tier.
    void applyDetectedPlanTier(SubscriptionPlanTier tier);
    void applyManualPlanTierOverride(std::optional<SubscriptionPlanTier> tier);

    // Windows.
    static constexpr double windowExpiryGrace = 60;  // seconds
    ProviderWindowPresentation windowPresentation(const std::string& label, const std::optional<UsageState>& usage,
                                                  std::int64_t limit, Confidence fallbackConfidence, Date now) const;
    double windowPercentForSnapshot(const std::string& label, const UsageState& usage) const;
    static bool windowIsExpired(const std::optional<UsageState>& usage, Date now, double grace = windowExpiryGrace);
    static bool resetIsExpired(const std::optional<Date>& resetAt, Date now, double grace = windowExpiryGrace);
    // Cached per provider id for as long as the record is unchanged.
    std::vector<PlanUsageCap> multiWindowLimits() const;
    // The uncached computation behind multiWindowLimits().
    std::vector<PlanUsageCap> computeMultiWindowLimits() const;

    std::string accentTint() const { return kind == ProviderKind::subscription ? "blue" : "green"; }
    bool hasUsageConnector() const;
    // The person connected, priced or switched on a catalogue offer: it is
    // theirs from now on, switched on. Nothing changes for any other record.
    void takeUp();
    // An offer the person can take up by connecting it: shown as waiting for
    // its connection rather than as switched off.
    bool awaitsConnection() const { return catalogueOffer && !enabled && hasUsageConnector(); }
    // Either subscription connector's stored usage error tells of an expired
    // sign-in (isExpiredSignInText). Today, the detail sheet and the sign-in
    // notice all decide by this.
    bool hasExpiredSignIn() const;
    // The last read failed in a way that passes by itself and is tried
    // again (isRetryingText): it says nothing of whether the sign-in works.
    bool isRetrying() const;

private:
    Provider() = default;
    QUuid id_;
};

// A stored usage-error text of an expired sign-in: it asks to reconnect and
// speaks of an expired or unauthorised session. Network, service and parse
// texts are passing failures, and so is a note about credentials that could
// not be saved while the session still works.
bool isExpiredSignInText(const std::string& errorText);
// A stored usage-error text that promises another try on its own ("…Will
// retry automatically."): a refused session waiting for its retry, the
// network, the provider's service.
bool isRetryingText(const std::string& errorText);

// Window length in hours guessed from a window key ("weekly" → 168).
std::int64_t windowHoursForKey(const std::string& key);

class ProviderMultiWindowLimitsCache {
public:
    static ProviderMultiWindowLimitsCache& shared();
    std::vector<PlanUsageCap> limits(const Provider& provider);
    // How many lists were computed so far; for tests.
    std::size_t computations() const;

private:
    struct Entry {
        Provider provider;
        std::vector<PlanUsageCap> value;
    };
    mutable std::mutex lock_;
    std::map<QUuid, Entry> entries_;
    std::size_t computations_ = 0;
};

}  // namespace corvane

template <>
struct std::hash<corvane::Provider> {
    std::size_t operator()(const corvane::Provider& p) const { return p.hash(); }
};
