// Records of the connector calls, the sync daemon and the desktop version
// gate, in wire order. The core only writes them.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/ffi/ffi_codec.h"

namespace corvane_connectors {
class ConnectorError;
}

namespace corvane_ffi {

// ----- ChatGPT subscription usage -----

struct ChatGptWindow {
    double usedPercent = 0.0;
    std::string windowLabel;
    std::int64_t limitWindowSeconds = 0;
    std::optional<std::string> resetAtIso;
    CORVANE_FFI_RECORD(ChatGptWindow, usedPercent, windowLabel, limitWindowSeconds, resetAtIso);
};

struct ChatGptAdditionalLimit {
    std::string limitName;
    std::string meteredFeature;
    std::optional<ChatGptWindow> primary;
    std::optional<ChatGptWindow> secondary;
    CORVANE_FFI_RECORD(ChatGptAdditionalLimit, limitName, meteredFeature, primary, secondary);
};

struct ChatGptResetCredit {
    std::string resetType;
    std::string status;
    std::string originHint;
    std::optional<std::string> grantedAtIso;
    std::optional<std::string> expiresAtIso;
    std::optional<std::string> title;
    std::optional<std::string> description;
    CORVANE_FFI_RECORD(ChatGptResetCredit, resetType, status, originHint, grantedAtIso, expiresAtIso, title,
                       description);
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
    bool resetCreditDetailsKnown = false;
    std::vector<ChatGptResetCredit> resetCredits;
    std::optional<std::string> rateLimitReachedKind;
    std::string fetchedAtIso;
    std::vector<std::string> schemaDriftNotes;
    CORVANE_FFI_RECORD(ChatGptUsageReport, planType, primary, secondary, additionalLimits, creditsHasCredits,
                       creditsUnlimited, creditsBalance, resetCreditsAvailableCount, resetCreditDetailsKnown,
                       resetCredits, rateLimitReachedKind, fetchedAtIso, schemaDriftNotes);
};

struct ChatGptUsageFetchResult {
    std::optional<ChatGptUsageReport> report;
    std::optional<std::string> errorKind;
    // With the kind: the connector error's display text, as a cost attempt carries it.
    std::optional<std::string> message;
    CORVANE_FFI_RECORD(ChatGptUsageFetchResult, report, errorKind, message);
};

// ----- Claude subscription usage -----

struct GenericUsageWindow {
    std::string key;
    std::optional<std::string> scopeModelDisplayName;
    std::string label;
    std::optional<double> utilization;
    std::optional<std::string> resetsAtIso;
    CORVANE_FFI_RECORD(GenericUsageWindow, key, scopeModelDisplayName, label, utilization, resetsAtIso);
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
    CORVANE_FFI_RECORD(ClaudeAiUsageReport, fiveHourUtilization, fiveHourResetsAtIso, sevenDayUtilization,
                       sevenDayResetsAtIso, sevenDaySonnetUtilization, sevenDaySonnetResetsAtIso,
                       sevenDayOpusUtilization, sevenDayOpusResetsAtIso, sevenDayOmeletteUtilization,
                       sevenDayOmeletteResetsAtIso, sevenDayCoworkUtilization, sevenDayCoworkResetsAtIso,
                       sevenDayOauthAppsUtilization, sevenDayOauthAppsResetsAtIso, extraUsageIsEnabled,
                       extraUsageUsedCreditsMinor, extraUsageMonthlyLimitMinor, extraUsageUtilization,
                       extraUsageCurrency, extraUsageDisabledReason, extraUsageDecimalPlaces, fetchedAtIso, rawBody,
                       extraWindows, schemaDriftNotes);
};

struct ClaudeAiUsageFetchResult {
    std::optional<ClaudeAiUsageReport> report;
    std::optional<std::string> planHint;
    // With a report: "bot_check" when only the organisation list met the
    // service's bot check (the plan hint is then inferred).
    std::optional<std::string> errorKind;
    std::optional<std::string> message;  // with the kind, as above
    CORVANE_FFI_RECORD(ClaudeAiUsageFetchResult, report, planHint, errorKind, message);
};

// An organisation of the account with a paid plan ("max20x", "max5x", "pro").
struct ClaudeAiPaidOrganization {
    std::string orgId;
    std::optional<std::string> name;
    std::string planHint;
    CORVANE_FFI_RECORD(ClaudeAiPaidOrganization, orgId, name, planHint);
};

// The organisation found for a session cookie alone: its id and name, how
// many the account has and whether its paid plan chose it, and every paid
// one, the highest plan first; or the error's kind and text.
struct ClaudeAiOrganizationLookup {
    std::optional<std::string> orgId;
    std::optional<std::string> name;
    std::uint32_t organizationCount = 0;
    bool bySubscription = false;
    std::optional<std::string> errorKind;
    std::optional<std::string> message;
    std::vector<ClaudeAiPaidOrganization> paidOrganizations;
    CORVANE_FFI_RECORD(ClaudeAiOrganizationLookup, orgId, name, organizationCount, bySubscription, errorKind,
                       message, paidOrganizations);
};

// ----- official cost reports and the key test -----

struct CostDay {
    std::string dayIso;
    double usd = 0.0;
    CORVANE_FFI_RECORD(CostDay, dayIso, usd);
};

struct CostFetchResult {
    std::string provider;
    double totalUsd = -0.0;
    std::vector<CostDay> days;
    std::string fetchedAtIso;
    std::vector<std::string> schemaDriftNotes;
    std::string periodKind;
    CORVANE_FFI_RECORD(CostFetchResult, provider, totalUsd, days, fetchedAtIso, schemaDriftNotes, periodKind);
};

// Sum of the days in list order from negative zero: no days gives -0.0.
double cost_total_usd(const std::vector<CostDay>& days);

struct CostFetchAttempt {
    std::optional<CostFetchResult> result;
    std::optional<std::string> errorKind;
    std::optional<std::string> message;
    CORVANE_FFI_RECORD(CostFetchAttempt, result, errorKind, message);
};

struct ConnectionTestResult {
    bool ok = false;
    std::optional<std::string> errorKind;
    std::string message;
    CORVANE_FFI_RECORD(ConnectionTestResult, ok, errorKind, message);
};

// ----- local Claude Code usage -----

struct LocalModelUsage {
    std::string model;
    std::uint64_t inputTokens = 0;
    std::uint64_t outputTokens = 0;
    std::uint32_t recordCount = 0;
    std::optional<double> apiEquivalentUsd;
    CORVANE_FFI_RECORD(LocalModelUsage, model, inputTokens, outputTokens, recordCount, apiEquivalentUsd);
};

struct ClaudeCodeLocalUsage {
    bool available = false;
    std::uint64_t totalInputTokens = 0;
    std::uint64_t totalOutputTokens = 0;
    double totalApiEquivalentUsd = 0.0;
    std::vector<LocalModelUsage> perModel;
    std::string message;
    CORVANE_FFI_RECORD(ClaudeCodeLocalUsage, available, totalInputTokens, totalOutputTokens, totalApiEquivalentUsd,
                       perModel, message);
};

// ----- sync daemon -----

struct SyncDaemonStatus {
    bool running = false;
    bool mdnsActive = false;
    std::uint32_t port = 0;
    std::string hostname;
    std::string fingerprintHex;
    std::string pairUrl;
    std::string pairPin;
    std::uint64_t pairPinExpiresAt = 0;
    std::uint32_t pairedDeviceCount = 0;
    std::uint64_t lastDeviceFetchAt = 0;
    // PIN pairing paused after guessing, until this Unix second; 0: not paused.
    std::uint64_t pairPinPausedUntil = 0;
    // Why the last pairing was refused for want of a saved session; empty: none.
    std::string pairingSaveFailure;
    CORVANE_FFI_RECORD(SyncDaemonStatus, running, mdnsActive, port, hostname, fingerprintHex, pairUrl, pairPin,
                       pairPinExpiresAt, pairedDeviceCount, lastDeviceFetchAt, pairPinPausedUntil, pairingSaveFailure);
};

struct SyncDaemonFfiError {
    struct AlreadyRunning {
        CORVANE_FFI_RECORD(AlreadyRunning);
    };
    struct NotRunning {
        CORVANE_FFI_RECORD(NotRunning);
    };
    struct StartFailed {
        std::string message;
        CORVANE_FFI_RECORD(StartFailed, message);
    };
    struct Io {
        std::string message;
        CORVANE_FFI_RECORD(Io, message);
    };
    CORVANE_FFI_ENUM(SyncDaemonFfiError, AlreadyRunning, NotRunning, StartFailed, Io);

    // The core's own wording; it does not cross the bridge.
    std::string display() const;
};

// ----- desktop version gate -----

struct DesktopVersionGate {
    struct Supported {
        std::string version;
        CORVANE_FFI_RECORD(Supported, version);
    };
    struct UpgradeRequired {
        std::string minimum;
        CORVANE_FFI_RECORD(UpgradeRequired, minimum);
    };
    CORVANE_FFI_ENUM(DesktopVersionGate, Supported, UpgradeRequired);
};

// ----- how the core fills the less obvious fields -----

// "5m", "1h", "5h", "1d", "7d" for the common lengths, "?" for 0 or less,
// otherwise the minutes rounded up followed by "m".
std::string window_label(std::int64_t limitWindowSeconds);

// "referral", "promo" or "unknown" from a banked reset's title and description.
std::string origin_hint(const std::optional<std::string>& title, const std::optional<std::string>& description);

// One of "missing_credential", "provider", "parse", "network", "auth",
// "bot_check".
std::string error_kind(const corvane_connectors::ConnectorError& error);

// A provider's minor-unit amount: nearest integer, halves away from zero,
// clamped to the signed 64-bit range; a value that is not a number gives 0.
std::int64_t round_minor_units(double amount);

using BridgeInstant = std::chrono::sys_time<std::chrono::nanoseconds>;
// RFC 3339 in UTC with "+00:00", a fraction of 3, 6 or 9 digits only when needed.
std::string format_bridge_instant(BridgeInstant instant);
std::optional<std::string> optional_bridge_instant(const std::optional<BridgeInstant>& instant);

// The mobile snapshot v3 version gate in the bridge's record form.
DesktopVersionGate evaluate_desktop_version(const std::optional<std::string>& reported);

}  // namespace corvane_ffi
