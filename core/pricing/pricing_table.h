// The built-in price table for model inference ("embedded-v1"), used for
// cost estimates of local usage and by the bridge's estimate operations.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include <date/date.h>

namespace corvane_pricing {

// US dollars per one million tokens.
struct ModelRate {
    double inputPerMillion = 0.0;
    double outputPerMillion = 0.0;
    bool operator==(const ModelRate&) const = default;
};

class PricingTable {
public:
    // A fresh copy of the built-in table; nothing is cached between calls.
    static PricingTable current_v1();

    const std::string& versionLabel() const { return versionLabel_; }
    date::year_month_day effectiveDate() const { return effectiveDate_; }
    const std::unordered_map<std::string, ModelRate>& rates() const { return rates_; }

    // Exact key match: no case folding, trimming, prefixes or aliases.
    bool is_known_model(std::string_view model) const;
    // (input / 1e6) * input rate + (output / 1e6) * output rate, in this order.
    std::optional<double> estimate_cost(std::string_view model, std::uint32_t inputTokens,
                                        std::uint32_t outputTokens) const;

private:
    std::string versionLabel_;
    date::year_month_day effectiveDate_{};
    std::unordered_map<std::string, ModelRate> rates_;
};

}  // namespace corvane_pricing
