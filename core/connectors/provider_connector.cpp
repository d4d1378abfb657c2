/*
 * Default behaviour for connectors: costs are refused unless a connector overrides the call, a
 * failed call becomes a report with ok false, and the stub answers with made-up data without
 * reading its arguments.
 */
#include "core/connectors/provider_connector.h"

#include <chrono>

namespace corvane_connectors {

ConnectorResult<std::vector<CostRecord>> ProviderConnector::fetch_costs(const DateRange&, const VaultRef&) const {
    return ConnectorError::notImplemented("cost reports are not offered by this connector");
}

TestReport failed_test_report(const ConnectorError& error) {
    return TestReport{false, error.display()};
}

ConnectorResult<std::vector<UsageRecord>> StubConnector::fetch_usage(const DateRange&) const {
    UsageRecord r;
    r.costUsd = 0.0001;
    r.providerId = "stub";
    r.model = "stub-1";
    // The clock may tick finer than microseconds, and that narrowing needs an explicit cast.
    r.timestamp = std::chrono::time_point_cast<std::chrono::microseconds>(std::chrono::system_clock::now());
    r.inputTokens = 100;
    r.outputTokens = 50;
    r.confidence = Confidence::Estimated;
    return std::vector<UsageRecord>{std::move(r)};
}

ConnectorResult<TestReport> StubConnector::test_connection(const VaultRef&) const {
    return TestReport{true, "stub OK"};
}

}  // namespace corvane_connectors
