// The interface every provider connector implements, its result records, and
// a stub connector that needs neither credentials nor network.
#pragma once

#include <string>
#include <vector>

#include "core/connectors/connector_error.h"
#include "core/connectors/records.h"
#include "core/connectors/secrets/vault.h"

namespace corvane_connectors {

using corvane_secrets::VaultRef;

struct TestReport {
    bool ok = false;
    std::string message;
    bool operator==(const TestReport&) const = default;
};

struct CostFetchReport {
    std::vector<CostRecord> records;  // connector order; not merged, not sorted
    std::vector<std::string> schema_drift_notes;
    bool operator==(const CostFetchReport&) const = default;
};

// Operations block the calling thread until done; the bridge calls them from
// its worker threads. Implementations must be safe to share between threads.
class ProviderConnector {
public:
    virtual ~ProviderConnector() = default;
    virtual ConnectorResult<std::vector<UsageRecord>> fetch_usage(const DateRange& range) const = 0;
    // Drift notes produced on the way are dropped here; connectors that have
    // notes to report offer their own report operation.
    virtual ConnectorResult<std::vector<CostRecord>> fetch_costs(const DateRange& range, const VaultRef& vault) const;
    // A failed provider call is a TestReport with ok false and the error's
    // display text; an error result only where the connector says so.
    virtual ConnectorResult<TestReport> test_connection(const VaultRef& vault) const = 0;
};

// TestReport for a failed call.
TestReport failed_test_report(const ConnectorError& error);

class StubConnector final : public ProviderConnector {
public:
    ConnectorResult<std::vector<UsageRecord>> fetch_usage(const DateRange& range) const override;
    ConnectorResult<TestReport> test_connection(const VaultRef& vault) const override;
};

}  // namespace corvane_connectors
