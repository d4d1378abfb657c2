/*
 * Orders usage rows either by the user's selection, which it hands on to the selection itself, or
 * by a comparison that falls through percent, reset time and id.
 */
#include "shared/surfaces/UsageWindowSelection.h"

#include <algorithm>

namespace corvane::UsageWindowSelection {

bool isHigherUsage(const UsageWindowSelectionItem& a, const UsageWindowSelectionItem& b) {
    if (!a.percent && !b.percent) return a.id < b.id;
    if (!a.percent) return false;
    if (!b.percent) return true;
    if (*a.percent != *b.percent) return *a.percent > *b.percent;
    if (a.resetAt && !b.resetAt) return true;
    if (!a.resetAt && b.resetAt) return false;
    if (a.resetAt && b.resetAt && *a.resetAt != *b.resetAt) return *a.resetAt < *b.resetAt;
    // The id settles what is left, so rows with different ids never tie and their order doesn't
    // depend on the input order.
    return a.id < b.id;
}

std::vector<CustomWindowRow> customWindowRows(const std::vector<CustomWindowRow>& rows,
                                              const WindowDisplaySelection& selection) {
    // Qualified because the parameter `rows` hides the function template of that name.
    return UsageWindowSelection::rows(rows, selection, &CustomWindowRow::id);
}

std::vector<CustomWindowRow> sortedByHigherUsage(std::vector<CustomWindowRow> rows) {
    std::stable_sort(rows.begin(), rows.end(),
                     [](const CustomWindowRow& a, const CustomWindowRow& b) { return isHigherUsage(item(a), item(b)); });
    return rows;
}

}  // namespace corvane::UsageWindowSelection
