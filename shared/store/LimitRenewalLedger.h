#pragma once
// Renewals of usage windows (a high used share that dropped to a low one
// between two refreshes), kept for a day, newest first.

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "shared/model/JsonCoding.h"
#include "shared/model/Provider.h"

namespace corvane {

struct CorvaneLimitRenewalEvent {
    std::string slug;
    std::string providerName;
    std::string window;
    double previousPercent = 0;
    double currentPercent = 0;
    Date observedAt{};
    std::optional<Date> resetAt;

    // "<slug>|<window>|<minutes since 1970 of resetAt, else observedAt>"
    std::string identityKey() const;

    bool operator==(const CorvaneLimitRenewalEvent&) const = default;
    nlohmann::json toJson() const;
    // Throws DecodingError; unknown keys are ignored.
    static CorvaneLimitRenewalEvent fromJson(const nlohmann::json& value);
};

namespace CorvaneLimitRenewalLedger {

inline constexpr double retention = 86'400;  // seconds
inline constexpr std::size_t maximumEvents = 32;

bool isRenewal(double previous, double current);
// 0 <= at - event.observedAt <= retention.
bool active(const CorvaneLimitRenewalEvent& event, Date at);
// Previous shares are keyed "<slug>|<window key>".
std::vector<CorvaneLimitRenewalEvent> updated(const std::vector<CorvaneLimitRenewalEvent>& existing,
                                              const std::vector<Provider>& providers,
                                              const std::map<std::string, double>& previousPercents,
                                              Date observedAt);

}  // namespace CorvaneLimitRenewalLedger

}  // namespace corvane
