#pragma once
// One window the widget lists in its window modes, keyed by the window's
// stable key. A plain value compared over all fields.

#include <cstdint>
#include <optional>
#include <string>

#include "shared/model/JsonCoding.h"

namespace corvane {

struct CustomWindowRow {
    std::string id;
    std::string providerSlug;
    std::string providerName;
    std::string windowLabel;
    std::string shortLabel;
    std::optional<double> percent;  // used fraction; absent without a reading
    std::optional<Date> resetAt;
    std::optional<std::int64_t> forecastEtaSeconds;
    std::optional<std::int64_t> limitWindowSeconds;
    std::optional<Date> lastReadAt;

    CustomWindowRow() = default;
    // Keeps the presentation form of `shortLabel`.
    CustomWindowRow(std::string id, std::string providerSlug, std::string providerName, std::string windowLabel,
                    const std::string& shortLabel, std::optional<double> percent = std::nullopt,
                    std::optional<Date> resetAt = std::nullopt,
                    std::optional<std::int64_t> forecastEtaSeconds = std::nullopt,
                    std::optional<std::int64_t> limitWindowSeconds = std::nullopt,
                    std::optional<Date> lastReadAt = std::nullopt);

    bool operator==(const CustomWindowRow&) const = default;
};

}  // namespace corvane
