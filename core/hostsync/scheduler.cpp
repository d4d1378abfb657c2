/*
 * Folds a connector's usage records into the usage state of one provider in the caller's list.
 * apply_usage_records finds or adds the provider by slug, totals the records, and replaces the
 * stored state only when the total or confidence differs. The list is edited in place without
 * locking.
 */
#include "core/hostsync/scheduler.h"

#include <algorithm>
#include <chrono>

namespace corvane_hostsync::scheduler {

corvane_connectors::DateRange usage_range(int days) {
    using namespace std::chrono;
    const auto today = floor<date::days>(system_clock::now());
    // Both ends are dates, so days = 7 spans eight calendar days when today is counted.
    const auto start = today - date::days(std::max(days, 0));
    return {date::year_month_day(start), date::year_month_day(today)};
}

std::string describe_error(const corvane_connectors::ConnectorError& error) { return error.display(); }

// An existing provider is returned as it is; the seed's name and kind matter only on creation.
// Appending can reallocate the vector, which invalidates references taken earlier.
model::Provider& find_or_create_provider(std::vector<model::Provider>& providers, const ProviderSeed& seed) {
    for (auto& p : providers)
        if (p.slug == seed.slug) return p;
    model::Provider created;
    created.id = model::new_provider_id();
    created.kind = seed.kind;
    created.displayName = seed.displayName;
    created.slug = seed.slug;
    created.priceCurrency = model::currency_usd();
    created.monthlyPriceSource = model::MonthlyPriceSource::Unknown;
    created.enabled = true;
    created.isBeta = false;
    providers.push_back(std::move(created));
    return providers.back();
}

void apply_usage_records(std::vector<model::Provider>& providers, const ProviderSeed& seed,
                         std::span<const corvane_connectors::UsageRecord> records) {
    model::Provider& provider = find_or_create_provider(providers, seed);
    std::uint64_t total = 0;
    model::Confidence level = model::Confidence::Official;
    for (const auto& r : records) {
        total += static_cast<std::uint64_t>(r.inputTokens) + r.outputTokens;
        // Converted by number, so both enums must number their levels alike.
        const auto c = static_cast<model::Confidence>(static_cast<std::uint8_t>(r.confidence));
        level = std::max(level, c);
    }
    // The state keeps a signed count; a sum past its range is held at the top.
    const std::int64_t current = total > static_cast<std::uint64_t>(INT64_MAX) ? INT64_MAX
                                                                                : static_cast<std::int64_t>(total);
    if (provider.usageState && provider.usageState->current == current && provider.usageState->confidence == level)
        return;
    // Starts from a fresh state, so window and percent values held by the old one are dropped.
    model::UsageState state;
    state.current = current;
    state.lastReadAt = std::chrono::time_point_cast<std::chrono::nanoseconds>(std::chrono::system_clock::now());
    state.confidence = level;
    provider.usageState = std::move(state);
    provider.apiSpendError.reset();
}

}  // namespace corvane_hostsync::scheduler
