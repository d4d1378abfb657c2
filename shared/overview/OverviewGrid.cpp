/*
 * Decides how many columns the dashboard has and which sections fill them, from the values passed
 * in and the constants in the header. The caller has to feed the column count on screen back as
 * shown, because nothing is remembered here between calls.
 */
#include "shared/overview/OverviewGrid.h"

#include <algorithm>

namespace corvane::OverviewGrid {

int columnCount(OverviewLayoutOption option, int width) {
    switch (option) {
        case OverviewLayoutOption::singleColumn: return 1;
        case OverviewLayoutOption::twoColumns: return 2;
        case OverviewLayoutOption::threeColumns: return 3;
        case OverviewLayoutOption::automatic: break;
    }
    // Each column brings one gap except the last, so a gap is added to the width before dividing
    // by 280 + 11. A width of 571 gives 582 / 291 = 2 columns, while 570 gives 1.
    return std::max(1, (width + spacing) / (autoMinimumColumn + spacing));
}

int columnCount(OverviewLayoutOption option, int width, int shown) {
    const int plain = columnCount(option, width);
    if (option != OverviewLayoutOption::automatic || shown < 1 || plain <= shown) return plain;
    // Growth is measured on a width reduced by 32: with one column shown, 580 is tested as 548 and
    // stays at one, while 603 is tested as 571 and gives two. The max keeps the shown count from
    // dropping while it still fits.
    return std::max(columnCount(option, width - columnHysteresis), shown);
}

std::optional<int> maximumWidth(OverviewLayoutOption option, int columns) {
    if (option != OverviewLayoutOption::automatic) return std::nullopt;
    const int n = std::max(columns, 1);
    return n * autoMaximumColumn + (n - 1) * spacing;
}

bool isAvailable(OverviewSection section, const Facts& f) {
    switch (section) {
        case OverviewSection::subscriptionUsage:
        case OverviewSection::extraCredits:
        case OverviewSection::apiSpend: return true;
        case OverviewSection::monthToDate:
            // Hiding one tile keeps the section; it goes only when both are hidden.
            return f.anyUsageData && !(f.hiddenTiles.count(OverviewTile::spend) && f.hiddenTiles.count(OverviewTile::sync));
        case OverviewSection::budget:
            return !f.privacy.hideInOverview && !f.privacy.hideBudget && f.budgetMonitoringOn;
    }
    return false;
}

std::vector<Cell> cells(const std::vector<OverviewSection>& order, const std::set<OverviewSection>& hidden,
                        bool editing, const Facts& facts) {
    std::vector<Cell> out;
    for (auto s : order) {
        const bool isHidden = hidden.count(s) > 0;
        const bool active = isAvailable(s, facts);
        if (editing) {
            // Editing keeps hidden and unavailable sections in the list, marked by the two flags,
            // so they can still be drawn.
            out.push_back({s, isHidden, active});
        } else if (!isHidden && active) {
            out.push_back({s, false, true});
        }
    }
    return out;
}

int monthToDateColumns(const std::set<OverviewTile>& hiddenTiles) {
    // A set's count is 0 or 1, so the result stays between 0 and 2.
    return 2 - static_cast<int>(hiddenTiles.count(OverviewTile::spend)) -
           static_cast<int>(hiddenTiles.count(OverviewTile::sync));
}

}  // namespace corvane::OverviewGrid
