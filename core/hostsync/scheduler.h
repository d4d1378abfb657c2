#pragma once
// Turning a connector's usage records into a provider's usage state. Offered by
// the module; no periodic driver calls these in the program.
#include <span>
#include <string>
#include <vector>

#include "core/connectors/connector_error.h"
#include "core/connectors/records.h"
#include "core/hostsync/model.h"
#include "core/hostsync/writer.h"

namespace corvane_hostsync::scheduler {

struct SchedulerError {
    writer::SnapshotIoError snapshotIo;
    std::string display() const { return "snapshot io: " + snapshotIo.display(); }
};

struct ProviderSeed {
    std::string slug;
    std::string displayName;
    model::ProviderKind kind = model::ProviderKind::Subscription;
};

// Today in UTC, and that date minus days (negative counts as 0).
corvane_connectors::DateRange usage_range(int days);

std::string describe_error(const corvane_connectors::ConnectorError& error);

// The first provider whose slug equals seed.slug byte for byte, or a new one appended.
model::Provider& find_or_create_provider(std::vector<model::Provider>& providers, const ProviderSeed& seed);

// Sets usageState to the records' token total and highest confidence; leaves it
// alone (lastReadAt too) when both are unchanged.
void apply_usage_records(std::vector<model::Provider>& providers, const ProviderSeed& seed,
                         std::span<const corvane_connectors::UsageRecord> records);

}  // namespace corvane_hostsync::scheduler
