#pragma once
// The core's typed model of the provider state file "state.json", which the
// application writes after every commit and the core reads (and writes only
// in the state-file writer). Also the state part of a committed carrier.
//
// Reading (from_json_value): one parsed value tree in; the record or a
// corvane_json::JsonError out, never a partial record. Unknown keys are
// dropped; a null counts as absent only for optional members.
// Writing: to_json builds a value tree (keys come out sorted by bytes),
// to_json_text appends compact text in declaration order.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/models/json/json_dates.h"
#include "core/models/json/json_error.h"
#include "core/models/truth/truth_records.h"

namespace corvane_hostsync::model {

using json = nlohmann::json;
using Instant = corvane_json::Instant;
template <class T>
using ReadResult = corvane_json::Result<T>;

// ---- enumerations ----

enum class ProviderKind : std::uint8_t { Subscription, Api };
enum class MonthlyPriceSource : std::uint8_t { Fetched, CatalogEstimate, Unknown, UserConfirmed };
enum class ProviderBetaReason : std::uint8_t {
    NoPaidPlan, NoUsageEndpoint, ExperimentalEndpoint, UnverifiedRecentAddition, NoConnectorYet
};
enum class UsageLimitKind : std::uint8_t { Messages, Tokens };
// The legacy confidence of a usage reading; ordered Official < Estimated < Imported.
enum class Confidence : std::uint8_t { Official, Estimated, Imported };
enum class SubscriptionPlanTier : std::uint8_t {
    ClaudeFree, ClaudePro, ClaudeMax5x, ClaudeMax20x, ChatgptFree, ChatgptGo, ChatgptPlus, ChatgptProLite,
    ChatgptPro100, ChatgptPro200, GeminiFree, GeminiAdvanced, GrokPremium, GrokPremiumPlus, GrokSuperGrok,
    DeepseekPlus, CopilotIndividual, CopilotPro, CopilotBusiness, CursorPro, PerplexityPro, MistralLeChatPro,
    MicrosoftCopilotPro, Other
};

std::string_view text_of(ProviderKind v);
std::string_view text_of(MonthlyPriceSource v);
std::string_view text_of(ProviderBetaReason v);
std::string_view text_of(UsageLimitKind v);
std::string_view text_of(Confidence v);
std::string_view text_of(SubscriptionPlanTier v);

// Enumeration readers: the exact text, or a one-member object {"text": null}.
ReadResult<ProviderKind> provider_kind_from_json_value(const json& value);
ReadResult<MonthlyPriceSource> monthly_price_source_from_json_value(const json& value);
ReadResult<ProviderBetaReason> provider_beta_reason_from_json_value(const json& value);
ReadResult<Confidence> confidence_from_json_value(const json& value);
ReadResult<SubscriptionPlanTier> subscription_plan_tier_from_json_value(const json& value);
// Tolerant: "tokens"; "messages", "sessions", "events"; otherwise "Unknown UsageLimitKind: <text>".
ReadResult<UsageLimitKind> usage_limit_kind_from_json_value(const json& value);

// ---- records ----

struct UsageLimit {
    UsageLimitKind kind = UsageLimitKind::Messages;
    std::int64_t limit = 0;
    std::int64_t windowHours = 0;
    std::optional<std::string> note;

    static ReadResult<UsageLimit> from_json_value(const json& value);
    json to_json() const;
    void to_json_text(std::string& out) const;
    friend bool operator==(const UsageLimit&, const UsageLimit&) = default;
};

struct UsageState {
    std::int64_t current = 0;
    Instant lastReadAt{};
    Confidence confidence = Confidence::Official;
    std::optional<std::string> sourceNote;
    std::optional<Instant> resetAt;
    std::optional<double> directPercent;
    std::optional<std::string> windowKey;
    std::optional<std::string> scopeModelDisplayName;
    std::optional<std::int64_t> limitWindowSeconds;

    static ReadResult<UsageState> from_json_value(const json& value);
    json to_json() const;
    void to_json_text(std::string& out) const;
    friend bool operator==(const UsageState&, const UsageState&) = default;
};

struct ExtraUsageState {
    bool enabled = false;
    std::optional<double> monthCapUSD;
    double spentMonthToDateUSD = 0;
    Instant lastUpdatedAt{};
    std::optional<std::string> sourceNote;
    std::string extraUsageCurrency;

    static ReadResult<ExtraUsageState> from_json_value(const json& value);
    json to_json() const;
    void to_json_text(std::string& out) const;
    friend bool operator==(const ExtraUsageState&, const ExtraUsageState&) = default;
};

struct PrivacyMode {
    bool hideOnMenuBar = false;
    bool hideOnWidget = false;
    bool hideInOverview = false;
    bool hideCosts = false;
    bool hideBudget = false;

    static ReadResult<PrivacyMode> from_json_value(const json& value);
    json to_json() const;
    void to_json_text(std::string& out) const;
    friend bool operator==(const PrivacyMode&, const PrivacyMode&) = default;
};

struct LimitRenewalEvent {
    std::string slug;
    std::string providerName;
    std::string window;
    double previousPercent = 0;
    double currentPercent = 0;
    Instant observedAt{};
    std::optional<Instant> resetAt;

    static ReadResult<LimitRenewalEvent> from_json_value(const json& value);
    json to_json() const;
    void to_json_text(std::string& out) const;
    friend bool operator==(const LimitRenewalEvent&, const LimitRenewalEvent&) = default;
};

struct WireContract {
    std::uint8_t minimumWireVersion = 0;
    std::optional<std::string> desktopVersion;

    static ReadResult<WireContract> from_json_value(const json& value);
    json to_json() const;
    void to_json_text(std::string& out) const;
    friend bool operator==(const WireContract&, const WireContract&) = default;
};

using WindowStates = std::map<std::string, UsageState>;

struct Provider {
    std::string id;
    ProviderKind kind = ProviderKind::Subscription;
    std::string displayName;
    std::string slug;
    std::optional<double> monthlyPriceUSD;
    std::string priceCurrency = "USD";
    MonthlyPriceSource monthlyPriceSource = MonthlyPriceSource::Unknown;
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
    WindowStates windowStates;
    // Set when the document held an object under "windowStates" (an empty one too);
    // only then is the member written back.
    bool windowStatesPresent = false;
    std::optional<ExtraUsageState> extraUsage;
    std::optional<json> quotaWallet;  // the legacy wallet, kept as read
    std::optional<double> apiSpendMTD;
    std::optional<Instant> apiSpendFetchedAt;
    std::optional<std::string> apiSpendError;
    std::optional<std::string> claudeAiUsageError;
    std::optional<std::string> chatgptUsageError;
    bool isBeta = false;
    std::optional<ProviderBetaReason> betaReason;

    static ReadResult<Provider> from_json_value(const json& value);
    json to_json() const;
    void to_json_text(std::string& out) const;
    friend bool operator==(const Provider&, const Provider&) = default;
};

// "windowStates": null gives an empty map, an object a map of UsageState values.
ReadResult<WindowStates> read_window_states(const json& value);

// The raw document: everything but "providers" optional.
struct RawPersistedState {
    std::vector<Provider> providers;
    std::optional<double> monthlyBudgetUSD;
    std::optional<bool> budgetMonitoringEnabled;
    std::optional<PrivacyMode> privacy;
    std::optional<bool> privacyMode;
    std::optional<std::string> displayCurrency;
    std::optional<double> refreshIntervalMin;
    std::optional<std::map<std::string, double>> menuBarPreviousPercents;
    std::optional<std::map<std::string, Instant>> usageChangedAt;
    std::optional<std::vector<LimitRenewalEvent>> recentLimitRenewals;
    std::optional<json> usageTruthV2;
    std::optional<json> mobileSnapshotV3;
    std::optional<WireContract> wireContract;

    static ReadResult<RawPersistedState> from_json_value(const json& value);
};

struct UsageTruthV2DecodeError {
    std::string message;  // the reading or conversion failure's own text
    std::string display() const { return "invalid usageTruthV2 sidecar: " + message; }
};

struct PersistedState {
    std::vector<Provider> providers;
    double monthlyBudgetUSD = 0;
    bool budgetMonitoringEnabled = false;
    std::optional<PrivacyMode> privacy;
    std::optional<bool> privacyMode;
    std::optional<std::string> displayCurrency;
    double refreshIntervalMin = 5;
    std::map<std::string, double> menuBarPreviousPercents;
    std::map<std::string, Instant> usageChangedAt;
    std::vector<LimitRenewalEvent> recentLimitRenewals;
    std::optional<json> usageTruthV2;
    std::optional<json> mobileSnapshotV3;
    std::optional<WireContract> wireContract;

    static PersistedState default_state() { return PersistedState{}; }
    // Reads the raw document, then fills the defaults that depend on other keys.
    static ReadResult<PersistedState> from_json_value(const json& value);
    // Parses text first (128 levels, a repeated key keeps its later value).
    static ReadResult<PersistedState> from_json_text(std::string_view text);

    static std::string resolved_display_currency(const PersistedState& state);
    // No sidecar (or a null one): no envelope.
    corvane_models::truth_v2::Expected<std::optional<corvane_models::truth_v2::SnapshotEnvelope>,
                                       UsageTruthV2DecodeError>
    decode_usage_truth_v2() const;

    json to_json() const;
    void to_json_text(std::string& out) const;
    std::string to_json_text() const {
        std::string out;
        to_json_text(out);
        return out;
    }
    friend bool operator==(const PersistedState&, const PersistedState&) = default;
};

std::string currency_usd();
// Unicode white space trimmed; empty gives "USD", anything else upper-cased.
std::string normalize_currency(std::string_view text);
// A random version 4 UUID in upper case, 36 characters.
std::string new_provider_id();

}  // namespace corvane_hostsync::model
