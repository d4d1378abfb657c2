/*
 * Turns the changes in a phone snapshot into feed entries and reduces them to the newest one per
 * window. changeEntries keeps the given order; entries does the sorting and the cutting. The texts
 * from rawValue serve the lookup by text, the id and the tie-break between kinds, so altering one
 * of them affects all three.
 */
#include "shared/today/RecentChangeFeed.h"

#include <algorithm>
#include <charconv>
#include <set>
#include <tuple>

#include "shared/model/UsageTypes.h"

namespace corvane {

std::vector<CorvaneChangeEntry::Kind> CorvaneChangeEntry::allKinds() { return {Kind::usageChanged, Kind::reset}; }

std::string CorvaneChangeEntry::rawValue(Kind kind) { return kind == Kind::reset ? "reset" : "usageChanged"; }

std::optional<CorvaneChangeEntry::Kind> CorvaneChangeEntry::kindFromRawValue(const std::string& text) {
    for (auto kind : allKinds())
        if (rawValue(kind) == text) return kind;
    return std::nullopt;
}

std::string CorvaneChangeEntry::id() const {
    char digits[64];
    // Fixed notation never falls into exponent form, whatever the magnitude.
    auto [end, ec] = std::to_chars(digits, digits + sizeof digits, secondsSince1970(observedAt),
                                   std::chars_format::fixed);
    // Text too long for the buffer gives "0", which the next step turns into "0.0". A whole second
    // such as 1775036400 prints without a point and gets ".0" added, while 1775036400.5 stays as
    // it is.
    std::string seconds = ec == std::errc() ? std::string(digits, end) : std::string("0");
    if (seconds.find('.') == std::string::npos) seconds += ".0";
    return providerKey + "|" + stableWindowID + "|" + rawValue(kind) + "|" + seconds;
}

std::optional<std::int64_t> CorvaneChangeEntry::deltaBasisPoints() const {
    if (!previousBasisPoints || !currentBasisPoints) return std::nullopt;
    std::int64_t delta;
    // The builtin returns true when the difference does not fit 64 bits, so an overflow reads as
    // an unknown delta instead of a wrapped number.
    if (__builtin_sub_overflow(*currentBasisPoints, *previousBasisPoints, &delta)) return std::nullopt;
    return delta;
}

// Covers the same fields as operator==, so equal entries hash alike. It includes resetAt, which
// id() leaves out.
std::size_t CorvaneChangeEntry::hash() const {
    std::size_t h = hashOf(providerKey);
    hashCombine(h, hashOf(stableWindowID));
    hashCombine(h, std::size_t(kind));
    hashCombine(h, hashOfOpt(previousBasisPoints));
    hashCombine(h, hashOfOpt(currentBasisPoints));
    hashCombine(h, hashOf(observedAt));
    hashCombine(h, hashOfOpt(resetAt));
    return h;
}

namespace RecentlyChangedFeed {

std::vector<CorvaneChangeEntry> changeEntries(const std::vector<MobilePresentationSnapshot::Change>& changes) {
    std::vector<CorvaneChangeEntry> out;
    for (const auto& change : changes) {
        auto kind = CorvaneChangeEntry::kindFromV3Spelling(change.eventKind);
        if (!kind) continue;
        out.push_back({change.providerKey, change.stableWindowID, *kind, change.previousBasisPoints,
                       change.currentBasisPoints, change.observedAt, change.resetAt});
    }
    return out;
}

std::vector<CorvaneChangeEntry> entries(std::vector<CorvaneChangeEntry> all, std::int64_t limit) {
    if (limit < 1) return {};
    std::stable_sort(all.begin(), all.end(), [](const CorvaneChangeEntry& a, const CorvaneChangeEntry& b) {
        if (a.observedAt != b.observedAt) return a.observedAt > b.observedAt;
        // At the same instant and window the kind texts decide: "reset" sorts before
        // "usageChanged", which is how a reset wins.
        return std::forward_as_tuple(a.providerKey, a.stableWindowID, CorvaneChangeEntry::rawValue(a.kind)) <
               std::forward_as_tuple(b.providerKey, b.stableWindowID, CorvaneChangeEntry::rawValue(b.kind));
    });
    std::vector<CorvaneChangeEntry> out;
    std::set<std::string> seen;
    for (auto& entry : all) {
        if (std::int64_t(out.size()) >= limit) break;
        // Relies on the sort above: the first entry met for a window is its newest, and later ones
        // are skipped without using up the limit. With limit 2 and sorted windows A, A, B the
        // result is A, B.
        if (!seen.insert(entry.providerKey + "|" + entry.stableWindowID).second) continue;
        out.push_back(std::move(entry));
    }
    return out;
}

}  // namespace RecentlyChangedFeed

}  // namespace corvane
