// Built with -ffp-contract=off: a fused multiply-add would change the last
// bit of some estimates on machines that have one.
#include "core/pricing/pricing_table.h"

namespace corvane_pricing {

PricingTable PricingTable::current_v1() {
    PricingTable t;
    t.rates_.emplace("gpt-4o-mini", ModelRate{0.15, 0.60});
    t.rates_.emplace("claude-haiku-4-5", ModelRate{1.0, 5.0});
    t.effectiveDate_ = date::year{2026} / date::April / 1;
    t.versionLabel_ = "embedded-v1";
    return t;
}

bool PricingTable::is_known_model(std::string_view model) const {
    return rates_.find(std::string(model)) != rates_.end();
}

std::optional<double> PricingTable::estimate_cost(std::string_view model, std::uint32_t inputTokens,
                                                  std::uint32_t outputTokens) const {
    if (rates_.empty()) return std::nullopt;
    auto it = rates_.find(std::string(model));
    if (it == rates_.end()) return std::nullopt;
    // Divide first, then multiply: the documented results depend on it.
    const double in = static_cast<double>(inputTokens) / 1000000.0;
    const double out = static_cast<double>(outputTokens) / 1000000.0;
    const double inCost = in * it->second.inputPerMillion;
    const double outCost = out * it->second.outputPerMillion;
    return inCost + outCost;
}

}  // namespace corvane_pricing
