#pragma once
// One provider's quota wallet in words of our own: banked resets (grants)
// with status, origin and dates, and credit balances. Providers report
// these in their own vocabulary; the two parsers here normalise it.
// Plain values, never persisted; callable from any thread.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <QString>

#include "shared/kit/Money.h"
#include "shared/model/JsonCoding.h"

namespace corvane {

enum class CorvaneWalletOrigin { referral, promotional, purchased };

namespace corvane_wallet_origin {
std::vector<CorvaneWalletOrigin> allCases();
std::string rawValue(CorvaneWalletOrigin origin);
// Exact, case-sensitive raw values only.
std::optional<CorvaneWalletOrigin> fromRawValue(const std::string& text);
// Trimmed and lower-cased, then one of a few words per origin; anything
// else (or nothing) gives no origin.
std::optional<CorvaneWalletOrigin> fromProviderReported(const std::optional<std::string>& text);
QString label(CorvaneWalletOrigin origin);
}  // namespace corvane_wallet_origin

struct CorvaneWalletGrant {
    enum class Status { active, redeemed, expired, unknown };

    static std::vector<Status> allStatuses();
    static std::string rawValue(Status status);
    static std::optional<Status> statusFromRawValue(const std::string& text);
    // Never fails: an absent or unrecognised word is unknown.
    static Status statusFromProviderReported(const std::optional<std::string>& text);

    std::string identity;  // unique within its wallet
    Status status = Status::unknown;
    std::optional<CorvaneWalletOrigin> origin;
    std::optional<Date> grantedAt;
    std::optional<Date> expiresAt;
    std::optional<std::string> title;

    // Unknown counts as active: the provider did not say it is gone.
    bool isActive() const { return status == Status::active || status == Status::unknown; }

    bool operator==(const CorvaneWalletGrant&) const = default;
    std::size_t hash() const;
};

struct CorvaneWalletState {
    std::string providerKey;
    std::optional<std::int64_t> bankedResetCount;  // absent: banked resets not reported at all
    bool resetDetailsKnown = false;
    std::vector<CorvaneWalletGrant> grants;
    std::vector<CorvaneMoneyAmount> creditBalances;
    Date refreshedAt{};
    // A count of the provider's own credits as it wrote it ("5.39"): not
    // money, so never among the balances above.
    std::optional<std::string> creditsBalance;

    // A non-empty list wins over the single balance.
    static CorvaneWalletState make(std::string providerKey, std::optional<std::int64_t> bankedResetCount,
                                   bool resetDetailsKnown, std::vector<CorvaneWalletGrant> grants,
                                   std::optional<CorvaneMoneyAmount> creditBalance,
                                   std::vector<CorvaneMoneyAmount> creditBalances, Date refreshedAt);

    // The only balance; none when there are none or several.
    std::optional<CorvaneMoneyAmount> creditBalance() const;
    std::optional<Date> earliestActiveExpiry() const;
    // Strictly later than `after`.
    std::optional<Date> earliestActiveExpiry(Date after) const;
    // Details known, some grant active, and no active grant has an expiry.
    bool providerReportedNoExpiry() const;
    bool hasReportedOrigin() const;

    bool operator==(const CorvaneWalletState&) const = default;
    std::size_t hash() const;
};

}  // namespace corvane
