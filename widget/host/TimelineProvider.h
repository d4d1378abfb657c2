#pragma once
// What the desktop host asks of a widget: a placeholder while nothing else
// is ready, one entry for the editor's preview, and a timeline of entries
// with the date after which to ask again. `SpendTimelineProvider` reads the
// snapshot and the widget's refresh interval afresh for every request and
// adds reload points one day before each upcoming reset. It keeps no state
// between requests, takes no lock and writes only what the custom-window
// store's reconciliation writes.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/qt/user_defaults.h"
#include "shared/snapshot/SpendSnapshot.h"
#include "shared/widgetmodel/SpendEntry.h"
#include "shared/widgetmodel/WidgetDisplayIntent.h"
#include "widget/views/WidgetViewModel.h"

namespace corvane {

struct TimelineContext {
    WidgetFamily family = WidgetFamily::systemMedium;
    bool isPreview = false;  // the editor's gallery preview
};

struct Timeline {
    std::vector<SpendEntry> entries;  // ascending by date
    Date reloadAfter;                 // ask for a new timeline once this has passed
};

class TimelineProvider {
public:
    virtual ~TimelineProvider() = default;
    virtual SpendEntry placeholder(const TimelineContext& context) = 0;
    virtual SpendEntry snapshot(const WidgetDisplayIntent& configuration, const TimelineContext& context) = 0;
    virtual Timeline timeline(const WidgetDisplayIntent& configuration, const TimelineContext& context) = 0;
};

class SpendTimelineProvider final : public TimelineProvider {
public:
    struct Sources {
        std::function<Date()> clock = dateNow;
        std::function<SpendSnapshot()> loadSnapshot = [] { return SpendSnapshot::load(); };
        // The app-group suite; absent when it cannot be opened.
        std::function<std::optional<platform::UserDefaults>()> sharedDefaults;
    };
    SpendTimelineProvider();
    explicit SpendTimelineProvider(Sources sources);

    SpendEntry placeholder(const TimelineContext& context) override;
    SpendEntry snapshot(const WidgetDisplayIntent& configuration, const TimelineContext& context) override;
    Timeline timeline(const WidgetDisplayIntent& configuration, const TimelineContext& context) override;

private:
    Sources sources_;
};

// The base timeline at max(interval, 10) minutes, plus one entry at each
// reload date of its first entry's resets, one entry per rounded second
// (the base entry kept on a tie).
std::vector<SpendEntry> widgetTimelineEntries(const SpendSnapshot& snapshot, const WidgetDisplayIntent& configuration,
                                              Date now, const std::optional<platform::UserDefaults>& defaults,
                                              const std::string& customWindowsKey, double refreshIntervalMin);
// Each reset a day earlier, kept when after `now` and not after `horizon`,
// ascending, one per rounded second.
std::vector<Date> widgetResetReloadDates(const std::vector<Date>& resets, Date now, Date horizon);

}  // namespace corvane
