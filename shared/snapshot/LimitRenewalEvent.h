#pragma once
// One detected limit renewal, as the provider store keeps it and the spend
// snapshot carries it in "recentLimitRenewals".

#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "shared/model/JsonCoding.h"

namespace corvane {

struct CorvaneLimitRenewalEvent {
    std::string slug;
    std::string providerName;
    std::string window;
    double previousPercent = 0;
    double currentPercent = 0;
    Date observedAt{};
    std::optional<Date> resetAt;

    // Throws DecodingError; every field but resetAt is required.
    static CorvaneLimitRenewalEvent fromJson(const nlohmann::json& value);
};

}  // namespace corvane
