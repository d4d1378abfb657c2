#pragma once
// Recent usage changes: one entry per observed move or reset of a window,
// and the feed that keeps the newest few, one per window. Values and pure
// functions; callable from any thread.

#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "shared/mobile/MobilePresentationSnapshot.h"
#include "shared/model/JsonCoding.h"

namespace corvane {

struct CorvaneChangeEntry {
    enum class Kind { usageChanged, reset };

    static std::vector<Kind> allKinds();
    static std::string rawValue(Kind kind);
    static std::optional<Kind> kindFromRawValue(const std::string& text);
    // The phone snapshot's spelling: the same two texts, exact.
    static std::optional<Kind> kindFromV3Spelling(const std::string& text) { return kindFromRawValue(text); }

    std::string providerKey;
    std::string stableWindowID;
    Kind kind = Kind::usageChanged;
    std::optional<std::int64_t> previousBasisPoints;  // 10000 = 100 %
    std::optional<std::int64_t> currentBasisPoints;
    Date observedAt{};
    std::optional<Date> resetAt;

    // "provider|window|kind|1775036400.0": the observation time in seconds,
    // shortest round-trip fixed notation, always with a fraction. Entries
    // that differ only in resetAt share it.
    std::string id() const;
    // current − previous when both are known (and the difference fits).
    std::optional<std::int64_t> deltaBasisPoints() const;

    bool operator==(const CorvaneChangeEntry&) const = default;
    std::size_t hash() const;
};

namespace RecentlyChangedFeed {

inline constexpr std::int64_t defaultLimit = 6;

// Changes of the kinds we know, in the given order; any other kind is dropped.
std::vector<CorvaneChangeEntry> changeEntries(const std::vector<MobilePresentationSnapshot::Change>& changes);

// Newest first, at most one per window (a reset beats a usage change seen at
// the same instant), at most `limit`; a limit below 1 gives nothing.
std::vector<CorvaneChangeEntry> entries(std::vector<CorvaneChangeEntry> entries, std::int64_t limit);

}  // namespace RecentlyChangedFeed

}  // namespace corvane
