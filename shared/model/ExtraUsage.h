#pragma once
// A subscription's pay-as-you-go extra usage, and the verdict on a failed
// subscription usage read.

#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "shared/model/JsonCoding.h"

namespace corvane {

struct ExtraUsageState {
    bool enabled = false;
    // Amounts are in extraUsageCurrency, whatever their names say.
    std::optional<double> monthCapUSD;
    double spentMonthToDateUSD = 0;
    Date lastUpdatedAt = distantPast();
    std::optional<std::string> sourceNote;
    std::string extraUsageCurrency = "USD";

    ExtraUsageState() = default;
    // Non-finite amounts are refused: a missing cap, 0 spent.
    ExtraUsageState(bool enabled, std::optional<double> monthCapUSD, double spentMonthToDateUSD, Date lastUpdatedAt,
                    std::optional<std::string> sourceNote = std::nullopt, const std::string& currency = "USD",
                    const std::optional<std::string>& extraUsageCurrency = std::nullopt);
    // Compiled once, in ExtraUsage.cpp.
    ExtraUsageState(const ExtraUsageState&);
    ExtraUsageState(ExtraUsageState&&) noexcept;
    ExtraUsageState& operator=(const ExtraUsageState&);
    ExtraUsageState& operator=(ExtraUsageState&&) noexcept;
    ~ExtraUsageState();

    const std::string& currency() const { return extraUsageCurrency; }
    void setCurrency(const std::string& code);  // stores the normalised code
    std::string currencySymbol() const;

    bool operator==(const ExtraUsageState&) const;
    nlohmann::json toJson() const;
    static ExtraUsageState fromJson(const nlohmann::json& value);
    std::size_t hash() const;
};

enum class SubscriptionConnectorIssueState { needsReconnect, retrying };

struct SubscriptionConnectorIssue {
    SubscriptionConnectorIssueState state = SubscriptionConnectorIssueState::retrying;
    std::string title;
    std::string badge;
    bool gaugeShouldBeUnknown = true;
    std::string message;

    bool operator==(const SubscriptionConnectorIssue&) const = default;
    std::size_t hash() const;
};

namespace SubscriptionConnectorIssuePolicy {
SubscriptionConnectorIssue issue(const std::string& providerName, const std::optional<std::string>& errorKind,
                                 const std::string& message);
}  // namespace SubscriptionConnectorIssuePolicy

}  // namespace corvane
