#pragma once
// The two rules by which every surface turns its usage-window rows into what
// it shows: the user's explicit window selection decides order and
// visibility, or rows run from the most used window down. Generic over the
// row type; the row's id is the window id the selection stores.

#include <optional>
#include <string>
#include <vector>

#include "shared/model/JsonCoding.h"
#include "shared/surfaces/WindowDisplaySelection.h"
#include "shared/widgetmodel/CustomWindowRow.h"

namespace corvane {

struct UsageWindowSelectionItem {
    std::string id;
    std::optional<double> percent;  // used share; absent without a figure
    std::optional<Date> resetAt;

    bool operator==(const UsageWindowSelectionItem&) const = default;
};

namespace UsageWindowSelection {

// Higher percent first, rows without one last; on equal percents the sooner
// reset first (a reset time before none); then ascending id.
bool isHigherUsage(const UsageWindowSelectionItem& a, const UsageWindowSelectionItem& b);

// Rows in the selection's order, keyed by `idOf`.
template <typename Row, typename IdOf>
std::vector<Row> rows(const std::vector<Row>& rows, const WindowDisplaySelection& selection, IdOf&& idOf) {
    return selection.applying(rows, std::forward<IdOf>(idOf));
}

inline UsageWindowSelectionItem item(const CustomWindowRow& row) { return {row.id, row.percent, row.resetAt}; }

std::vector<CustomWindowRow> customWindowRows(const std::vector<CustomWindowRow>& rows,
                                              const WindowDisplaySelection& selection);
// Rows sorted stably by isHigherUsage() of their items.
std::vector<CustomWindowRow> sortedByHigherUsage(std::vector<CustomWindowRow> rows);

}  // namespace UsageWindowSelection

}  // namespace corvane
