#pragma once
// One provider's wallet, its recent resets and its upcoming window resets as
// one dated, ordered list: resets granted, used and about to lapse, and usage
// windows that reset on their own schedule. Pure; callable from any thread.

#include <cstddef>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <QString>

#include "shared/today/RecentChangeFeed.h"
#include "shared/wallet/QuotaWalletModel.h"

namespace corvane {

struct QuotaWalletTimelineEvent {
    enum class Kind { granted, redeemedDetected, expiring, naturalReset };

    static std::vector<Kind> allKinds();
    static std::string rawValue(Kind kind);
    static std::optional<Kind> kindFromRawValue(const std::string& text);
    static QString title(Kind kind);
    static std::string symbolName(Kind kind);

    Kind kind = Kind::granted;
    std::string providerKey;
    Date occursAt{};
    std::optional<std::string> stableWindowID;  // window resets only
    std::optional<CorvaneWalletOrigin> origin;  // grant events only
    std::optional<std::string> grantIdentity;   // grant events only

    QString title() const { return title(kind); }
    std::string symbolName() const { return symbolName(kind); }
    bool isUpcoming(Date now) const { return occursAt > now; }
    // "kind|provider|window|grant|1775036400.0", "-" standing in for an absent
    // part; seconds in shortest round-trip fixed notation, always with a fraction.
    std::string id() const;

    bool operator==(const QuotaWalletTimelineEvent&) const = default;
    std::size_t hash() const;
};

struct QuotaWalletWindowReset {
    std::string stableWindowID;
    Date resetsAt{};
    bool operator==(const QuotaWalletWindowReset&) const = default;
};

namespace QuotaWalletTimeline {

inline constexpr double upcomingResetHorizon = 1'209'600;  // seconds (14 days)

// Grant events, then the provider's ledger resets, then window resets due
// within the horizon; the first of equal ids kept; sorted by time, kind raw
// value, then id.
std::vector<QuotaWalletTimelineEvent> events(const std::optional<CorvaneWalletState>& wallet,
                                             const std::vector<QuotaWalletWindowReset>& windowResets,
                                             const std::vector<CorvaneChangeEntry>& ledger,
                                             const std::string& providerKey, Date now);

}  // namespace QuotaWalletTimeline

}  // namespace corvane
