#pragma once
// The history granularity and the range last chosen at each granularity, one
// choice for the whole program, remembered in the standard defaults suite.

#include <map>
#include <optional>
#include <string>
#include <vector>

#include <QObject>

#include "platform/qt/user_defaults.h"

namespace corvane {

enum class CorvaneStatsGranularity { hourly, daily, monthly };
enum class CorvaneStatsRange {
    hours12, hours24, hours48, days7, days14, days30, days90, days365, months3, months6, months12
};

namespace stats_granularity {
std::vector<CorvaneStatsGranularity> allCases();
std::string rawValue(CorvaneStatsGranularity g);
std::optional<CorvaneStatsGranularity> fromRawValue(const std::string& raw);  // exact
const std::vector<CorvaneStatsRange>& allowedRanges(CorvaneStatsGranularity g);
CorvaneStatsRange defaultRange(CorvaneStatsGranularity g);
}  // namespace stats_granularity

namespace stats_range {
std::vector<CorvaneStatsRange> allCases();
std::string rawValue(CorvaneStatsRange r);
std::optional<CorvaneStatsRange> fromRawValue(const std::string& raw);  // exact
std::string shortLabel(CorvaneStatsRange r);  // "12h", "30d", "6m"
// Look-back of the hourly ranges in seconds (days7: a week).
double hourlySeconds(CorvaneStatsRange r);
// Recorded days of the daily ranges, months of the monthly ones.
int dayCount(CorvaneStatsRange r);
int monthCount(CorvaneStatsRange r);
}  // namespace stats_range

struct CorvaneStatsSelection {
    static constexpr const char* granularityKey = "corvane.stats.granularity";
    static constexpr const char* legacyGranularityKey = "corvane.providers.historyGranularity";

    CorvaneStatsGranularity granularity = CorvaneStatsGranularity::daily;
    std::map<CorvaneStatsGranularity, CorvaneStatsRange> ranges;

    // Missing entries get their granularity's default.
    CorvaneStatsSelection(CorvaneStatsGranularity granularity, std::map<CorvaneStatsGranularity, CorvaneStatsRange> ranges);

    bool operator==(const CorvaneStatsSelection&) const = default;

    // The stored entry when allowed for `g`, else g's default.
    static CorvaneStatsRange range(CorvaneStatsGranularity g, const std::map<CorvaneStatsGranularity, CorvaneStatsRange>& stored);
    CorvaneStatsRange currentRange() const { return range(granularity, ranges); }
    void setGranularity(CorvaneStatsGranularity g) { granularity = g; }
    void setRange(CorvaneStatsRange r);

    static std::string rangeKey(CorvaneStatsGranularity g);
    static CorvaneStatsSelection load(const platform::UserDefaults& defaults);
    void persist(platform::UserDefaults& defaults) const;
};

struct CorvaneStatsRangeControlPresentation {
    CorvaneStatsGranularity granularity = CorvaneStatsGranularity::daily;
    std::vector<CorvaneStatsRange> ranges;

    static CorvaneStatsRangeControlPresentation forGranularity(CorvaneStatsGranularity g);
    // "hourly|hours12|hours24|hours48|days7".
    std::string id() const;
    bool operator==(const CorvaneStatsRangeControlPresentation&) const = default;
};

// Segment text of a granularity ("Hourly" / "Godzinowo"), chosen per call.
std::string granularitySegmentText(CorvaneStatsGranularity g);

// The one selection every detail sheet reads and changes. Each change is
// stored at once and announced.
class StatsSelectionModel : public QObject {
    Q_OBJECT
public:
    explicit StatsSelectionModel(platform::UserDefaults defaults, QObject* parent = nullptr);

    const CorvaneStatsSelection& selection() const { return selection_; }
    void chooseGranularity(CorvaneStatsGranularity g);
    void chooseRange(CorvaneStatsRange r);

signals:
    void changed();

private:
    platform::UserDefaults defaults_;
    CorvaneStatsSelection selection_;
};

}  // namespace corvane

namespace corvane {
// Range segment text: the short label, or its Polish form ("7 dni", "3 mies.").
std::string rangeSegmentText(CorvaneStatsRange r);
}  // namespace corvane
