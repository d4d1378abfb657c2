/*
 * Compares the run's posting decisions with those of the legacy path, key by key. compare() first
 * reduces each input to one entry per key digest, then walks the sorted union of keys and files
 * each as an agreement or a divergence. The run itself is never changed, so calls can be repeated
 * in any order.
 */
#include "core/models/notifications/shadow.h"

#include <algorithm>
#include <limits>
#include <map>

namespace corvane_notifications {

namespace {

struct CanonicalSide {
    NotificationEventV2 event;
    NotificationDecisionOutcomeV2 outcome;
};
struct LegacySide {
    NotificationEventV2 event;
    bool posted;
};

void add_saturating(std::uint32_t& counter) {
    // Stops at 4294967295 instead of wrapping to 0, in line with the clamp on the compared count.
    if (counter != std::numeric_limits<std::uint32_t>::max()) ++counter;
}

}  // namespace

ShadowComparisonV2 NotificationShadowRunV2::compare(const std::vector<LegacyEngineDecisionV2>& legacy) const {
    // std::string keys order by unsigned bytes, a prefix first; later entries replace earlier.
    std::map<std::string, CanonicalSide> canonical;
    for (const auto& d : decisions_) canonical.insert_or_assign(d.keyDigest, CanonicalSide{d.event(), d.outcome});
    std::map<std::string, LegacySide> first;
    for (const auto& l : legacy) first.insert_or_assign(l.keyDigest, LegacySide{l.event, l.posted});

    // Keys a, b and b, c become a, b, b, c and then a, b, c. unique only drops equal neighbours,
    // so the sort must come first.
    std::vector<std::string> keys;
    keys.reserve(canonical.size() + first.size());
    for (const auto& [k, _] : canonical) keys.push_back(k);
    for (const auto& [k, _] : first) keys.push_back(k);
    std::sort(keys.begin(), keys.end());
    keys.erase(std::unique(keys.begin(), keys.end()), keys.end());

    ShadowComparisonV2 out;
    out.compared = static_cast<std::uint32_t>(
        std::min<std::size_t>(keys.size(), std::numeric_limits<std::uint32_t>::max()));
    for (const auto& key : keys) {
        const auto d = canonical.find(key);
        const auto l = first.find(key);
        // A key missing on one side counts as not posted there, so a suppressed decision with no
        // legacy entry is an agreement.
        const bool canonicalPosted = d != canonical.end() && d->second.outcome.isPost();
        const bool legacyPosted = l != first.end() && l->second.posted;
        if (canonicalPosted == legacyPosted) {
            add_saturating(out.agreements);
            continue;
        }
        ShadowDivergenceV2 divergence;
        divergence.keyDigest = key;
        divergence.kind = canonicalPosted ? ShadowDivergenceKindV2::CanonicalOnly : ShadowDivergenceKindV2::LegacyOnly;
        if (d != canonical.end()) {
            divergence.event = d->second.event;
            divergence.canonicalOutcome = d->second.outcome;
        } else {
            // Every key came from one of the two maps, so l is a valid iterator here.
            divergence.event = l->second.event;
        }
        out.divergences.push_back(std::move(divergence));
    }
    return out;
}

std::size_t NotificationShadowRunV2::deliverableCount() const {
    return static_cast<std::size_t>(std::count_if(decisions_.begin(), decisions_.end(),
                                                  [](const NotificationDecisionV2& d) { return d.deliverable(); }));
}

}  // namespace corvane_notifications
