#pragma once
// Application-side mirrors of every record and enumeration that crosses the
// core bridge. Members and cases are in wire order; the converters in
// BridgeConverters.h read and write exactly this order.

#include <cstdint>
#include <exception>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "shared/bindings/BridgeValueSupport.h"

namespace corvane {

// ===== connector reports, daemon status, version gate =====

struct ChatGptWindow {
    double usedPercent;
    std::string windowLabel;
    std::int64_t limitWindowSeconds;
    std::optional<std::string> resetAtIso;
    CORVANE_BRIDGE_RECORD(ChatGptWindow, usedPercent, windowLabel, limitWindowSeconds, resetAtIso)
};

struct ChatGptAdditionalLimit {
    std::string limitName;
    std::string meteredFeature;
    std::optional<ChatGptWindow> primary;
    std::optional<ChatGptWindow> secondary;
    CORVANE_BRIDGE_RECORD(ChatGptAdditionalLimit, limitName, meteredFeature, primary, secondary)
};

struct ChatGptResetCredit {
    std::string resetType;
    std::string status;
    std::string originHint;
    std::optional<std::string> grantedAtIso;
    std::optional<std::string> expiresAtIso;
    std::optional<std::string> title;
    std::optional<std::string> description;
    CORVANE_BRIDGE_RECORD(ChatGptResetCredit, resetType, status, originHint, grantedAtIso, expiresAtIso, title,
                          description)
};

struct ChatGptUsageReport {
    std::optional<std::string> planType;
    std::optional<ChatGptWindow> primary;
    std::optional<ChatGptWindow> secondary;
    std::vector<ChatGptAdditionalLimit> additionalLimits;
    std::optional<bool> creditsHasCredits;
    std::optional<bool> creditsUnlimited;
    // A number of credits as the backend wrote it; credits are not money.
    std::optional<std::string> creditsBalance;
    std::optional<std::int64_t> resetCreditsAvailableCount;
    bool resetCreditDetailsKnown;
    std::vector<ChatGptResetCredit> resetCredits;
    std::optional<std::string> rateLimitReachedKind;
    std::string fetchedAtIso;
    std::vector<std::string> schemaDriftNotes;
    CORVANE_BRIDGE_RECORD(ChatGptUsageReport, planType, primary, secondary, additionalLimits, creditsHasCredits,
                          creditsUnlimited, creditsBalance, resetCreditsAvailableCount, resetCreditDetailsKnown,
                          resetCredits, rateLimitReachedKind, fetchedAtIso, schemaDriftNotes)
};

struct ChatGptUsageFetchResult {
    std::optional<ChatGptUsageReport> report;
    std::optional<std::string> errorKind;
    std::optional<std::string> message;
    CORVANE_BRIDGE_RECORD(ChatGptUsageFetchResult, report, errorKind, message)
};

struct GenericUsageWindow {
    std::string key;
    std::optional<std::string> scopeModelDisplayName;
    std::string label;
    std::optional<double> utilization;
    std::optional<std::string> resetsAtIso;
    CORVANE_BRIDGE_RECORD(GenericUsageWindow, key, scopeModelDisplayName, label, utilization, resetsAtIso)
};

struct ClaudeAiUsageReport {
    std::optional<double> fiveHourUtilization;
    std::optional<std::string> fiveHourResetsAtIso;
    std::optional<double> sevenDayUtilization;
    std::optional<std::string> sevenDayResetsAtIso;
    std::optional<double> sevenDaySonnetUtilization;
    std::optional<std::string> sevenDaySonnetResetsAtIso;
    std::optional<double> sevenDayOpusUtilization;
    std::optional<std::string> sevenDayOpusResetsAtIso;
    std::optional<double> sevenDayOmeletteUtilization;
    std::optional<std::string> sevenDayOmeletteResetsAtIso;
    std::optional<double> sevenDayCoworkUtilization;
    std::optional<std::string> sevenDayCoworkResetsAtIso;
    std::optional<double> sevenDayOauthAppsUtilization;
    std::optional<std::string> sevenDayOauthAppsResetsAtIso;
    std::optional<bool> extraUsageIsEnabled;
    std::optional<std::int64_t> extraUsageUsedCreditsMinor;
    std::optional<std::int64_t> extraUsageMonthlyLimitMinor;
    std::optional<double> extraUsageUtilization;
    std::optional<std::string> extraUsageCurrency;
    std::optional<std::string> extraUsageDisabledReason;
    // How many of the minor units' digits are fractions of one major unit.
    std::int64_t extraUsageDecimalPlaces = 2;
    std::string fetchedAtIso;
    std::optional<std::string> rawBody;
    std::vector<GenericUsageWindow> extraWindows;
    std::vector<std::string> schemaDriftNotes;
    CORVANE_BRIDGE_RECORD(ClaudeAiUsageReport, fiveHourUtilization, fiveHourResetsAtIso, sevenDayUtilization,
                          sevenDayResetsAtIso, sevenDaySonnetUtilization, sevenDaySonnetResetsAtIso,
                          sevenDayOpusUtilization, sevenDayOpusResetsAtIso, sevenDayOmeletteUtilization,
                          sevenDayOmeletteResetsAtIso, sevenDayCoworkUtilization, sevenDayCoworkResetsAtIso,
                          sevenDayOauthAppsUtilization, sevenDayOauthAppsResetsAtIso, extraUsageIsEnabled,
                          extraUsageUsedCreditsMinor, extraUsageMonthlyLimitMinor, extraUsageUtilization,
                          extraUsageCurrency, extraUsageDisabledReason, extraUsageDecimalPlaces, fetchedAtIso, rawBody,
                          extraWindows, schemaDriftNotes)
};

struct ClaudeAiUsageFetchResult {
    std::optional<ClaudeAiUsageReport> report;
    std::optional<std::string> planHint;
    std::optional<std::string> errorKind;
    std::optional<std::string> message;
    CORVANE_BRIDGE_RECORD(ClaudeAiUsageFetchResult, report, planHint, errorKind, message)
};

struct CostDay {
    std::string dayIso;
    double usd;
    CORVANE_BRIDGE_RECORD(CostDay, dayIso, usd)
};

struct CostFetchResult {
    std::string provider;
    double totalUsd;
    std::vector<CostDay> days;
    std::string fetchedAtIso;
    std::vector<std::string> schemaDriftNotes;
    std::string periodKind;
    CORVANE_BRIDGE_RECORD(CostFetchResult, provider, totalUsd, days, fetchedAtIso, schemaDriftNotes, periodKind)
};

struct CostFetchAttempt {
    std::optional<CostFetchResult> result;
    std::optional<std::string> errorKind;
    std::optional<std::string> message;
    CORVANE_BRIDGE_RECORD(CostFetchAttempt, result, errorKind, message)
};

struct ClaudeAiPaidOrganization {
    std::string orgId;
    std::optional<std::string> name;
    std::string planHint;  // "max20x", "max5x" or "pro"
    CORVANE_BRIDGE_RECORD(ClaudeAiPaidOrganization, orgId, name, planHint)
};

struct ClaudeAiOrganizationLookup {
    std::optional<std::string> orgId;
    std::optional<std::string> name;
    std::uint32_t organizationCount;
    bool bySubscription;
    std::optional<std::string> errorKind;
    std::optional<std::string> message;
    // Every organisation with a paid plan, the highest plan first.
    std::vector<ClaudeAiPaidOrganization> paidOrganizations;
    CORVANE_BRIDGE_RECORD(ClaudeAiOrganizationLookup, orgId, name, organizationCount, bySubscription, errorKind,
                          message, paidOrganizations)
};

struct ConnectionTestResult {
    bool ok;
    std::optional<std::string> errorKind;
    std::string message;
    CORVANE_BRIDGE_RECORD(ConnectionTestResult, ok, errorKind, message)
};

struct LocalModelUsage {
    std::string model;
    std::uint64_t inputTokens;
    std::uint64_t outputTokens;
    std::uint32_t recordCount;
    std::optional<double> apiEquivalentUsd;
    CORVANE_BRIDGE_RECORD(LocalModelUsage, model, inputTokens, outputTokens, recordCount, apiEquivalentUsd)
};

struct ClaudeCodeLocalUsage {
    bool available;
    std::uint64_t totalInputTokens;
    std::uint64_t totalOutputTokens;
    double totalApiEquivalentUsd;
    std::vector<LocalModelUsage> perModel;
    std::string message;
    CORVANE_BRIDGE_RECORD(ClaudeCodeLocalUsage, available, totalInputTokens, totalOutputTokens, totalApiEquivalentUsd,
                          perModel, message)
};

struct SyncDaemonStatus {
    bool running;
    bool mdnsActive;
    std::uint32_t port;
    std::string hostname;
    std::string fingerprintHex;
    std::string pairUrl;
    std::string pairPin;
    std::uint64_t pairPinExpiresAt;
    std::uint32_t pairedDeviceCount;
    std::uint64_t lastDeviceFetchAt;
    // PIN pairing paused after guessing, until this Unix second; 0: not paused.
    std::uint64_t pairPinPausedUntil;
    // Why the last pairing was refused for want of a saved session; empty: none.
    std::string pairingSaveFailure;
    CORVANE_BRIDGE_RECORD(SyncDaemonStatus, running, mdnsActive, port, hostname, fingerprintHex, pairUrl, pairPin,
                          pairPinExpiresAt, pairedDeviceCount, lastDeviceFetchAt, pairPinPausedUntil,
                          pairingSaveFailure)
};

// The bridge's only declared error; its cases keep the core's names.
struct SyncDaemonFfiError : std::exception {
    struct AlreadyRunning {
        CORVANE_BRIDGE_RECORD(AlreadyRunning)
    };
    struct NotRunning {
        CORVANE_BRIDGE_RECORD(NotRunning)
    };
    struct StartFailed {
        std::string message;
        CORVANE_BRIDGE_RECORD(StartFailed, message)
    };
    struct Io {
        std::string message;
        CORVANE_BRIDGE_RECORD(Io, message)
    };
    CORVANE_BRIDGE_ENUM(SyncDaemonFfiError, AlreadyRunning, NotRunning, StartFailed, Io)
    SyncDaemonFfiError(const SyncDaemonFfiError& other) : std::exception(other), value(other.value) {}
    SyncDaemonFfiError& operator=(const SyncDaemonFfiError& other) {
        value = other.value;
        return *this;
    }
    // Full debug rendering: type, case and the quoted message.
    std::string description() const;
    const char* what() const noexcept override;

private:
    mutable std::string rendered_;
};

struct DesktopVersionGate {
    struct Supported {
        std::string version;
        CORVANE_BRIDGE_RECORD(Supported, version)
    };
    struct UpgradeRequired {
        std::string minimum;
        CORVANE_BRIDGE_RECORD(UpgradeRequired, minimum)
    };
    CORVANE_BRIDGE_ENUM(DesktopVersionGate, Supported, UpgradeRequired)
};

// ===== usage truth v2 =====

enum class UsageTruthV2AppleTruthSource : std::int32_t {
    providerApi = 1, providerWeb, localLog, imported, userConfirmed, derived, unknown
};
CORVANE_BRIDGE_PLAIN_ENUM(UsageTruthV2AppleTruthSource, 7);

enum class UsageTruthV2AppleConfidence : std::int32_t { official = 1, estimated, imported, localLog, derived, unknown };
CORVANE_BRIDGE_PLAIN_ENUM(UsageTruthV2AppleConfidence, 6);

enum class UsageTruthV2AppleUnknownReason : std::int32_t {
    notReported = 1, notSupported, notConnected, notFetched, redacted, providerDoesNotExposeDetails, unknown
};
CORVANE_BRIDGE_PLAIN_ENUM(UsageTruthV2AppleUnknownReason, 7);

enum class UsageTruthV2AppleErrorClass : std::int32_t { auth = 1, network, rateLimited, schema, parse, provider, unknown };
CORVANE_BRIDGE_PLAIN_ENUM(UsageTruthV2AppleErrorClass, 7);

enum class UsageTruthV2AppleQuotaPeriod : std::int32_t {
    fixed = 1, rolling, calendarDay, calendarWeek, calendarMonth, billingCycle, unknown
};
CORVANE_BRIDGE_PLAIN_ENUM(UsageTruthV2AppleQuotaPeriod, 7);

// Same words as the quota period, in another order.
enum class UsageTruthV2AppleMoneyPeriod : std::int32_t {
    oneTime = 1, calendarDay, calendarWeek, calendarMonth, billingCycle, rolling, unknown
};
CORVANE_BRIDGE_PLAIN_ENUM(UsageTruthV2AppleMoneyPeriod, 7);

enum class UsageTruthV2AppleMoneySemantic : std::int32_t { spend = 1, budget, balance, price };
CORVANE_BRIDGE_PLAIN_ENUM(UsageTruthV2AppleMoneySemantic, 4);

enum class UsageTruthV2AppleCreditOrigin : std::int32_t { purchased = 1, referral, promotional, unknown };
CORVANE_BRIDGE_PLAIN_ENUM(UsageTruthV2AppleCreditOrigin, 4);

enum class UsageTruthV2ValidationErrorCode : std::int32_t {
    malformedJson = 1, unsupportedSchema, contentIdentity, invalidContract
};
CORVANE_BRIDGE_PLAIN_ENUM(UsageTruthV2ValidationErrorCode, 4);

enum class UsageTruthV2OperationErrorCode : std::int32_t {
    malformedJson = 1, unsupportedSchema, contentIdentity, invalidContract, invalidTimestamp, invalidClockOrder,
    nonMonotonicTransport, futureTransport
};
CORVANE_BRIDGE_PLAIN_ENUM(UsageTruthV2OperationErrorCode, 8);

enum class UsageTruthV2DiagnosticCode : std::int32_t {
    missingProviderIdentity = 1, duplicateProviderIdentity, missingWindowIdentity, ambiguousWindowIdentity,
    invalidUsedPercent, unsupportedUsedPercentPrecision, futureProviderReadAt, legacyRefreshFailure, expiredReset,
    unrepresentableResetDetails, invalidWallet, invalidCreditBalance, unsupportedMoneyPrecision
};
CORVANE_BRIDGE_PLAIN_ENUM(UsageTruthV2DiagnosticCode, 13);

struct UsageTruthV2AppleMoneyValue {
    std::int64_t amountMinor;
    std::string currency;
    UsageTruthV2AppleMoneyPeriod period;
    UsageTruthV2AppleMoneySemantic semantic;
    CORVANE_BRIDGE_RECORD(UsageTruthV2AppleMoneyValue, amountMinor, currency, period, semantic)
};

struct UsageTruthV2AppleUsedPercentObservation {
    std::uint32_t basisPoints;
    UsageTruthV2AppleTruthSource source;
    UsageTruthV2AppleConfidence confidence;
    std::string providerReadAtIso;
    CORVANE_BRIDGE_RECORD(UsageTruthV2AppleUsedPercentObservation, basisPoints, source, confidence, providerReadAtIso)
};

struct UsageTruthV2AppleResetValue {
    std::optional<std::string> resetsAtIso;
    std::optional<std::string> resetInstanceId;
    CORVANE_BRIDGE_RECORD(UsageTruthV2AppleResetValue, resetsAtIso, resetInstanceId)
};

struct UsageTruthV2AppleResetObservation {
    UsageTruthV2AppleResetValue value;
    UsageTruthV2AppleTruthSource source;
    UsageTruthV2AppleConfidence confidence;
    std::string providerReadAtIso;
    CORVANE_BRIDGE_RECORD(UsageTruthV2AppleResetObservation, value, source, confidence, providerReadAtIso)
};

struct UsageTruthV2AppleUsedPercentState {
    struct Known {
        std::uint32_t basisPoints;
        UsageTruthV2AppleTruthSource source;
        UsageTruthV2AppleConfidence confidence;
        std::string providerReadAtIso;
        CORVANE_BRIDGE_RECORD(Known, basisPoints, source, confidence, providerReadAtIso)
    };
    struct Unknown {
        UsageTruthV2AppleUnknownReason reason;
        CORVANE_BRIDGE_RECORD(Unknown, reason)
    };
    struct Stale {
        std::uint32_t basisPoints;
        UsageTruthV2AppleTruthSource source;
        UsageTruthV2AppleConfidence confidence;
        std::string providerReadAtIso;
        CORVANE_BRIDGE_RECORD(Stale, basisPoints, source, confidence, providerReadAtIso)
    };
    struct Error {
        std::optional<UsageTruthV2AppleUsedPercentObservation> lastKnown;
        UsageTruthV2AppleErrorClass errorClass;
        CORVANE_BRIDGE_RECORD(Error, lastKnown, errorClass)
    };
    CORVANE_BRIDGE_ENUM(UsageTruthV2AppleUsedPercentState, Known, Unknown, Stale, Error)
};

struct UsageTruthV2AppleResetState {
    struct Known {
        UsageTruthV2AppleResetValue value;
        UsageTruthV2AppleTruthSource source;
        UsageTruthV2AppleConfidence confidence;
        std::string providerReadAtIso;
        CORVANE_BRIDGE_RECORD(Known, value, source, confidence, providerReadAtIso)
    };
    struct Unknown {
        UsageTruthV2AppleUnknownReason reason;
        CORVANE_BRIDGE_RECORD(Unknown, reason)
    };
    struct Stale {
        UsageTruthV2AppleResetValue value;
        UsageTruthV2AppleTruthSource source;
        UsageTruthV2AppleConfidence confidence;
        std::string providerReadAtIso;
        CORVANE_BRIDGE_RECORD(Stale, value, source, confidence, providerReadAtIso)
    };
    struct Error {
        std::optional<UsageTruthV2AppleResetObservation> lastKnown;
        UsageTruthV2AppleErrorClass errorClass;
        CORVANE_BRIDGE_RECORD(Error, lastKnown, errorClass)
    };
    CORVANE_BRIDGE_ENUM(UsageTruthV2AppleResetState, Known, Unknown, Stale, Error)
};

struct UsageTruthV2AppleQuotaWindow {
    std::string stableWindowId;
    std::string providerWindowKey;
    std::string kind;
    std::string scope;
    UsageTruthV2AppleQuotaPeriod period;
    std::optional<std::uint64_t> durationSeconds;
    UsageTruthV2AppleUsedPercentState usedPercent;
    UsageTruthV2AppleResetState reset;
    CORVANE_BRIDGE_RECORD(UsageTruthV2AppleQuotaWindow, stableWindowId, providerWindowKey, kind, scope, period,
                          durationSeconds, usedPercent, reset)
};

struct UsageTruthV2AppleBankedResetCount {
    struct Unknown {
        UsageTruthV2AppleUnknownReason reason;
        CORVANE_BRIDGE_RECORD(Unknown, reason)
    };
    struct Observed {
        std::uint32_t count;
        CORVANE_BRIDGE_RECORD(Observed, count)
    };
    CORVANE_BRIDGE_ENUM(UsageTruthV2AppleBankedResetCount, Unknown, Observed)
};

struct UsageTruthV2AppleBankedReset {
    std::string stableResetId;
    std::optional<std::string> expiresAtIso;
    CORVANE_BRIDGE_RECORD(UsageTruthV2AppleBankedReset, stableResetId, expiresAtIso)
};

struct UsageTruthV2AppleResetDetails {
    struct Unavailable {
        UsageTruthV2AppleUnknownReason reason;
        CORVANE_BRIDGE_RECORD(Unavailable, reason)
    };
    struct Known {
        std::vector<UsageTruthV2AppleBankedReset> resets;
        CORVANE_BRIDGE_RECORD(Known, resets)
    };
    struct Capped {
        std::vector<UsageTruthV2AppleBankedReset> resets;
        std::uint32_t totalCount;
        CORVANE_BRIDGE_RECORD(Capped, resets, totalCount)
    };
    CORVANE_BRIDGE_ENUM(UsageTruthV2AppleResetDetails, Unavailable, Known, Capped)
};

struct UsageTruthV2AppleCreditPool {
    std::string stablePoolId;
    UsageTruthV2AppleCreditOrigin origin;
    std::optional<std::string> expiresAtIso;
    UsageTruthV2AppleMoneyValue balance;
    CORVANE_BRIDGE_RECORD(UsageTruthV2AppleCreditPool, stablePoolId, origin, expiresAtIso, balance)
};

struct UsageTruthV2AppleWallet {
    UsageTruthV2AppleBankedResetCount bankedResetCount;
    UsageTruthV2AppleResetDetails resetDetails;
    std::vector<UsageTruthV2AppleCreditPool> creditPools;
    std::string refreshedAtIso;
    CORVANE_BRIDGE_RECORD(UsageTruthV2AppleWallet, bankedResetCount, resetDetails, creditPools, refreshedAtIso)
};

struct UsageTruthV2AppleSpendRecord {
    std::string stableRecordId;
    std::string providerId;
    UsageTruthV2AppleMoneyValue amount;
    std::string observedAtIso;
    CORVANE_BRIDGE_RECORD(UsageTruthV2AppleSpendRecord, stableRecordId, providerId, amount, observedAtIso)
};

struct UsageTruthV2AppleCreditBalanceRecord {
    std::string stableRecordId;
    std::string providerId;
    std::string stablePoolId;
    UsageTruthV2AppleMoneyValue balance;
    std::string observedAtIso;
    CORVANE_BRIDGE_RECORD(UsageTruthV2AppleCreditBalanceRecord, stableRecordId, providerId, stablePoolId, balance,
                          observedAtIso)
};

struct UsageTruthV2AppleProviderStatus {
    struct Complete {
        CORVANE_BRIDGE_RECORD(Complete)
    };
    struct Partial {
        std::vector<UsageTruthV2AppleErrorClass> errors;
        CORVANE_BRIDGE_RECORD(Partial, errors)
    };
    struct Error {
        UsageTruthV2AppleErrorClass errorClass;
        CORVANE_BRIDGE_RECORD(Error, errorClass)
    };
    CORVANE_BRIDGE_ENUM(UsageTruthV2AppleProviderStatus, Complete, Partial, Error)
};

struct UsageTruthV2AppleProvider {
    std::string stableProviderId;
    std::string providerReadAtIso;
    UsageTruthV2AppleProviderStatus status;
    std::vector<UsageTruthV2AppleQuotaWindow> quotaWindows;
    std::optional<UsageTruthV2AppleWallet> wallet;
    std::vector<UsageTruthV2AppleSpendRecord> spendRecords;
    std::vector<UsageTruthV2AppleCreditBalanceRecord> creditBalanceRecords;
    CORVANE_BRIDGE_RECORD(UsageTruthV2AppleProvider, stableProviderId, providerReadAtIso, status, quotaWindows, wallet,
                          spendRecords, creditBalanceRecords)
};

struct UsageTruthV2AppleSnapshot {
    std::uint32_t schemaVersion;
    std::string contentId;
    std::string snapshotContentAtIso;
    std::string snapshotTransportAtIso;
    std::vector<UsageTruthV2AppleProvider> providers;
    CORVANE_BRIDGE_RECORD(UsageTruthV2AppleSnapshot, schemaVersion, contentId, snapshotContentAtIso,
                          snapshotTransportAtIso, providers)
};

struct UsageTruthV2AppleProjection {
    struct Absent {
        CORVANE_BRIDGE_RECORD(Absent)
    };
    struct Valid {
        UsageTruthV2AppleSnapshot snapshot;
        CORVANE_BRIDGE_RECORD(Valid, snapshot)
    };
    struct Invalid {
        UsageTruthV2ValidationErrorCode code;
        CORVANE_BRIDGE_RECORD(Invalid, code)
    };
    CORVANE_BRIDGE_ENUM(UsageTruthV2AppleProjection, Absent, Valid, Invalid)
};

struct UsageTruthV2Validation {
    struct Absent {
        CORVANE_BRIDGE_RECORD(Absent)
    };
    struct Valid {
        std::string rawJson;
        std::string contentId;
        CORVANE_BRIDGE_RECORD(Valid, rawJson, contentId)
    };
    struct Invalid {
        UsageTruthV2ValidationErrorCode code;
        CORVANE_BRIDGE_RECORD(Invalid, code)
    };
    CORVANE_BRIDGE_ENUM(UsageTruthV2Validation, Absent, Valid, Invalid)
};

struct UsageTruthV2TransportResult {
    struct Advanced {
        std::string rawJson;
        std::string contentId;
        std::string snapshotTransportAtIso;
        CORVANE_BRIDGE_RECORD(Advanced, rawJson, contentId, snapshotTransportAtIso)
    };
    struct Rejected {
        UsageTruthV2OperationErrorCode code;
        CORVANE_BRIDGE_RECORD(Rejected, code)
    };
    CORVANE_BRIDGE_ENUM(UsageTruthV2TransportResult, Advanced, Rejected)
};

struct UsageTruthV2BuildResult {
    struct Built {
        std::string rawJson;
        std::string contentId;
        std::vector<UsageTruthV2DiagnosticCode> diagnostics;
        CORVANE_BRIDGE_RECORD(Built, rawJson, contentId, diagnostics)
    };
    struct NoProjectableContent {
        std::vector<UsageTruthV2DiagnosticCode> diagnostics;
        CORVANE_BRIDGE_RECORD(NoProjectableContent, diagnostics)
    };
    struct Invalid {
        UsageTruthV2OperationErrorCode code;
        CORVANE_BRIDGE_RECORD(Invalid, code)
    };
    CORVANE_BRIDGE_ENUM(UsageTruthV2BuildResult, Built, NoProjectableContent, Invalid)
};

// ===== mobile snapshot v3 =====

struct MobileSnapshotV3MoneyInput {
    std::int64_t amountMinor;
    std::string currency;
    UsageTruthV2AppleMoneyPeriod period;
    CORVANE_BRIDGE_RECORD(MobileSnapshotV3MoneyInput, amountMinor, currency, period)
};

struct MobileSnapshotV3BudgetInput {
    std::int64_t amountMinor;
    std::string currency;
    UsageTruthV2AppleMoneyPeriod period;
    CORVANE_BRIDGE_RECORD(MobileSnapshotV3BudgetInput, amountMinor, currency, period)
};

struct MobileProviderCostsV3Input {
    std::optional<MobileSnapshotV3MoneyInput> extraUsageSpendMtd;
    std::optional<MobileSnapshotV3MoneyInput> extraUsageCap;
    std::optional<MobileSnapshotV3MoneyInput> subscriptionPrice;
    CORVANE_BRIDGE_RECORD(MobileProviderCostsV3Input, extraUsageSpendMtd, extraUsageCap, subscriptionPrice)
};

struct MobileProviderBindingV3Input {
    std::string usageTruthStableProviderId;
    std::string providerKey;
    std::optional<MobileProviderCostsV3Input> costs;
    CORVANE_BRIDGE_RECORD(MobileProviderBindingV3Input, usageTruthStableProviderId, providerKey, costs)
};

struct MobileSnapshotV3PrivacyInput {
    bool shareCosts;
    bool hideCosts;
    bool hideBudget;
    std::optional<MobileSnapshotV3BudgetInput> budget;
    CORVANE_BRIDGE_RECORD(MobileSnapshotV3PrivacyInput, shareCosts, hideCosts, hideBudget, budget)
};

enum class MobileChangeLedgerEventKindV1Input : std::int32_t { usageChanged = 1, reset };
CORVANE_BRIDGE_PLAIN_ENUM(MobileChangeLedgerEventKindV1Input, 2);

struct MobileChangeLedgerEntryV1Input {
    std::string providerKey;
    std::string stableWindowId;
    MobileChangeLedgerEventKindV1Input eventKind;
    std::optional<std::uint16_t> previousBasisPoints;
    std::optional<std::uint16_t> currentBasisPoints;
    std::string observedAtIso;
    std::optional<std::string> resetAtIso;
    CORVANE_BRIDGE_RECORD(MobileChangeLedgerEntryV1Input, providerKey, stableWindowId, eventKind, previousBasisPoints,
                          currentBasisPoints, observedAtIso, resetAtIso)
};

enum class MobileSnapshotV3AppleAvailability : std::int32_t {
    active = 1, neverFetched, stale, needsReauth, temporarilyUnavailable
};
CORVANE_BRIDGE_PLAIN_ENUM(MobileSnapshotV3AppleAvailability, 5);

enum class MobileSnapshotV3AppleLedgerEventKind : std::int32_t { usageChanged = 1, reset };
CORVANE_BRIDGE_PLAIN_ENUM(MobileSnapshotV3AppleLedgerEventKind, 2);

struct MobileSnapshotV3AppleResetValue {
    std::optional<std::string> resetsAtIso;
    CORVANE_BRIDGE_RECORD(MobileSnapshotV3AppleResetValue, resetsAtIso)
};

struct MobileSnapshotV3AppleResetObservation {
    MobileSnapshotV3AppleResetValue value;
    UsageTruthV2AppleTruthSource source;
    UsageTruthV2AppleConfidence confidence;
    std::string providerReadAtIso;
    CORVANE_BRIDGE_RECORD(MobileSnapshotV3AppleResetObservation, value, source, confidence, providerReadAtIso)
};

struct MobileSnapshotV3AppleResetState {
    struct Known {
        MobileSnapshotV3AppleResetValue value;
        UsageTruthV2AppleTruthSource source;
        UsageTruthV2AppleConfidence confidence;
        std::string providerReadAtIso;
        CORVANE_BRIDGE_RECORD(Known, value, source, confidence, providerReadAtIso)
    };
    struct Unknown {
        UsageTruthV2AppleUnknownReason reason;
        CORVANE_BRIDGE_RECORD(Unknown, reason)
    };
    struct Stale {
        MobileSnapshotV3AppleResetValue value;
        UsageTruthV2AppleTruthSource source;
        UsageTruthV2AppleConfidence confidence;
        std::string providerReadAtIso;
        CORVANE_BRIDGE_RECORD(Stale, value, source, confidence, providerReadAtIso)
    };
    struct Error {
        std::optional<MobileSnapshotV3AppleResetObservation> lastKnown;
        UsageTruthV2AppleErrorClass errorClass;
        CORVANE_BRIDGE_RECORD(Error, lastKnown, errorClass)
    };
    CORVANE_BRIDGE_ENUM(MobileSnapshotV3AppleResetState, Known, Unknown, Stale, Error)
};

struct MobileSnapshotV3AppleQuotaWindow {
    std::optional<std::string> scopeModelDisplayName;
    std::string stableWindowId;
    std::string windowKey;
    std::optional<std::uint64_t> durationSeconds;
    UsageTruthV2AppleUsedPercentState usedPercent;
    MobileSnapshotV3AppleResetState reset;
    CORVANE_BRIDGE_RECORD(MobileSnapshotV3AppleQuotaWindow, scopeModelDisplayName, stableWindowId, windowKey,
                          durationSeconds, usedPercent, reset)
};

struct MobileSnapshotV3AppleBankedReset {
    std::optional<std::string> expiresAtIso;
    CORVANE_BRIDGE_RECORD(MobileSnapshotV3AppleBankedReset, expiresAtIso)
};

struct MobileSnapshotV3AppleResetDetails {
    struct Unavailable {
        UsageTruthV2AppleUnknownReason reason;
        CORVANE_BRIDGE_RECORD(Unavailable, reason)
    };
    struct Known {
        std::vector<MobileSnapshotV3AppleBankedReset> resets;
        CORVANE_BRIDGE_RECORD(Known, resets)
    };
    struct Capped {
        std::vector<MobileSnapshotV3AppleBankedReset> resets;
        std::uint32_t totalCount;
        CORVANE_BRIDGE_RECORD(Capped, resets, totalCount)
    };
    CORVANE_BRIDGE_ENUM(MobileSnapshotV3AppleResetDetails, Unavailable, Known, Capped)
};

struct MobileSnapshotV3AppleCreditPool {
    UsageTruthV2AppleCreditOrigin origin;
    std::optional<std::string> expiresAtIso;
    UsageTruthV2AppleMoneyValue balance;
    CORVANE_BRIDGE_RECORD(MobileSnapshotV3AppleCreditPool, origin, expiresAtIso, balance)
};

struct MobileSnapshotV3AppleWallet {
    UsageTruthV2AppleBankedResetCount bankedResetCount;
    MobileSnapshotV3AppleResetDetails resetDetails;
    std::vector<MobileSnapshotV3AppleCreditPool> creditPools;
    std::string refreshedAtIso;
    CORVANE_BRIDGE_RECORD(MobileSnapshotV3AppleWallet, bankedResetCount, resetDetails, creditPools, refreshedAtIso)
};

struct MobileSnapshotV3AppleCosts {
    std::optional<UsageTruthV2AppleMoneyValue> spendMtd;
    std::optional<UsageTruthV2AppleMoneyValue> extraUsageSpendMtd;
    std::optional<UsageTruthV2AppleMoneyValue> extraUsageCap;
    std::optional<UsageTruthV2AppleMoneyValue> subscriptionPrice;
    std::string observedAtIso;
    CORVANE_BRIDGE_RECORD(MobileSnapshotV3AppleCosts, spendMtd, extraUsageSpendMtd, extraUsageCap, subscriptionPrice,
                          observedAtIso)
};

struct MobileSnapshotV3AppleProvider {
    std::string providerKey;
    MobileSnapshotV3AppleAvailability availability;
    std::string readAtIso;
    std::vector<MobileSnapshotV3AppleQuotaWindow> windows;
    std::optional<MobileSnapshotV3AppleWallet> wallet;
    std::optional<MobileSnapshotV3AppleCosts> costs;
    CORVANE_BRIDGE_RECORD(MobileSnapshotV3AppleProvider, providerKey, availability, readAtIso, windows, wallet, costs)
};

struct MobileSnapshotV3AppleLedgerEntry {
    std::string providerKey;
    std::string stableWindowId;
    MobileSnapshotV3AppleLedgerEventKind eventKind;
    std::optional<std::uint16_t> previousBasisPoints;
    std::optional<std::uint16_t> currentBasisPoints;
    std::string observedAtIso;
    std::optional<std::string> resetAtIso;
    CORVANE_BRIDGE_RECORD(MobileSnapshotV3AppleLedgerEntry, providerKey, stableWindowId, eventKind,
                          previousBasisPoints, currentBasisPoints, observedAtIso, resetAtIso)
};

struct MobileSnapshotV3AppleSnapshot {
    std::string contentId;
    std::string usageTruthContentId;
    std::string ledgerContentId;
    std::string snapshotContentAtIso;
    std::string snapshotTransportAtIso;
    std::vector<MobileSnapshotV3AppleProvider> providers;
    std::vector<MobileSnapshotV3AppleLedgerEntry> ledgerEntries;
    std::optional<UsageTruthV2AppleMoneyValue> budget;
    CORVANE_BRIDGE_RECORD(MobileSnapshotV3AppleSnapshot, contentId, usageTruthContentId, ledgerContentId,
                          snapshotContentAtIso, snapshotTransportAtIso, providers, ledgerEntries, budget)
};

enum class MobileSnapshotV3OperationErrorCode : std::int32_t {
    malformedJson = 1, unsupportedSchema, contentIdentity, invalidContract, unsupportedCatalogKey
};
CORVANE_BRIDGE_PLAIN_ENUM(MobileSnapshotV3OperationErrorCode, 5);

struct MobileSnapshotV3AppleProjection {
    struct Absent {
        CORVANE_BRIDGE_RECORD(Absent)
    };
    struct Valid {
        MobileSnapshotV3AppleSnapshot snapshot;
        CORVANE_BRIDGE_RECORD(Valid, snapshot)
    };
    struct Invalid {
        MobileSnapshotV3OperationErrorCode code;
        CORVANE_BRIDGE_RECORD(Invalid, code)
    };
    CORVANE_BRIDGE_ENUM(MobileSnapshotV3AppleProjection, Absent, Valid, Invalid)
};

struct MobileSnapshotV3BuildResult {
    struct Built {
        std::string rawJson;
        std::string contentId;
        std::string ledgerContentId;
        std::uint32_t providerCount;
        CORVANE_BRIDGE_RECORD(Built, rawJson, contentId, ledgerContentId, providerCount)
    };
    struct Rejected {
        MobileSnapshotV3OperationErrorCode code;
        CORVANE_BRIDGE_RECORD(Rejected, code)
    };
    CORVANE_BRIDGE_ENUM(MobileSnapshotV3BuildResult, Built, Rejected)
};

enum class MobileCarrierBackfillRefusal : std::int32_t {
    malformedCarrier = 1, noCommittedTruthClock, unreadableCarrier, carrierUnavailable, truthEnvelopeDrifted,
    noProjectableMobileSnapshot
};
CORVANE_BRIDGE_PLAIN_ENUM(MobileCarrierBackfillRefusal, 6);

enum class MobileCarrierNarrowingCode : std::int32_t {
    noProjectableUsageTruth = 1, unrepresentableMobileIdentity, unrepresentableProviderMoney,
    unrepresentableMobileSnapshot
};
CORVANE_BRIDGE_PLAIN_ENUM(MobileCarrierNarrowingCode, 4);

struct MobileCarrierBackfillResult {
    struct Backfilled {
        std::string rawJson;
        std::vector<MobileCarrierNarrowingCode> narrowing;
        CORVANE_BRIDGE_RECORD(Backfilled, rawJson, narrowing)
    };
    struct AlreadyPresent {
        CORVANE_BRIDGE_RECORD(AlreadyPresent)
    };
    struct Unavailable {
        MobileCarrierBackfillRefusal refusal;
        std::vector<MobileCarrierNarrowingCode> narrowing;
        CORVANE_BRIDGE_RECORD(Unavailable, refusal, narrowing)
    };
    CORVANE_BRIDGE_ENUM(MobileCarrierBackfillResult, Backfilled, AlreadyPresent, Unavailable)
};

// ===== notifications v2 =====

enum class NotificationsV2Category : std::int32_t { usage = 1, wallet, connection, spend, digest };
CORVANE_BRIDGE_PLAIN_ENUM(NotificationsV2Category, 5);

enum class NotificationsV2Scope : std::int32_t { window = 1, provider, account, budget };
CORVANE_BRIDGE_PLAIN_ENUM(NotificationsV2Scope, 4);

enum class NotificationsV2Severity : std::int32_t { info = 1, warning, critical };
CORVANE_BRIDGE_PLAIN_ENUM(NotificationsV2Severity, 3);

enum class NotificationsV2Cooldown : std::int32_t { keyOnce = 1, hourly, sixHourly, daily, weekly, episode };
CORVANE_BRIDGE_PLAIN_ENUM(NotificationsV2Cooldown, 6);

enum class NotificationsV2Escalation : std::int32_t { noEscalation = 1, onLevelIncrease, onEpisodeChange };
CORVANE_BRIDGE_PLAIN_ENUM(NotificationsV2Escalation, 3);

enum class NotificationsV2Route : std::int32_t {
    providerWindow = 1, providerWallet, providerConnection, connectionHealth, spendBudget, todayDigest
};
CORVANE_BRIDGE_PLAIN_ENUM(NotificationsV2Route, 6);

enum class NotificationsV2Placeholder : std::int32_t {
    windowName = 1, providerName, levelPercent, resetAt, expiresAt, amount, count, periodLabel
};
CORVANE_BRIDGE_PLAIN_ENUM(NotificationsV2Placeholder, 8);

enum class NotificationsV2Event : std::int32_t {
    usageThreshold = 1, usageForecastRisk, usageLimitReached, usageLimitRenewed, usageProviderReset,
    walletResetGranted, walletResetExpiring, walletResetExpired, walletCreditLow, walletCreditDepleted,
    walletPromoEnding, connectionAuthExpired, connectionPublisherStale, connectionPairingRepair,
    connectionSyncRecovered, spendBudgetThreshold, digestDaily, digestWeekly
};
CORVANE_BRIDGE_PLAIN_ENUM(NotificationsV2Event, 18);

enum class NotificationsV2DivergenceKind : std::int32_t { legacyOnly = 1, canonicalOnly };
CORVANE_BRIDGE_PLAIN_ENUM(NotificationsV2DivergenceKind, 2);

enum class NotificationsV2ErrorCode : std::int32_t {
    malformedJson = 1, unsupportedSchema, invalidContract, invalidAccountScope, invalidEventKey, invalidLedger,
    invalidSettings, unsupportedCatalogKey, invalidTimestamp
};
CORVANE_BRIDGE_PLAIN_ENUM(NotificationsV2ErrorCode, 9);

struct NotificationsV2Outcome {
    struct Post {
        std::uint8_t escalationLevel;
        CORVANE_BRIDGE_RECORD(Post, escalationLevel)
    };
    struct Deduped {
        CORVANE_BRIDGE_RECORD(Deduped)
    };
    struct QuietHours {
        std::string deferredUntilIso;
        CORVANE_BRIDGE_RECORD(QuietHours, deferredUntilIso)
    };
    struct Stale {
        CORVANE_BRIDGE_RECORD(Stale)
    };
    struct PermissionDenied {
        CORVANE_BRIDGE_RECORD(PermissionDenied)
    };
    struct Capped {
        CORVANE_BRIDGE_RECORD(Capped)
    };
    struct SuppressedByLimitReached {
        CORVANE_BRIDGE_RECORD(SuppressedByLimitReached)
    };
    CORVANE_BRIDGE_ENUM(NotificationsV2Outcome, Post, Deduped, QuietHours, Stale, PermissionDenied, Capped,
                        SuppressedByLimitReached)
};

struct NotificationsV2KeyScope {
    struct Window {
        std::string providerKey;
        std::string stableWindowId;
        std::optional<std::string> resetAtIso;
        CORVANE_BRIDGE_RECORD(Window, providerKey, stableWindowId, resetAtIso)
    };
    struct Provider {
        std::string providerKey;
        std::optional<std::string> instanceAtIso;
        std::optional<std::uint32_t> instanceOrdinal;
        CORVANE_BRIDGE_RECORD(Provider, providerKey, instanceAtIso, instanceOrdinal)
    };
    struct Budget {
        std::int32_t year;
        std::uint32_t month;
        CORVANE_BRIDGE_RECORD(Budget, year, month)
    };
    struct Account {
        std::optional<std::string> instanceAtIso;
        std::optional<std::string> instanceDate;
        CORVANE_BRIDGE_RECORD(Account, instanceAtIso, instanceDate)
    };
    CORVANE_BRIDGE_ENUM(NotificationsV2KeyScope, Window, Provider, Budget, Account)
};

struct NotificationsV2CatalogEntry {
    std::string id;
    NotificationsV2Event event;
    NotificationsV2Category category;
    NotificationsV2Scope scope;
    NotificationsV2Severity severity;
    bool defaultEnabled;
    bool mayFireOnStaleOrUnknown;
    bool exemptFromDailyCap;
    NotificationsV2Cooldown cooldown;
    NotificationsV2Escalation escalation;
    NotificationsV2Route route;
    bool levelParameterized;
    std::string titleKey;
    std::string bodyKey;
    std::vector<NotificationsV2Placeholder> titlePlaceholders;
    std::vector<NotificationsV2Placeholder> bodyPlaceholders;
    CORVANE_BRIDGE_RECORD(NotificationsV2CatalogEntry, id, event, category, scope, severity, defaultEnabled,
                          mayFireOnStaleOrUnknown, exemptFromDailyCap, cooldown, escalation, route,
                          levelParameterized, titleKey, bodyKey, titlePlaceholders, bodyPlaceholders)
};

struct NotificationsV2Decision {
    NotificationsV2Event event;
    std::string eventId;
    NotificationsV2Category category;
    NotificationsV2Severity severity;
    NotificationsV2Route route;
    std::string titleKey;
    std::string bodyKey;
    std::string keyDigest;
    NotificationsV2Outcome outcome;
    std::string decidedAtIso;
    bool shadow;
    bool deliverable;
    std::optional<std::string> providerKey;
    std::optional<std::string> stableWindowId;
    std::optional<std::uint16_t> levelBasisPoints;
    CORVANE_BRIDGE_RECORD(NotificationsV2Decision, event, eventId, category, severity, route, titleKey, bodyKey,
                          keyDigest, outcome, decidedAtIso, shadow, deliverable, providerKey, stableWindowId,
                          levelBasisPoints)
};

struct NotificationsV2DeviceScope {
    std::string deviceDigest;
    bool permissionGranted;
    bool needsPairingRepair;
    CORVANE_BRIDGE_RECORD(NotificationsV2DeviceScope, deviceDigest, permissionGranted, needsPairingRepair)
};

struct NotificationsV2Divergence {
    NotificationsV2Event event;
    std::string keyDigest;
    NotificationsV2DivergenceKind kind;
    std::optional<NotificationsV2Outcome> canonicalOutcome;
    CORVANE_BRIDGE_RECORD(NotificationsV2Divergence, event, keyDigest, kind, canonicalOutcome)
};

struct NotificationsV2QuietHours {
    std::uint32_t startHour;
    std::uint32_t endHour;
    CORVANE_BRIDGE_RECORD(NotificationsV2QuietHours, startHour, endHour)
};

struct NotificationsV2Settings {
    std::vector<NotificationsV2Event> disabledEvents;
    std::vector<NotificationsV2Event> enabledEvents;
    std::uint16_t usageBaseThresholdBasisPoints;
    std::vector<std::uint16_t> budgetThresholdBasisPoints;
    std::vector<std::uint16_t> forecastRiskBasisPoints;
    std::uint16_t forecastRearmBasisPoints;
    std::optional<NotificationsV2QuietHours> quietHours;
    std::optional<std::uint32_t> dailyCap;
    std::int32_t utcOffsetMinutes;
    std::int64_t staleAfterSeconds;
    std::int64_t resetExpiringWithinSeconds;
    std::int64_t promoEndingWithinSeconds;
    std::int64_t creditLowMinor;
    std::uint32_t digestHour;
    std::uint8_t weeklyDigestWeekday;
    CORVANE_BRIDGE_RECORD(NotificationsV2Settings, disabledEvents, enabledEvents, usageBaseThresholdBasisPoints,
                          budgetThresholdBasisPoints, forecastRiskBasisPoints, forecastRearmBasisPoints, quietHours,
                          dailyCap, utcOffsetMinutes, staleAfterSeconds, resetExpiringWithinSeconds,
                          promoEndingWithinSeconds, creditLowMinor, digestHour, weeklyDigestWeekday)
};

struct NotificationsV2LegacyDecision {
    NotificationsV2Event event;
    std::string keyDigest;
    bool posted;
    CORVANE_BRIDGE_RECORD(NotificationsV2LegacyDecision, event, keyDigest, posted)
};

struct NotificationsV2EvaluationInput {
    std::optional<std::string> snapshotRawJson;
    std::optional<std::string> ledgerJson;
    std::string accountScopeDigest;
    NotificationsV2DeviceScope device;
    NotificationsV2Settings settings;
    std::string nowIso;
    bool shadow;
    std::vector<NotificationsV2LegacyDecision> legacyDecisions;
    CORVANE_BRIDGE_RECORD(NotificationsV2EvaluationInput, snapshotRawJson, ledgerJson, accountScopeDigest, device,
                          settings, nowIso, shadow, legacyDecisions)
};

struct NotificationsV2EventKeyInput {
    NotificationsV2Event event;
    std::string accountScopeDigest;
    NotificationsV2KeyScope scope;
    std::optional<std::uint16_t> levelBasisPoints;
    CORVANE_BRIDGE_RECORD(NotificationsV2EventKeyInput, event, accountScopeDigest, scope, levelBasisPoints)
};

struct NotificationsV2ShadowComparison {
    std::uint32_t compared;
    std::uint32_t agreements;
    std::vector<NotificationsV2Divergence> divergences;
    CORVANE_BRIDGE_RECORD(NotificationsV2ShadowComparison, compared, agreements, divergences)
};

struct NotificationsV2EvaluationResult {
    struct Absent {
        CORVANE_BRIDGE_RECORD(Absent)
    };
    struct Evaluated {
        std::vector<NotificationsV2Decision> decisions;
        std::string ledgerJson;
        std::string catalogDigest;
        std::optional<NotificationsV2ShadowComparison> shadowComparison;
        // Windows left out because their identifier breaks the key rules.
        std::uint32_t skippedWindows = 0;
        CORVANE_BRIDGE_RECORD(Evaluated, decisions, ledgerJson, catalogDigest, shadowComparison, skippedWindows)
    };
    struct Rejected {
        NotificationsV2ErrorCode code;
        CORVANE_BRIDGE_RECORD(Rejected, code)
    };
    CORVANE_BRIDGE_ENUM(NotificationsV2EvaluationResult, Absent, Evaluated, Rejected)
};

struct NotificationsV2EventKeyResult {
    struct Computed {
        std::string keyDigest;
        std::string levelGroupDigest;
        std::string episodeGroupDigest;
        CORVANE_BRIDGE_RECORD(Computed, keyDigest, levelGroupDigest, episodeGroupDigest)
    };
    struct Rejected {
        NotificationsV2ErrorCode code;
        CORVANE_BRIDGE_RECORD(Rejected, code)
    };
    CORVANE_BRIDGE_ENUM(NotificationsV2EventKeyResult, Computed, Rejected)
};

struct NotificationsV2LedgerResult {
    struct Created {
        std::string ledgerJson;
        CORVANE_BRIDGE_RECORD(Created, ledgerJson)
    };
    struct Rejected {
        NotificationsV2ErrorCode code;
        CORVANE_BRIDGE_RECORD(Rejected, code)
    };
    CORVANE_BRIDGE_ENUM(NotificationsV2LedgerResult, Created, Rejected)
};

}  // namespace corvane
