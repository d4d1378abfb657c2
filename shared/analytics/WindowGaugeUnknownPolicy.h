#pragma once
// How a window's gauge presents doubtful data: an unknown state instead of a
// percentage, and a degraded-data badge. Pure.

namespace corvane::WindowGaugeUnknownPolicy {

struct Result {
    bool shouldBeUnknown = false;
    bool showsDegradedBadge = false;
    bool operator==(const Result&) const = default;
};

// Unknown when the window expired, or the connector reported an issue and no
// usable percentage is at hand; badged on any issue or expiry.
constexpr Result evaluate(bool connectorIssueReported, bool hasUsablePercent, bool isWindowExpired) {
    return {isWindowExpired || (connectorIssueReported && !hasUsablePercent),
            connectorIssueReported || isWindowExpired};
}

}  // namespace corvane::WindowGaugeUnknownPolicy
