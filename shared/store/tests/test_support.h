/*
 * Builds the dates, providers and usage windows that the store tests feed in, filling only the
 * fields those tests depend on.
 */
#pragma once
// Small builders shared by the store tests.

#include <chrono>
#include <optional>
#include <string>

#include "shared/model/JsonCoding.h"
#include "shared/model/Provider.h"

namespace corvane::store_test {

// The text must be a valid ISO date, as the parsed result is dereferenced without a check.
inline Date at(const std::string& iso) { return *parseIsoDate(iso); }

inline Provider subscription(const std::string& slug, std::optional<double> price = std::nullopt,
                             std::string currency = "USD") {
    ProviderInit init;
    init.kind = ProviderKind::subscription;
    init.slug = slug;
    init.displayName = slug;
    init.monthlyPriceUSD = price;
    init.priceCurrency = std::move(currency);
    // The source follows from the price: given means confirmed by the user, absent means unknown.
    init.monthlyPriceSource = price ? MonthlyPriceSource::userConfirmed : MonthlyPriceSource::unknown;
    return Provider(std::move(init));
}

inline Provider api(const std::string& slug, std::optional<double> spend = std::nullopt) {
    ProviderInit init;
    init.kind = ProviderKind::api;
    init.slug = slug;
    init.displayName = slug;
    init.apiSpendMTD = spend;
    return Provider(std::move(init));
}

// The percentage is a fraction, so 0.4 stands for 40 %.
inline UsageState window(double percent, Date readAt, std::optional<Date> resetAt = std::nullopt) {
    return UsageState(0, readAt, Confidence::official, std::nullopt, resetAt, percent);
}

}  // namespace corvane::store_test
