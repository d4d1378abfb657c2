#pragma once
// Canonical orders of the usage-truth lists: identifiers by their UTF-8 bytes
// (unsigned, a prefix first), error classes by declaration order. Stable sorts
// on a copy; the envelope itself keeps the order it was built or read in.
#include <string_view>
#include <vector>

#include "core/models/truth/truth_records.h"

namespace corvane_models::truth_v2 {

// UTF-8 byte order: "B" < "a" < "ab" < "b"; non-ASCII after ASCII.
bool utf8_less(std::string_view a, std::string_view b);

class CanonicalOrder {
public:
    // A deep copy with providers, windows, spend and credit balance records,
    // partial errors, credit pools and banked resets in canonical order.
    static std::vector<ProviderTruth> canonicalize_providers(const std::vector<ProviderTruth>& providers);
};

inline std::vector<ProviderTruth> canonicalize_providers(const std::vector<ProviderTruth>& providers) {
    return CanonicalOrder::canonicalize_providers(providers);
}

}  // namespace corvane_models::truth_v2
