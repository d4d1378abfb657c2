/*
 * Keeps the chosen history granularity with one range per granularity, and maps both enums to
 * stored names, labels and permitted choices. Loading parses the stored texts into a selection; a
 * later choice edits a copy, takes it over, writes the granularity and its ranges to the defaults
 * and then announces the change. A range that does not suit its granularity can sit in the map
 * after loading; it is replaced by the default when it is read through range(), which persisting
 * does too.
 */
#include "shared/detail/StatsSelection.h"

#include "shared/model/Localization.h"

namespace corvane {

namespace stats_granularity {

std::vector<CorvaneStatsGranularity> allCases() {
    return {CorvaneStatsGranularity::hourly, CorvaneStatsGranularity::daily, CorvaneStatsGranularity::monthly};
}

std::string rawValue(CorvaneStatsGranularity g) {
    switch (g) {
    case CorvaneStatsGranularity::hourly: return "hourly";
    case CorvaneStatsGranularity::daily: return "daily";
    case CorvaneStatsGranularity::monthly: return "monthly";
    }
    // Only a value outside the enum gets here.
    return "daily";
}

// Searches by calling rawValue, so both directions share one set of names. A new granularity must
// also be listed in allCases() to be parsed.
std::optional<CorvaneStatsGranularity> fromRawValue(const std::string& raw) {
    for (auto g : allCases())
        if (rawValue(g) == raw) return g;
    return std::nullopt;
}

// The lists are function statics, so the returned reference stays valid after the call. days7 is
// in both the hourly and the daily list, which is why its table row below carries seconds as well
// as days.
const std::vector<CorvaneStatsRange>& allowedRanges(CorvaneStatsGranularity g) {
    using R = CorvaneStatsRange;
    static const std::vector<R> hourly{R::hours12, R::hours24, R::hours48, R::days7};
    static const std::vector<R> daily{R::days7, R::days14, R::days30, R::days90, R::days365};
    static const std::vector<R> monthly{R::months3, R::months6, R::months12};
    switch (g) {
    case CorvaneStatsGranularity::hourly: return hourly;
    case CorvaneStatsGranularity::daily: return daily;
    case CorvaneStatsGranularity::monthly: return monthly;
    }
    return daily;
}

// Each default must be in the allowed list of its granularity, because range() and setRange() fall
// back to it without checking it again.
CorvaneStatsRange defaultRange(CorvaneStatsGranularity g) {
    switch (g) {
    case CorvaneStatsGranularity::hourly: return CorvaneStatsRange::hours24;
    case CorvaneStatsGranularity::daily: return CorvaneStatsRange::days30;
    case CorvaneStatsGranularity::monthly: return CorvaneStatsRange::months6;
    }
    return CorvaneStatsRange::days30;
}

}  // namespace stats_granularity

namespace stats_range {

namespace {
// A zero in seconds, days or months marks a measure the range does not have; the accessors replace
// it with a fallback.
struct RangeInfo {
    CorvaneStatsRange range;
    const char* raw;
    const char* label;
    double seconds;
    int days;
    int months;
};
// Rows must stand in the declaration order of the enum, because info() uses the enum's number as
// the index; a row out of place would give one range the texts and lengths of another. The raw
// names are also what persist() writes, so renaming one makes choices saved under the old name
// fall back to the default.
const std::vector<RangeInfo>& table() {
    using R = CorvaneStatsRange;
    static const std::vector<RangeInfo> t{
        {R::hours12, "hours12", "12h", 43200, 0, 0},     {R::hours24, "hours24", "24h", 86400, 0, 0},
        {R::hours48, "hours48", "48h", 172800, 0, 0},    {R::days7, "days7", "7d", 604800, 7, 0},
        {R::days14, "days14", "14d", 0, 14, 0},          {R::days30, "days30", "30d", 0, 30, 0},
        {R::days90, "days90", "90d", 0, 90, 0},          {R::days365, "days365", "365d", 0, 365, 0},
        {R::months3, "months3", "3m", 0, 0, 3},          {R::months6, "months6", "6m", 0, 0, 6},
        {R::months12, "months12", "12m", 0, 0, 12},
    };
    return t;
}
const RangeInfo& info(CorvaneStatsRange r) { return table()[static_cast<std::size_t>(r)]; }
}  // namespace

std::vector<CorvaneStatsRange> allCases() {
    std::vector<CorvaneStatsRange> out;
    for (const auto& i : table()) out.push_back(i.range);
    return out;
}
std::string rawValue(CorvaneStatsRange r) { return info(r).raw; }
std::optional<CorvaneStatsRange> fromRawValue(const std::string& raw) {
    for (const auto& i : table())
        if (raw == i.raw) return i.range;
    return std::nullopt;
}
std::string shortLabel(CorvaneStatsRange r) { return info(r).label; }
// The fallbacks of these three match the default ranges hours24, days30 and months6. Asking for a
// measure the range lacks gives that length: dayCount of months3 is 30.
double hourlySeconds(CorvaneStatsRange r) { return info(r).seconds > 0 ? info(r).seconds : 86400; }
int dayCount(CorvaneStatsRange r) { return info(r).days > 0 ? info(r).days : 30; }
int monthCount(CorvaneStatsRange r) { return info(r).months > 0 ? info(r).months : 6; }

}  // namespace stats_range

CorvaneStatsSelection::CorvaneStatsSelection(CorvaneStatsGranularity g,
                                             std::map<CorvaneStatsGranularity, CorvaneStatsRange> stored)
    : granularity(g), ranges(std::move(stored)) {
    // Only missing entries are filled. An entry that is present but not allowed stays in the map,
    // and range() resolves it on reading.
    for (auto each : stats_granularity::allCases())
        if (!ranges.count(each)) ranges[each] = stats_granularity::defaultRange(each);
}

CorvaneStatsRange CorvaneStatsSelection::range(CorvaneStatsGranularity g,
                                               const std::map<CorvaneStatsGranularity, CorvaneStatsRange>& stored) {
    auto it = stored.find(g);
    if (it != stored.end()) {
        // Being present is not enough: months3 stored under daily is not in the daily list, so the
        // result is days30.
        const auto& allowed = stats_granularity::allowedRanges(g);
        if (std::find(allowed.begin(), allowed.end(), it->second) != allowed.end()) return it->second;
    }
    return stats_granularity::defaultRange(g);
}

// Works on the current granularity, so that must be set first when both change. A range outside
// its list stores the default instead of keeping the previous choice: months6 while daily is
// selected stores days30.
void CorvaneStatsSelection::setRange(CorvaneStatsRange r) {
    const auto& allowed = stats_granularity::allowedRanges(granularity);
    bool ok = std::find(allowed.begin(), allowed.end(), r) != allowed.end();
    ranges[granularity] = ok ? r : stats_granularity::defaultRange(granularity);
}

// Hourly gives "corvane.stats.range.hourly". The key contains the raw name, so changing that name
// would leave earlier saved ranges under a key that is no longer read.
std::string CorvaneStatsSelection::rangeKey(CorvaneStatsGranularity g) {
    return "corvane.stats.range." + stats_granularity::rawValue(g);
}

CorvaneStatsSelection CorvaneStatsSelection::load(const platform::UserDefaults& defaults) {
    auto stored = defaults.stringValue(QString::fromLatin1(granularityKey));
    // The legacy key counts only while the current one is absent. A current text that does not
    // parse gives daily and does not bring the legacy key back in; persist() writes the current
    // key alone.
    if (!stored) stored = defaults.stringValue(QString::fromLatin1(legacyGranularityKey));
    auto granularity = CorvaneStatsGranularity::daily;
    if (stored)
        if (auto g = stats_granularity::fromRawValue(stored->toStdString())) granularity = *g;
    std::map<CorvaneStatsGranularity, CorvaneStatsRange> ranges;
    for (auto g : stats_granularity::allCases()) {
        auto text = defaults.stringValue(QString::fromStdString(rangeKey(g)));
        std::optional<CorvaneStatsRange> r;
        if (text) r = stats_range::fromRawValue(text->toStdString());
        ranges[g] = r.value_or(stats_granularity::defaultRange(g));
    }
    return CorvaneStatsSelection(granularity, std::move(ranges));
}

// Writes the range of every granularity, not just the selected one, and resolves each through
// range(), so the stored range is an allowed one even where the map holds another.
void CorvaneStatsSelection::persist(platform::UserDefaults& defaults) const {
    defaults.setString(QString::fromLatin1(granularityKey), QString::fromStdString(stats_granularity::rawValue(granularity)));
    for (auto g : stats_granularity::allCases())
        defaults.setString(QString::fromStdString(rangeKey(g)),
                           QString::fromStdString(stats_range::rawValue(range(g, ranges))));
}

CorvaneStatsRangeControlPresentation CorvaneStatsRangeControlPresentation::forGranularity(CorvaneStatsGranularity g) {
    return {g, stats_granularity::allowedRanges(g)};
}

// Both the granularity and its ranges go into the text, so a change in either gives a different
// id.
std::string CorvaneStatsRangeControlPresentation::id() const {
    std::string out = stats_granularity::rawValue(granularity);
    for (auto r : ranges) out += "|" + stats_range::rawValue(r);
    return out;
}

std::string granularitySegmentText(CorvaneStatsGranularity g) {
    switch (g) {
    case CorvaneStatsGranularity::hourly: return localized("Hourly", "Godzinowo");
    case CorvaneStatsGranularity::daily: return localized("Daily", "Dziennie");
    case CorvaneStatsGranularity::monthly: return localized("Monthly", "Miesięcznie");
    }
    return "";
}

// defaults_ is declared before selection_ and so is initialized first; load() needs it ready.
// Swapping the two members would make load() read an object not yet constructed.
StatsSelectionModel::StatsSelectionModel(platform::UserDefaults defaults, QObject* parent)
    : QObject(parent), defaults_(std::move(defaults)), selection_(CorvaneStatsSelection::load(defaults_)) {}

void StatsSelectionModel::chooseGranularity(CorvaneStatsGranularity g) {
    auto copy = selection_;
    copy.setGranularity(g);
    selection_ = copy;
    copy.persist(defaults_);
    // Emitted last, so a listener that reads selection() already sees the new value. Choosing the
    // same granularity again still stores and emits.
    emit changed();
}

void StatsSelectionModel::chooseRange(CorvaneStatsRange r) {
    auto copy = selection_;
    copy.setGranularity(selection_.granularity);
    // Changes the entry of the selected granularity alone; the others keep their last choice.
    copy.setRange(r);
    selection_ = copy;
    copy.persist(defaults_);
    emit changed();
}

}  // namespace corvane

namespace corvane {
std::string rangeSegmentText(CorvaneStatsRange r) {
    if (!isPolishLanguage()) return stats_range::shortLabel(r);
    // Relies on the enum order hours, days, months. The month test must come first, since months
    // also compare as at least days7: months3 would otherwise read "30 dni" through the fallback
    // of dayCount.
    if (int months = stats_range::monthCount(r); r >= CorvaneStatsRange::months3)
        return std::to_string(months) + " mies.";
    if (r >= CorvaneStatsRange::days7) return std::to_string(stats_range::dayCount(r)) + " dni";
    return stats_range::shortLabel(r);
}
}  // namespace corvane

#include "moc_StatsSelection.cpp"
