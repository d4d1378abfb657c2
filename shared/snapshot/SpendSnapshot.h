#pragma once
// The spend snapshot the program hands to its widgets, and the file
// "spend-snapshot.json" in the shared app-group container that carries it.
//
// Every money amount is in displayCurrency (also where a key ends in "USD");
// usage percentages are fractions of the limit (0.73 = 73 %). The records are
// immutable values: a changed snapshot is a new record.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "shared/model/JsonCoding.h"
#include "shared/model/ProviderTypes.h"
#include "shared/store/LimitRenewalLedger.h"

namespace corvane {

// How dates are coded: the file uses ISO 8601 text with whole seconds in UTC,
// the publication fingerprint uses seconds since 1970.
enum class SnapshotDateForm { iso8601, secondsSince1970 };

// Raised when a snapshot cannot be coded as JSON (a non-finite number, text
// that is not UTF-8).
class SnapshotEncodingError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class SpendSnapshot {
public:
    class SnapshotWindow {
    public:
        struct Init {
            std::string label;
            double percent = 0;
            std::optional<Date> resetAt;
            std::optional<std::string> sourceNote;
            std::optional<std::int64_t> forecastEtaSeconds;
            std::optional<std::string> windowKey;
            std::optional<std::int64_t> limitWindowSeconds;
            std::optional<std::string> usageTruthStableWindowID;
            std::optional<Date> lastReadAt;
        };
        explicit SnapshotWindow(Init init);
        SnapshotWindow(const SnapshotWindow&);
        SnapshotWindow(SnapshotWindow&&) noexcept;
        SnapshotWindow& operator=(const SnapshotWindow&);
        SnapshotWindow& operator=(SnapshotWindow&&) noexcept;
        ~SnapshotWindow();

        const std::string& label() const { return f_.label; }
        double percent() const { return f_.percent; }
        const std::optional<Date>& resetAt() const { return f_.resetAt; }
        const std::optional<std::string>& sourceNote() const { return f_.sourceNote; }
        const std::optional<std::int64_t>& forecastEtaSeconds() const { return f_.forecastEtaSeconds; }
        const std::optional<std::string>& windowKey() const { return f_.windowKey; }
        const std::optional<std::int64_t>& limitWindowSeconds() const { return f_.limitWindowSeconds; }
        const std::optional<std::string>& usageTruthStableWindowID() const { return f_.usageTruthStableWindowID; }
        const std::optional<Date>& lastReadAt() const { return f_.lastReadAt; }

        nlohmann::json toJson(SnapshotDateForm form = SnapshotDateForm::iso8601) const;
        static SnapshotWindow fromJson(const nlohmann::json& value);  // throws DecodingError

    private:
        Init f_;
    };

    class SnapshotProvider {
    public:
        struct Init {
            std::string slug;
            std::string displayName;
            std::string kind;  // "subscription" or "api"
            std::optional<double> monthlyPriceUSD;
            std::optional<MonthlyPriceSource> monthlyPriceSource;  // absent: derived from kind and price
            std::optional<double> apiSpendMTD;
            std::optional<Date> contentReadAt;
            std::optional<double> extraUsageSpentMTD;
            std::optional<double> extraUsageCapUSD;
            std::optional<QuotaWalletState> quotaWallet;
            bool isActive = true;
            bool isStale = false;
            // Switched on in the program; only enabled providers count in
            // the month's totals, as in the program's own.
            bool isEnabled = true;
            std::vector<SnapshotWindow> windows;
        };
        explicit SnapshotProvider(Init init);
        SnapshotProvider(const SnapshotProvider&);
        SnapshotProvider(SnapshotProvider&&) noexcept;
        SnapshotProvider& operator=(const SnapshotProvider&);
        SnapshotProvider& operator=(SnapshotProvider&&) noexcept;
        ~SnapshotProvider();

        const std::string& slug() const { return slug_; }
        const std::string& displayName() const { return displayName_; }
        const std::string& kind() const { return kind_; }
        const std::optional<double>& monthlyPriceUSD() const { return monthlyPriceUSD_; }
        MonthlyPriceSource monthlyPriceSource() const { return monthlyPriceSource_; }
        const std::optional<double>& apiSpendMTD() const { return apiSpendMTD_; }
        const std::optional<Date>& contentReadAt() const { return contentReadAt_; }
        const std::optional<double>& extraUsageSpentMTD() const { return extraUsageSpentMTD_; }
        const std::optional<double>& extraUsageCapUSD() const { return extraUsageCapUSD_; }
        const std::optional<QuotaWalletState>& quotaWallet() const { return quotaWallet_; }
        bool isActive() const { return isActive_; }
        bool isEnabled() const { return isEnabled_; }
        const std::vector<SnapshotWindow>& windows() const { return windows_; }

        // The stored stale flag; false when the file carried none.
        bool isStale() const { return isStaleRaw_.value_or(false); }
        // The price that counts in subscription totals.
        double monthlySubscriptionPriceForTotalsUSD() const;
        bool hasUnknownSubscriptionPrice() const;

        // catalogEstimate for a subscription with a price above 0, else unknown.
        static MonthlyPriceSource derivedPriceSource(const std::string& kind, const std::optional<double>& price);

        nlohmann::json toJson(SnapshotDateForm form = SnapshotDateForm::iso8601) const;
        static SnapshotProvider fromJson(const nlohmann::json& value);  // throws DecodingError

    private:
        SnapshotProvider() = default;
        std::string slug_;
        std::string displayName_;
        std::string kind_;
        std::optional<double> monthlyPriceUSD_;
        MonthlyPriceSource monthlyPriceSource_ = MonthlyPriceSource::unknown;
        std::optional<double> apiSpendMTD_;
        std::optional<Date> contentReadAt_;
        std::optional<double> extraUsageSpentMTD_;
        std::optional<double> extraUsageCapUSD_;
        std::optional<QuotaWalletState> quotaWallet_;
        bool isActive_ = true;
        bool isEnabled_ = true;
        std::optional<bool> isStaleRaw_;
        std::vector<SnapshotWindow> windows_;
    };

    class SnapshotChange {
    public:
        struct Init {
            std::string slug;
            std::string window;
            std::optional<std::string> usageTruthStableWindowID;
            double deltaPct = 0;
            double currentPct = 0;
        };
        explicit SnapshotChange(Init init);
        SnapshotChange(const SnapshotChange&);
        SnapshotChange(SnapshotChange&&) noexcept;
        SnapshotChange& operator=(const SnapshotChange&);
        SnapshotChange& operator=(SnapshotChange&&) noexcept;
        ~SnapshotChange();

        const std::string& slug() const { return f_.slug; }
        const std::string& window() const { return f_.window; }
        const std::optional<std::string>& usageTruthStableWindowID() const { return f_.usageTruthStableWindowID; }
        double deltaPct() const { return f_.deltaPct; }
        double currentPct() const { return f_.currentPct; }

        nlohmann::json toJson() const;
        static SnapshotChange fromJson(const nlohmann::json& value);  // throws DecodingError

    private:
        Init f_;
    };

    struct Init {
        Date writtenAt = distantPast();
        double monthlySpend = 0;
        double monthlyBudgetUSD = 0;
        std::string displayCurrency = "USD";
        bool fxApplied = false;
        std::optional<bool> budgetMonitoringEnabled;  // absent: monthlyBudgetUSD > 0
        std::vector<SnapshotProvider> providers;
        std::optional<SnapshotChange> mostRecentChange;
        std::map<std::string, double> menuBarPreviousPercents;
        std::map<std::string, Date> usageChangedAt;
        std::vector<CorvaneLimitRenewalEvent> recentLimitRenewals;
        std::optional<std::string> sourceDeviceName;
        std::optional<std::string> sourceFingerprintHex;
        std::optional<std::string> usageTruthContentID;
        std::optional<Date> usageTruthSnapshotContentAt;
    };
    explicit SpendSnapshot(Init init);
    // The special members of these classes are compiled once, at the end of
    // SpendSnapshot.cpp, not in every file that handles a snapshot.
    SpendSnapshot(const SpendSnapshot&);
    SpendSnapshot(SpendSnapshot&&) noexcept;
    SpendSnapshot& operator=(const SpendSnapshot&);
    SpendSnapshot& operator=(SpendSnapshot&&) noexcept;
    ~SpendSnapshot();

    Date writtenAt() const { return writtenAt_; }
    double monthlySpend() const { return monthlySpend_; }
    double monthlyBudgetUSD() const { return monthlyBudgetUSD_; }
    const std::string& displayCurrency() const { return displayCurrency_; }
    bool fxApplied() const { return fxApplied_; }
    bool budgetMonitoringEnabled() const { return budgetMonitoringEnabled_; }
    const std::vector<SnapshotProvider>& providers() const { return providers_; }
    const std::optional<SnapshotChange>& mostRecentChange() const { return mostRecentChange_; }
    const std::map<std::string, double>& menuBarPreviousPercents() const { return menuBarPreviousPercents_; }
    const std::map<std::string, Date>& usageChangedAt() const { return usageChangedAt_; }
    const std::vector<CorvaneLimitRenewalEvent>& recentLimitRenewals() const { return recentLimitRenewals_; }
    const std::optional<std::string>& sourceDeviceName() const { return sourceDeviceName_; }
    const std::optional<std::string>& sourceFingerprintHex() const { return sourceFingerprintHex_; }
    const std::optional<std::string>& usageTruthContentID() const { return usageTruthContentID_; }
    const std::optional<Date>& usageTruthSnapshotContentAt() const { return usageTruthSnapshotContentAt_; }

    // True unless writtenAt is the distant past (the mark of "no data").
    bool hasData() const { return writtenAt_ != distantPast(); }

    // ---- JSON ----
    // Throws SnapshotEncodingError.
    nlohmann::json toJson(SnapshotDateForm form = SnapshotDateForm::iso8601) const;
    // Throws DecodingError: a wrong type, a missing required nested key, an
    // unknown price source or a date that is not whole-second ISO 8601 text.
    static SpendSnapshot fromJson(const nlohmann::json& value);
    // The file's bytes: compact JSON with ISO 8601 dates. Throws SnapshotEncodingError.
    std::string encoded() const;
    // Parses and decodes file bytes (nesting limited). Throws DecodingError.
    static SpendSnapshot decode(const std::string& bytes);

    // ---- the shared file ----
    static constexpr const char* appGroupId = "K7QX2ZR4PN.dev.fennory.corvane";
    static constexpr const char* legacyAppGroupId = "group.dev.fennory.corvane";
    static constexpr const char* fallbackFolderName = "dev.fennory.corvane.mac.shared";
    static constexpr const char* fileName = "spend-snapshot.json";
    static constexpr const char* migrationFlagKey = "corvane.widget.migratedFromLegacyMacAppGroup";
    static constexpr const char* widgetRefreshIntervalDefaultsKey = "corvane.widget.refreshIntervalMin";
    // Larger files are refused as unreadable.
    static constexpr std::size_t maximumFileBytes = 16 * 1024 * 1024;

    // The folder of the shared files: the app-group container, else the
    // fallback folder under the application-support folder; absent when
    // neither can be used.
    static std::optional<std::filesystem::path> sharedContainerURL();
    static std::optional<std::filesystem::path> snapshotURL();

    // Never fail: anything unreadable gives fallback(). Take no lock.
    static SpendSnapshot load();
    static SpendSnapshot load(const std::filesystem::path& file);
    // The empty snapshot: no data, "USD", everything zero or empty.
    static SpendSnapshot fallback();

    // What a write stands for: a new reading of the providers, which the
    // history records, or the same readings after a person changed a
    // setting, which it must not record again as if read anew.
    enum class Write { reading, figuresOnly };
    // Replaces the file atomically under the app-group state lock (its folder
    // is the lock folder) and then, still under the lock, hands a reading
    // to the history recorders. False when nothing was written: no folder,
    // lock held by another process, encoding or write failure.
    static bool write(const SpendSnapshot& snapshot, Write kind = Write::reading);
    static bool write(const SpendSnapshot& snapshot, const std::filesystem::path& file, Write kind = Write::reading);

    // One-time copy of the snapshot file and six widget preferences from the
    // legacy app group. Marks itself done whatever happened.
    static void migrateLegacyMacAppGroupIfNeeded();
    static const std::vector<std::string>& migratedWidgetPreferenceKeys();

    // Who records each written snapshot into the usage history, called in
    // this order after every successful write, under the lock, each with the
    // time read just before its call. Installed by the history stores.
    struct HistoryRecorders {
        std::function<void(const SpendSnapshot&, Date)> dayStore;     // legacy day store
        std::function<void(const SpendSnapshot&, Date)> hourlyStore;  // hourly usage store
        std::function<void(const SpendSnapshot&, Date)> repository;   // usage-history repository (schedules only)
    };
    static void setHistoryRecorders(HistoryRecorders recorders);

private:
    SpendSnapshot() = default;
    void normalize();

    Date writtenAt_ = distantPast();
    double monthlySpend_ = 0;
    double monthlyBudgetUSD_ = 0;
    std::string displayCurrency_ = "USD";
    bool fxApplied_ = false;
    bool budgetMonitoringEnabled_ = false;
    std::vector<SnapshotProvider> providers_;
    std::optional<SnapshotChange> mostRecentChange_;
    std::map<std::string, double> menuBarPreviousPercents_;
    std::map<std::string, Date> usageChangedAt_;
    std::vector<CorvaneLimitRenewalEvent> recentLimitRenewals_;
    std::optional<std::string> sourceDeviceName_;
    std::optional<std::string> sourceFingerprintHex_;
    std::optional<std::string> usageTruthContentID_;
    std::optional<Date> usageTruthSnapshotContentAt_;
};

}  // namespace corvane
