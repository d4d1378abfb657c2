#pragma once
// One provider's usage windows as the detail sheet lists them: the fraction
// used of each, their order, a status per window, a summary, and the short
// texts the window rows and the statistics card share.

#include <optional>
#include <string>
#include <vector>

#include <QLocale>
#include <QTimeZone>

#include "shared/kit/VisualKit.h"
#include "shared/model/Provider.h"
#include "shared/snapshot/SpendSnapshot.h"

namespace corvane {

enum class ProviderWindowUsageStatus { normal, attention, critical };

namespace provider_window_usage_status {
// critical from 0.95, attention from 0.8 (both inclusive); NaN is normal.
ProviderWindowUsageStatus fromPercentUsed(double percentUsed);
KitColor color(ProviderWindowUsageStatus status);
// "Normal", "Attention", "Critical".
std::string word(ProviderWindowUsageStatus status);
}  // namespace provider_window_usage_status

struct ProviderWindowDetailItem {
    std::string label;  // the key in windowStates
    UsageState state;
    double percentUsed = 0;  // 0…1

    const std::string& id() const { return label; }
    bool operator==(const ProviderWindowDetailItem&) const = default;
    // Past its reset by more than a minute at `now`: the figure is of the
    // cycle that ended, and the window waits for a new reading.
    bool awaitsRefresh(Date now) const;

    // One item per window state, in display order.
    static std::vector<ProviderWindowDetailItem> items(const Provider& provider);
    // Earlier reset first (no reset last), then fuller, then label.
    static bool sortsBefore(const ProviderWindowDetailItem& a, const ProviderWindowDetailItem& b);
    // The fraction used of the window `key` of `provider`, NaN-safe.
    static double fractionUsed(const Provider& provider, const std::string& key, const UsageState& state);
};

struct ProviderWindowDetailSummary {
    long long windowCount = 0;
    long long attentionCount = 0;  // critical windows are not counted here
    long long criticalCount = 0;
    std::optional<ProviderWindowDetailItem> mostCritical;
    std::optional<ProviderWindowDetailItem> soonestReset;

    ProviderWindowDetailSummary(const std::vector<ProviderWindowDetailItem>& items, Date now);
};

// Localized, case-insensitive label order.
bool windowLabelOrdersBefore(const std::string& a, const std::string& b);

// The newest reading time of the provider's windows, usage, spend and extra usage.
std::optional<Date> latestReadingDate(const Provider& provider);

// "58% left" (NaN counts as nothing used).
std::string remainingPercentText(double percentUsed);
// "+6pp recently".
std::string recentIncreaseText(double rise);
// "42% used".
std::string usedPercentText(double percentUsed);
// "resets in 1d 3h", "resets in <1m", "reset due", "reset unavailable".
std::string relativeResetText(std::optional<Date> resetAt, Date now);
// "resets 14:05" today, "resets Tue 14:05" within six days, "resets Tue 13 Jan
// 14:05" further (resetMomentText), or "resets unavailable"; translated.
std::string resetClockText(std::optional<Date> resetAt, Date now, const QLocale& locale = QLocale(),
                           const QTimeZone& timeZone = QTimeZone::systemTimeZone());

// Whether `change` belongs to the row `itemLabel` of the provider `slug`.
bool recentIncreaseApplies(const std::optional<SpendSnapshot::SnapshotChange>& change, const std::string& slug,
                           const std::string& itemLabel);

// Trimmed note, or none when only whitespace remains.
std::optional<std::string> visibleSourceNote(const std::optional<std::string>& note);

}  // namespace corvane
