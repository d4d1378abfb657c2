#pragma once
// "Needs attention": what the user should act on now, from one Today input
// at one moment: the desktop must be updated, a sign-in expired, a window is
// failed for another reason (a rejected key, a provider that did not answer), a
// window is at or near its limit, a banked reset is about to lapse, data is old
// or has never arrived. Deduplicated and ordered by severity, then due date.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <QString>

#include "shared/model/JsonCoding.h"
#include "shared/today/TodayInputModel.h"

namespace corvane {

// Declaration order is the severity order, most severe first.
enum class TodayAttentionKind {
    desktopUpgradeRequired,
    needsReauth,
    refreshFailed,
    limitReached,
    nearLimit,
    expiringReset,
    stale,
    waitingForDesktop,
};

namespace today_attention_kind {
std::vector<TodayAttentionKind> allCases();
std::string rawValue(TodayAttentionKind kind);
std::optional<TodayAttentionKind> fromRawValue(const std::string& text);
int severityRank(TodayAttentionKind kind);  // 0 is the most severe
QString title(TodayAttentionKind kind);
}  // namespace today_attention_kind

struct TodayAttentionItem {
    TodayAttentionKind kind = TodayAttentionKind::stale;
    std::string providerKey;                    // empty for the desktop item
    std::optional<std::string> stableWindowID;  // limit items only
    std::optional<Date> dueAt;                  // reset, expiry or last reading
    std::optional<std::int64_t> usedBasisPoints;  // limit items only
    std::optional<std::string> failure;           // refreshFailed: the stored error text, when known

    // "kind|provider|window", "-" standing in for no window.
    std::string id() const;

    bool operator==(const TodayAttentionItem&) const = default;
    std::size_t hash() const;
};

namespace TodayAttentionPolicy {

inline constexpr std::int64_t limitReachedBasisPoints = 10'000;
inline constexpr std::int64_t nearLimitBasisPoints = 8'500;
inline constexpr double expiringResetHorizon = 259'200;  // seconds (72 hours)

std::vector<TodayAttentionItem> items(const TodayInput& input, Date now);

}  // namespace TodayAttentionPolicy

}  // namespace corvane
