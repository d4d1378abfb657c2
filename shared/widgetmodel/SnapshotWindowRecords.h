#pragma once
// One flat list of a snapshot's usage windows with identifiers unique within
// the snapshot and stable between snapshots: the usage-truth window id when
// the window has one, else "provider slug|window kind", a repeat getting "~"
// and its label's words (and "-N" when that is taken too). Pure functions of
// one snapshot; nothing is cached.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "shared/model/JsonCoding.h"
#include "shared/widgetmodel/SpendEntry.h"
#include "shared/widgetmodel/WidgetOptions.h"

namespace corvane {

class SpendSnapshot;

struct SnapshotWindowRecord {
    std::string id;
    std::string providerSlug;
    std::string providerName;
    std::string windowLabel;
    double percent = 0;
    std::optional<Date> resetAt;
    std::optional<std::int64_t> forecastEtaSeconds;
    WindowLabelTaxonomy::OptionalText windowKey;
    WindowLabelTaxonomy::OptionalSeconds limitWindowSeconds;
    // From the snapshot's change times, not the window's own read time.
    std::optional<Date> lastReadAt;

    bool operator==(const SnapshotWindowRecord&) const = default;
};

namespace SnapshotWindowRecords {
// Windows of the active providers, providers and windows in snapshot order.
std::vector<SnapshotWindowRecord> windowRecords(const SpendSnapshot& snapshot);
// The same windows as configuration options, same order and identifiers.
std::vector<WindowOptionEntity> windowOptionEntities(const SpendSnapshot& snapshot);
// The same windows as entry chips, with short labels unique in the snapshot.
std::vector<WindowChip> windowChips(const SpendSnapshot& snapshot);
}  // namespace SnapshotWindowRecords

}  // namespace corvane
