#pragma once
// Everything the Today screen draws, from one input at one moment: the
// data-state banner, the attention items, the capacity rows, the recent
// changes, the wallets and the money, and which sections show in which
// order. An immutable snapshot; a changed input, time or selection means a
// new model.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <QString>

#include "shared/kit/DataAvailability.h"
#include "shared/kit/Money.h"
#include "shared/surfaces/WindowDisplaySelection.h"
#include "shared/today/RecentChangeFeed.h"
#include "shared/today/TodayAttentionPolicy.h"
#include "shared/today/TodayCapacityRows.h"
#include "shared/today/TodayInputModel.h"
#include "shared/wallet/QuotaWalletModel.h"

namespace corvane {

enum class TodaySectionID { needsAttention, availableNow, recentlyChanged, quotaWallet, spendThisMonth, allProviders };

namespace today_section {
std::vector<TodaySectionID> allCases();
std::string rawValue(TodaySectionID section);  // also its id
std::optional<TodaySectionID> fromRawValue(const std::string& text);
QString title(TodaySectionID section);
bool rendersMoney(TodaySectionID section);
bool isCost(TodaySectionID section);
}  // namespace today_section

struct TodayPresentationModel {
    TodayInput input;
    std::optional<CorvaneDataStateBanner> banner;
    std::vector<TodayAttentionItem> attention;
    std::vector<TodayCapacityRow> capacity;
    std::vector<CorvaneChangeEntry> recentlyChanged;
    std::vector<CorvaneWalletState> wallets;  // by provider key
    std::vector<CorvaneMoneyEntry> money;     // by provider key, then semantic raw value
    Date now{};

    // The overview passes TodayCapacityPolicy::rowLimit(), RecentlyChangedFeed::defaultLimit
    // and its stored selection (an empty one when none is stored).
    TodayPresentationModel(TodayInput input, Date now, std::int64_t capacityLimit, std::int64_t recentlyChangedLimit,
                           const std::optional<WindowDisplaySelection>& windowSelection);

    std::vector<TodaySectionID> sections() const;
    std::vector<TodaySectionID> aboveTheFold() const;
    // The entries of one meaning, in model order.
    std::vector<CorvaneMoneyEntry> moneyOf(CorvaneMoneySemantic semantic) const;
    // Sum of the entries of that meaning in exactly that currency code, with
    // the first one's period; none without such entries.
    std::optional<CorvaneMoneyAmount> total(CorvaneMoneySemantic semantic, const std::string& currency) const;

    bool operator==(const TodayPresentationModel&) const = default;
};

namespace TodayLayout {
const std::vector<TodaySectionID>& canonicalOrder();
// The sections that may stand above the fold.
const std::vector<TodaySectionID>& firstScreenHeight();
// Canonical order, each section kept when it has content. The banner is no section.
std::vector<TodaySectionID> sections(const TodayPresentationModel& model);
std::vector<TodaySectionID> aboveTheFold(const TodayPresentationModel& model);
}  // namespace TodayLayout

}  // namespace corvane
