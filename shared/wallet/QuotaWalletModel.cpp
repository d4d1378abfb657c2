/*
 * Holds the value logic behind a provider's wallet: turning enums to and from text, normalising
 * provider words, answering questions about expiry, and hashing. Provider words are trimmed and
 * lower-cased before being matched against short lists, while raw values must match exactly. The
 * expiry queries share one scan over the grants and rely on isActive(), so a grant of unknown
 * status takes part in them. Both hash functions cover the same fields as the defaulted equality
 * and must be extended along with it.
 */
#include "shared/wallet/QuotaWalletModel.h"

#include <algorithm>
#include <functional>

#include <QCoreApplication>

#include "shared/model/UsageTypes.h"

namespace corvane {

namespace {

// Absent text becomes an empty word, which is in none of the lists below and so ends in each
// parser's fallback. "  Promo " becomes "promo".
std::string normalizedWord(const std::optional<std::string>& text) {
    if (!text) return {};
    return QString::fromUtf8(text->data(), qsizetype(text->size())).trimmed().toLower().toStdString();
}

// word is a std::string, so == compares characters, not pointers.
bool isOneOf(const std::string& word, std::initializer_list<const char*> words) {
    return std::any_of(words.begin(), words.end(), [&](const char* w) { return word == w; });
}

}  // namespace

namespace corvane_wallet_origin {

std::vector<CorvaneWalletOrigin> allCases() {
    return {CorvaneWalletOrigin::referral, CorvaneWalletOrigin::promotional, CorvaneWalletOrigin::purchased};
}

std::string rawValue(CorvaneWalletOrigin origin) {
    switch (origin) {
        case CorvaneWalletOrigin::referral: return "referral";
        case CorvaneWalletOrigin::promotional: return "promotional";
        case CorvaneWalletOrigin::purchased: return "purchased";
    }
    return {};
}

// Searches allCases(), so a new origin must be added there as well as to rawValue(), or its text
// will not parse back.
std::optional<CorvaneWalletOrigin> fromRawValue(const std::string& text) {
    for (auto origin : allCases())
        if (rawValue(origin) == text) return origin;
    return std::nullopt;
}

std::optional<CorvaneWalletOrigin> fromProviderReported(const std::optional<std::string>& text) {
    const auto word = normalizedWord(text);
    if (isOneOf(word, {"referral", "referred", "invite"})) return CorvaneWalletOrigin::referral;
    if (isOneOf(word, {"promotional", "promo", "campaign"})) return CorvaneWalletOrigin::promotional;
    if (isOneOf(word, {"purchased", "paid", "purchase"})) return CorvaneWalletOrigin::purchased;
    return std::nullopt;
}

QString label(CorvaneWalletOrigin origin) {
    switch (origin) {
        case CorvaneWalletOrigin::referral: return QCoreApplication::translate("CorvaneWalletOrigin", "Referral");
        case CorvaneWalletOrigin::promotional: return QCoreApplication::translate("CorvaneWalletOrigin", "Promotion");
        case CorvaneWalletOrigin::purchased: return QCoreApplication::translate("CorvaneWalletOrigin", "Purchased");
    }
    return {};
}

}  // namespace corvane_wallet_origin

using Status = CorvaneWalletGrant::Status;

std::vector<Status> CorvaneWalletGrant::allStatuses() {
    return {Status::active, Status::redeemed, Status::expired, Status::unknown};
}

std::string CorvaneWalletGrant::rawValue(Status status) {
    switch (status) {
        case Status::active: return "active";
        case Status::redeemed: return "redeemed";
        case Status::expired: return "expired";
        case Status::unknown: return "unknown";
    }
    return {};
}

// Depends on allStatuses() being complete. "unknown" parses to Status::unknown here, whereas
// unrecognised text gives nothing.
std::optional<Status> CorvaneWalletGrant::statusFromRawValue(const std::string& text) {
    for (auto status : allStatuses())
        if (rawValue(status) == text) return status;
    return std::nullopt;
}

Status CorvaneWalletGrant::statusFromProviderReported(const std::optional<std::string>& text) {
    const auto word = normalizedWord(text);
    if (isOneOf(word, {"active", "available", "granted"})) return Status::active;
    if (isOneOf(word, {"redeemed", "used", "consumed"})) return Status::redeemed;
    if (isOneOf(word, {"expired", "lapsed"})) return Status::expired;
    // An unrecognised word therefore leaves the grant active, and its expiry still counts in the
    // queries below.
    return Status::unknown;
}

std::size_t CorvaneWalletGrant::hash() const {
    std::size_t h = hashOf(identity);
    hashCombine(h, std::size_t(status));
    // The + 1 keeps an absent origin (0) apart from the first enumerator, referral (0 + 1 = 1).
    hashCombine(h, origin ? std::size_t(*origin) + 1 : 0);
    hashCombine(h, hashOfOpt(grantedAt));
    hashCombine(h, hashOfOpt(expiresAt));
    hashCombine(h, hashOfOpt(title));
    return h;
}

CorvaneWalletState CorvaneWalletState::make(std::string providerKey, std::optional<std::int64_t> bankedResetCount,
                                            bool resetDetailsKnown, std::vector<CorvaneWalletGrant> grants,
                                            std::optional<CorvaneMoneyAmount> creditBalance,
                                            std::vector<CorvaneMoneyAmount> creditBalances, Date refreshedAt) {
    // The single balance is used only when the list is empty; otherwise it is dropped, not
    // appended.
    if (creditBalances.empty() && creditBalance) creditBalances.push_back(std::move(*creditBalance));
    // Values are matched to fields by position, so reordering the struct's fields means reordering
    // this list. The last one is creditsBalance, which make() takes no argument for; it stays
    // absent until set on the result.
    return {std::move(providerKey), bankedResetCount, resetDetailsKnown, std::move(grants), std::move(creditBalances),
            refreshedAt, std::nullopt};
}

std::optional<CorvaneMoneyAmount> CorvaneWalletState::creditBalance() const {
    if (creditBalances.size() != 1) return std::nullopt;
    return creditBalances.front();
}

namespace {
// Earliest expiry among active grants, or nothing if none has one. With expiries at 10, 20 and 30
// and after = 10, the result is 20; without after, it is 10.
std::optional<Date> earliestActive(const std::vector<CorvaneWalletGrant>& grants, std::optional<Date> after) {
    std::optional<Date> best;
    for (const auto& grant : grants) {
        if (!grant.isActive() || !grant.expiresAt) continue;
        // Equal to the bound is skipped too. With no bound, an expiry already in the past can be
        // the answer if its grant still counts as active.
        if (after && !(*grant.expiresAt > *after)) continue;
        if (!best || *grant.expiresAt < *best) best = grant.expiresAt;
    }
    return best;
}
}  // namespace

std::optional<Date> CorvaneWalletState::earliestActiveExpiry() const { return earliestActive(grants, std::nullopt); }

std::optional<Date> CorvaneWalletState::earliestActiveExpiry(Date after) const { return earliestActive(grants, after); }

// One active grant with an expiry settles it as false; redeemed and expired grants are ignored,
// whatever dates they carry.
bool CorvaneWalletState::providerReportedNoExpiry() const {
    if (!resetDetailsKnown) return false;
    bool anyActive = false;
    for (const auto& grant : grants) {
        if (!grant.isActive()) continue;
        if (grant.expiresAt) return false;
        anyActive = true;
    }
    // Stays false for an empty list or one with no active grant, so "no expiry" is never claimed
    // about nothing.
    return anyActive;
}

bool CorvaneWalletState::hasReportedOrigin() const {
    return std::any_of(grants.begin(), grants.end(), [](const auto& g) { return g.origin.has_value(); });
}

std::size_t CorvaneWalletState::hash() const {
    std::size_t h = hashOf(providerKey);
    hashCombine(h, hashOfOpt(bankedResetCount));
    hashCombine(h, std::size_t(resetDetailsKnown));
    // Grants are mixed in by position, which agrees with equality: the same grants in another
    // order make a different wallet.
    for (const auto& grant : grants) hashCombine(h, grant.hash());
    hashCombine(h, grants.size());
    for (const auto& balance : creditBalances) hashCombine(h, balance.hash());
    hashCombine(h, creditBalances.size());
    hashCombine(h, hashOf(refreshedAt));
    hashCombine(h, hashOfOpt(creditsBalance));
    return h;
}

}  // namespace corvane
