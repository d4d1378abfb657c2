/*
 * Orders providers by reducing them to records of sort keys and sorting indices instead of the
 * objects. SortChain compares the key of the chosen order, then the name, then the id, and leaves
 * full ties to the stable sort. The list version keeps its records parallel to the providers, so
 * one sorted index addresses both vectors. The texts of the orders come from a single table
 * indexed by the enum value.
 */
#include "shared/surfaces/ProviderSort.h"

#include <QCollator>
#include <QLocale>
#include <QString>

#include <algorithm>
#include <chrono>
#include <numeric>
#include <unordered_map>

#include "shared/analytics/WindowPace.h"
#include "shared/model/Localization.h"

namespace corvane {

namespace provider_sort_order {
namespace {

struct CaseTexts {
    ProviderSortOrder order;
    const char* raw;
    const char* english;
    const char* polish;
    const char* symbol;
};

const CaseTexts& texts(ProviderSortOrder order) {
    static const CaseTexts table[] = {
        {ProviderSortOrder::defaultOrder, "default", "My order", "Moja kolejność", "line.3.horizontal"},
        // Bars, not a warning: the order ranks usage, it warns of nothing.
        {ProviderSortOrder::mostAtRisk, "mostAtRisk", "Highest usage first", "Najpierw najwyższe wykorzystanie",
         "chart.bar"},
        {ProviderSortOrder::fastestPace, "fastestPace", "Fastest pace", "Najszybsze tempo",
         "gauge.with.dots.needle.67percent"},
        {ProviderSortOrder::newestChange, "newestChange", "Recently changed usage first",
         "Ostatnio zmienione użycie najpierw", "clock.arrow.circlepath"},
        {ProviderSortOrder::nextReset, "nextReset", "Next reset", "Najbliższy reset", "arrow.clockwise"},
    };
    // The enum value is the row index, so the rows must stand in the enum's declaration order and
    // a new enumerator needs its row at the same position.
    return table[static_cast<int>(order)];
}

}  // namespace

const std::vector<ProviderSortOrder>& allCases() {
    // Kept by hand beside the enum. fromRawValue() searches this list, so an order left out here
    // could not be read back from its raw value.
    static const std::vector<ProviderSortOrder> cases = {ProviderSortOrder::defaultOrder, ProviderSortOrder::mostAtRisk,
                                                         ProviderSortOrder::fastestPace, ProviderSortOrder::newestChange,
                                                         ProviderSortOrder::nextReset};
    return cases;
}

std::string rawValue(ProviderSortOrder order) { return texts(order).raw; }

std::optional<ProviderSortOrder> fromRawValue(const std::string& raw) {
    for (auto order : allCases())
        if (raw == texts(order).raw) return order;
    return std::nullopt;
}

std::string label(ProviderSortOrder order, bool isPolish) {
    return isPolish ? texts(order).polish : texts(order).english;
}

std::string label(ProviderSortOrder order) { return label(order, isPolishLanguage()); }

std::string systemImage(ProviderSortOrder order) { return texts(order).symbol; }

ProviderSortOrder migratedDefault(std::optional<WidgetWindowSortMode> mode) {
    // An absent mode compares unequal to the enumerator and so falls to the default order.
    return mode == WidgetWindowSortMode::highestUsage ? ProviderSortOrder::mostAtRisk : ProviderSortOrder::defaultOrder;
}

}  // namespace provider_sort_order

// The keys are gathered independently, so the highest usage, the fastest pace and the earliest
// reset may come from three different windows. A key that no window supplies stays absent, which
// sorts after the present ones.
ProviderSortSignal sortSignal(const Provider& provider, std::int64_t manualIndex, Date now,
                              std::optional<Date> usageChangedAt) {
    ProviderSortSignal signal;
    signal.id = provider.slug;
    signal.name = provider.displayName;
    signal.lastChangedAt = usageChangedAt;
    signal.manualIndex = manualIndex;
    for (const auto& [label, state] : provider.windowStates) {
        // Exactly 60 seconds past the reset still counts, 61 does not. A window without a reset
        // time is kept.
        if (state.resetAt && now - *state.resetAt > std::chrono::seconds(60)) continue;
        const double used = provider.windowPercentForSnapshot(label, state);
        // The first window seeds the maximum through value_or: 0.4 followed by 0.7 ends at 0.7.
        signal.riskPercent = std::max(signal.riskPercent.value_or(used), used);
        // A length stated by the window itself wins over the one derived from its label. With
        // neither, the window adds no pace but still counts for usage and reset.
        const std::optional<double> length = state.limitWindowSeconds
                                                  ? std::optional<double>(double(*state.limitWindowSeconds))
                                                  : WindowPace::windowLength(label);
        if (length) {
            const auto pace = WindowPace::evaluate(used, state.resetAt, now, length);
            // Seeding with the first available pace instead of 0 lets a provider whose paces are
            // all negative keep a negative key, apart from one with no pace at all.
            if (pace.kind != WindowPace::Result::Kind::unavailable)
                signal.paceDelta = std::max(signal.paceDelta.value_or(pace.deltaPercent), pace.deltaPercent);
        }
        // A reset that passed within the last minute is still a candidate: one 30 seconds ago
        // beats one in two hours and puts the provider near the top of the next-reset order.
        if (state.resetAt) signal.nextResetAt = std::min(signal.nextResetAt.value_or(*state.resetAt), *state.resetAt);
    }
    return signal;
}

namespace {

// The comparison chains of one sort: one collator, names and ids prepared
// once per record.
class SortChain {
public:
    // Keeps a reference to `records`, which must outlive the chain and stay unchanged while it is
    // in use.
    SortChain(const std::vector<ProviderSortSignal>& records, ProviderSortOrder order)
        : records_(records), order_(order) {
        // Names differing only in case tie here and are separated by their ids.
        collator_.setCaseSensitivity(Qt::CaseInsensitive);
        names_.reserve(records.size());
        ids_.reserve(records.size());
        for (const auto& r : records) {
            names_.push_back(QString::fromStdString(r.name));
            // Canonically equivalent ids compare equal.
            ids_.push_back(QString::fromStdString(r.id).normalized(QString::NormalizationForm_C).toStdString());
        }
    }

    // Returns positions in `records`, not records, so a caller can apply them to a vector of its
    // own with the same order.
    std::vector<std::size_t> sortedIndices() const {
        std::vector<std::size_t> indices(records_.size());
        std::iota(indices.begin(), indices.end(), std::size_t{0});
        std::stable_sort(indices.begin(), indices.end(), [this](std::size_t a, std::size_t b) { return before(a, b); });
        return indices;
    }

private:
    // Present before absent; -1 when a comes first, 1 when b does, 0 on a tie.
    template <typename T, typename Earlier>
    static int comparePresent(const std::optional<T>& a, const std::optional<T>& b, Earlier earlier) {
        // `earlier` sets the direction for present values only: greater puts the largest first,
        // less the soonest. Absent values come last either way.
        if (a && b) {
            if (earlier(*a, *b)) return -1;
            if (earlier(*b, *a)) return 1;
            return 0;
        }
        if (a) return -1;
        if (b) return 1;
        return 0;
    }

    bool nameOrder(std::size_t a, std::size_t b) const {
        const int c = collator_.compare(names_[a], names_[b]);
        if (c != 0) return c < 0;
        // Equal ids give false in both directions, as a strict ordering requires, and the stable
        // sort then keeps the input order.
        return ids_[a] < ids_[b];
    }

    bool before(std::size_t ia, std::size_t ib) const {
        const auto& a = records_[ia];
        const auto& b = records_[ib];
        int c = 0;
        switch (order_) {
        case ProviderSortOrder::defaultOrder:
            // Unlisted providers share the maximum index, so they follow the listed ones and are
            // ordered among themselves by name.
            if (a.manualIndex != b.manualIndex) return a.manualIndex < b.manualIndex;
            break;
        case ProviderSortOrder::mostAtRisk:
            c = comparePresent(a.riskPercent, b.riskPercent, std::greater<>());
            break;
        case ProviderSortOrder::fastestPace:
            c = comparePresent(a.paceDelta, b.paceDelta, std::greater<>());
            break;
        case ProviderSortOrder::newestChange:
            c = comparePresent(a.lastChangedAt, b.lastChangedAt, std::greater<>());
            // Equal dates, and two providers without a change date, fall back to the manual order
            // before the name is considered.
            if (c == 0 && a.manualIndex != b.manualIndex) return a.manualIndex < b.manualIndex;
            break;
        case ProviderSortOrder::nextReset:
            c = comparePresent(a.nextResetAt, b.nextResetAt, std::less<>());
            break;
        }
        if (c != 0) return c < 0;
        return nameOrder(ia, ib);
    }

    const std::vector<ProviderSortSignal>& records_;
    ProviderSortOrder order_;
    QCollator collator_{QLocale()};
    std::vector<QString> names_;
    std::vector<std::string> ids_;
};

}  // namespace

std::vector<ProviderSortSignal> ProviderSort::sort(const std::vector<ProviderSortSignal>& records,
                                                   ProviderSortOrder order) {
    std::vector<ProviderSortSignal> out;
    out.reserve(records.size());
    // The indices are returned by value, so they stay valid through the loop although the
    // temporary chain may already be gone.
    for (auto i : SortChain(records, order).sortedIndices()) out.push_back(records[i]);
    return out;
}

std::vector<Provider> ProviderListSort::sort(const std::vector<Provider>& providers,
                                             const std::vector<std::string>& manualOrder, ProviderSortOrder order,
                                             const std::map<std::string, Date>& recentUsageChangeDates, Date now) {
    std::unordered_map<std::string, std::int64_t> position;
    // try_emplace ignores repeats: for a, b, a the slug "a" keeps position 0 and "b" gets 1.
    for (std::size_t i = 0; i < manualOrder.size(); ++i) position.try_emplace(manualOrder[i], std::int64_t(i));
    std::vector<ProviderSortSignal> records;
    records.reserve(providers.size());
    for (const auto& provider : providers) {
        const auto listed = position.find(provider.slug);
        const auto changed = recentUsageChangeDates.find(provider.slug);
        // One record is pushed per provider in input order. Skipping a provider here would shift
        // the indices used on `providers` below.
        records.push_back(sortSignal(provider, listed == position.end() ? ProviderSortSignal::unlistedIndex : listed->second,
                                     now, changed == recentUsageChangeDates.end() ? std::nullopt
                                                                                   : std::optional<Date>(changed->second)));
    }
    std::vector<Provider> out;
    out.reserve(providers.size());
    for (auto i : SortChain(records, order).sortedIndices()) out.push_back(providers[i]);
    return out;
}

}  // namespace corvane
