#pragma once
// Should the user spend a banked reset now, hold it, or is there nothing
// sensible to say? Weighs whether a limit is at its ceiling, how soon the
// earliest banked reset lapses and whether the data is fresh. Pure.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <QString>

#include "shared/kit/DataAvailability.h"
#include "shared/wallet/QuotaWalletModel.h"

namespace corvane {

struct QuotaWalletAdvice {
    enum class Reason {
        walletNotReported,
        nothingBanked,
        dataNotFresh,
        blockedAndExpiringSoon,
        blockedNow,
        nothingBlockedYet,
        noExpiryPressure,
        expiringSoonNothingBlocked,
        expiryUnknown,
    };
    enum class Case { use, hold, noRecommendation };

    Case kind = Case::noRecommendation;
    Reason reason = Reason::walletNotReported;

    static QuotaWalletAdvice use(Reason reason) { return {Case::use, reason}; }
    static QuotaWalletAdvice hold(Reason reason) { return {Case::hold, reason}; }
    static QuotaWalletAdvice noRecommendation(Reason reason) { return {Case::noRecommendation, reason}; }

    static std::vector<Reason> allReasons();
    static std::string rawValue(Reason reason);  // the case name
    static std::optional<Reason> reasonFromRawValue(const std::string& text);
    static QString explanation(Reason reason);

    // "Use", "Hold" or "No recommendation".
    QString headline() const;
    QString explanation() const { return explanation(reason); }

    bool operator==(const QuotaWalletAdvice&) const = default;
};

namespace QuotaWalletAdvisor {

inline constexpr std::int64_t blockedBasisPoints = 9'000;
inline constexpr double expirySoonHorizon = 172'800;  // seconds (48 hours)

QuotaWalletAdvice advice(const std::optional<CorvaneWalletState>& wallet, ProviderDataAvailability availability,
                         std::optional<std::int64_t> highestKnownUsedBasisPoints, Date now);

}  // namespace QuotaWalletAdvisor

}  // namespace corvane
