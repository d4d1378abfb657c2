#pragma once
// The dashboard grid's rules: columns for a width, when a section is
// available, and which cells the grid draws in and out of edit mode.

#include <optional>
#include <set>
#include <vector>

#include "shared/overview/OverviewFigures.h"
#include "shared/overview/OverviewLayout.h"

namespace corvane::OverviewGrid {

inline constexpr int spacing = 11;
inline constexpr int autoMinimumColumn = 280;
inline constexpr int autoMaximumColumn = 520;

// The room beyond a boundary a wider grid needs before it takes a column more.
inline constexpr int columnHysteresis = 32;

// auto: as many columns of at least 280 px as fit (at least one).
int columnCount(OverviewLayoutOption option, int width);
// auto, with `shown` columns on screen (0: none yet): one more only once the
// width holds it with `columnHysteresis` to spare, one fewer as soon as a
// column would be narrower than 280 px, so a width near a boundary does not
// make the grid go back and forth.
int columnCount(OverviewLayoutOption option, int width, int shown);
// auto: no column wider than 520 px, the rest of the row left empty; the
// fixed options have no maximum.
std::optional<int> maximumWidth(OverviewLayoutOption option, int columns);

struct Facts {
    bool anyUsageData = false;
    bool budgetMonitoringOn = false;
    PrivacyMode privacy;
    std::set<OverviewTile> hiddenTiles;
};
bool isAvailable(OverviewSection section, const Facts& facts);

struct Cell {
    OverviewSection section;
    bool dimmed = false;  // hidden, shown in edit mode only
    bool active = true;   // available
    bool operator==(const Cell&) const = default;
};
// One cell per section of the order that is drawn.
std::vector<Cell> cells(const std::vector<OverviewSection>& order, const std::set<OverviewSection>& hidden,
                        bool editing, const Facts& facts);
// The month-to-date pair: 0, 1 or 2 columns.
int monthToDateColumns(const std::set<OverviewTile>& hiddenTiles);

}  // namespace corvane::OverviewGrid
