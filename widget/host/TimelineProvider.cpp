/*
 * Answers the widget host's requests from three replaceable sources: a clock, a snapshot loader
 * and the shared defaults. A timeline request builds base entries from one snapshot, adds entries
 * a day ahead of upcoming resets and merges both by date, while the other two requests return a
 * single entry. The sources are called again for each request, so the only thing kept between
 * requests is the functions settled at construction.
 */
#include "widget/host/TimelineProvider.h"

#include <algorithm>
#include <cmath>
#include <set>

#include "shared/widgetmodel/SpendEntries.h"

namespace corvane {

namespace {

// Halves round away from zero: 99.6 and 100.4 both give 100, while 100.6 gives 101.
long long roundedSecond(Date date) { return std::llround(secondsSince1970(date)); }

}  // namespace

// With now at Monday 12:00 and the horizon at 14:00, a reset on Tuesday 13:00 yields Monday 13:00.
// One on Tuesday 12:00 lands exactly on now and is dropped, and one on Tuesday 15:00 falls past
// the horizon.
std::vector<Date> widgetResetReloadDates(const std::vector<Date>& resets, Date now, Date horizon) {
    std::vector<Date> shifted;
    for (Date r : resets) {
        const Date d = r - std::chrono::hours(24);
        if (d > now && d <= horizon) shifted.push_back(d);
    }
    std::stable_sort(shifted.begin(), shifted.end());
    std::set<long long> seen;
    std::vector<Date> out;
    for (Date d : shifted)
        if (seen.insert(roundedSecond(d)).second) out.push_back(d);
    return out;
}

std::vector<SpendEntry> widgetTimelineEntries(const SpendSnapshot& snapshot, const WidgetDisplayIntent& configuration,
                                              Date now, const std::optional<platform::UserDefaults>& defaults,
                                              const std::string& customWindowsKey, double refreshIntervalMin) {
    const double interval = std::max(refreshIntervalMin, SpendEntries::minimumTimelineIntervalMin);
    const WidgetCustomWindowSelectionStore store(defaults, customWindowsKey);
    auto base = SpendEntries::timelineEntries(snapshot, configuration, now, interval, store);
    if (base.empty()) return base;
    // The resets come from the first entry alone, and the last base date is the horizon, so an
    // added entry is never later than the last base entry.
    const auto reloads = widgetResetReloadDates(base.front().upcomingResetDates(), now, base.back().date);
    if (reloads.empty()) return base;
    for (Date d : reloads) base.push_back(SpendEntries::entry(snapshot, configuration, d, interval, store));
    // Reload entries were appended behind the base ones, so on equal dates the stable sort leaves
    // the base entry first and the filter below keeps it.
    std::stable_sort(base.begin(), base.end(), [](const SpendEntry& a, const SpendEntry& b) { return a.date < b.date; });
    std::set<long long> seen;
    std::vector<SpendEntry> out;
    for (auto& e : base)
        if (seen.insert(roundedSecond(e.date)).second) out.push_back(std::move(e));
    return out;
}

SpendTimelineProvider::SpendTimelineProvider() : SpendTimelineProvider(Sources{}) {}

// Sources{} leaves sharedDefaults empty, and a caller may pass the others empty too. Calling an
// empty std::function throws, so the gaps are filled before the first request.
SpendTimelineProvider::SpendTimelineProvider(Sources sources) : sources_(std::move(sources)) {
    if (!sources_.clock) sources_.clock = dateNow;
    if (!sources_.loadSnapshot) sources_.loadSnapshot = [] { return SpendSnapshot::load(); };
    if (!sources_.sharedDefaults) sources_.sharedDefaults = [] { return SpendEntries::sharedDefaults(); };
}

SpendEntry SpendTimelineProvider::placeholder(const TimelineContext& context) {
    if (context.isPreview) {
        WidgetDisplayIntent defaults;
        return SpendEntries::galleryPreviewEntry(defaults, sources_.loadSnapshot(), sources_.sharedDefaults(),
                                                 sources_.clock());
    }
    // Outside the gallery the placeholder never reads the snapshot file.
    return SpendEntries::fallbackEntry(sources_.sharedDefaults(), sources_.clock());
}

SpendEntry SpendTimelineProvider::snapshot(const WidgetDisplayIntent& configuration, const TimelineContext& context) {
    if (context.isPreview) {
        WidgetDisplayIntent copy = configuration;
        return SpendEntries::galleryPreviewEntry(copy, sources_.loadSnapshot(), sources_.sharedDefaults(),
                                                 sources_.clock());
    }
    const auto snapshot = sources_.loadSnapshot();
    const Date now = sources_.clock();
    const auto defaults = sources_.sharedDefaults();
    // As resolved: the timeline's ten-minute floor does not apply here.
    return SpendEntries::entry(snapshot, configuration, now, SpendEntries::resolvedWidgetRefreshIntervalMin(defaults),
                               WidgetCustomWindowSelectionStore(defaults, WidgetCustomWindowSelectionStore::defaultsKey));
}

Timeline SpendTimelineProvider::timeline(const WidgetDisplayIntent& configuration, const TimelineContext&) {
    const Date now = sources_.clock();
    const auto defaults = sources_.sharedDefaults();
    const double interval = SpendEntries::resolvedWidgetRefreshIntervalMin(defaults);
    const auto snapshot = sources_.loadSnapshot();
    Timeline out;
    out.entries = widgetTimelineEntries(snapshot, configuration, now, defaults,
                                        WidgetCustomWindowSelectionStore::defaultsKey, interval);
    // With no entries, now makes the host ask again at once.
    out.reloadAfter = out.entries.empty() ? now : out.entries.back().date;
    return out;
}

}  // namespace corvane
