#pragma once
// One window row of a subscription card: how full the window is, whether the
// figure can be trusted, its pace and its time to limit, as texts and colour
// roles. Read-only and stateless; rebuilt with the screen.

#include <map>
#include <optional>
#include <string>
#include <vector>

#include <QString>

#include "shared/analytics/WindowPace.h"
#include "shared/kit/VisualKit.h"
#include "shared/menubar/MenuBarPreferences.h"
#include "shared/model/Provider.h"
#include "shared/overview/OverviewFigures.h"

namespace corvane {

struct OverviewWindowRow {
    KitColor rowColor = KitColor::accent;
    QString valueText;
    bool valueInOrange = false;  // stale
    bool showsBar = false;
    double barValue = 0;
    std::optional<double> elapsedFraction;
    std::optional<QString> pillText;
    StatusPillTone pillTone = StatusPillTone::orange;
    std::optional<WindowPace::Result> pace;
    std::optional<QString> paceText;
    // The pace rule's colour: secondary unless ahead, then warning or red.
    KitColor paceTint = KitColor::secondary;
    std::optional<QString> timeToLimitText;
    bool waitingForFirstRefresh = false;
    std::optional<QString> note;
    // What a screen reader calls the row and its bar ("Claude, 5-hour session
    // limit."), and the provider's own wording of the window.
    QString accessibleName;
    QString providerDisclosure;

    struct Inputs {
        const Provider& provider;
        const PlanUsageCap& cap;
        Date now;
        double refreshIntervalMin = 5;
        std::map<std::string, double> previousPercents;
        std::optional<MenuBarUsageChange> mostRecentlyChanged;
        bool polish = false;
    };
    static OverviewWindowRow make(const Inputs& inputs);

    // "~2h 5m to limit" (or "do limitu"); none outside 1…21600 s or after the reset.
    static std::optional<QString> timeToLimitFor(const Inputs& inputs, const UsageState& state);
    // One label per cap in the caps' order, made unique where two would read alike.
    static std::vector<std::string> displayLabels(const Provider& provider, const std::vector<PlanUsageCap>& caps);
    // The source note unless it only repeats the value or is the sample-data note.
    static std::optional<QString> noteText(const std::optional<std::string>& raw, std::optional<double> fraction);
};

}  // namespace corvane
