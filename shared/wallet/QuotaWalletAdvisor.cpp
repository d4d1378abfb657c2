/*
 * Decides whether a banked reset should be used now, held, or left without a recommendation, and
 * words that answer. advice() first rules out wallets and figures it can't judge, then weighs two
 * facts: whether a limit is at its ceiling and how soon the earliest active grant expires. The
 * result pairs a kind with a Reason; headline() words the kind and explanation() the reason. Raw
 * names give reasons a text form that can be read back.
 */
#include "shared/wallet/QuotaWalletAdvisor.h"

#include <QCoreApplication>

namespace corvane {

using Advice = QuotaWalletAdvice;
using Reason = QuotaWalletAdvice::Reason;

// reasonFromRawValue searches this list, so a new reason has to be added here or its raw name
// can't be read back.
std::vector<Reason> Advice::allReasons() {
    return {Reason::walletNotReported,  Reason::nothingBanked,    Reason::dataNotFresh,
            Reason::blockedAndExpiringSoon, Reason::blockedNow,   Reason::nothingBlockedYet,
            Reason::noExpiryPressure,   Reason::expiringSoonNothingBlocked, Reason::expiryUnknown};
}

std::string Advice::rawValue(Reason reason) {
    switch (reason) {
        case Reason::walletNotReported: return "walletNotReported";
        case Reason::nothingBanked: return "nothingBanked";
        case Reason::dataNotFresh: return "dataNotFresh";
        case Reason::blockedAndExpiringSoon: return "blockedAndExpiringSoon";
        case Reason::blockedNow: return "blockedNow";
        case Reason::nothingBlockedYet: return "nothingBlockedYet";
        case Reason::noExpiryPressure: return "noExpiryPressure";
        case Reason::expiringSoonNothingBlocked: return "expiringSoonNothingBlocked";
        case Reason::expiryUnknown: return "expiryUnknown";
    }
    // Reached only when the value is none of the enumerators above.
    return {};
}

// Compares exactly, case included; text that matches no reason gives null.
std::optional<Reason> Advice::reasonFromRawValue(const std::string& text) {
    for (auto reason : allReasons())
        if (rawValue(reason) == text) return reason;
    return std::nullopt;
}

QString Advice::explanation(Reason reason) {
    // The context is part of the translation lookup: under another name the texts would come back
    // in English. headline() uses the same one.
    const char* context = "QuotaWalletAdvice";
    switch (reason) {
        case Reason::walletNotReported:
            return QCoreApplication::translate(
                context, "This provider does not report banked resets, so there is nothing to weigh up.");
        case Reason::nothingBanked: return QCoreApplication::translate(context, "No banked reset is available right now.");
        case Reason::dataNotFresh:
            return QCoreApplication::translate(context, "The latest read is not fresh enough to advise on. Refresh first.");
        case Reason::blockedAndExpiringSoon:
            return QCoreApplication::translate(
                context, "A limit is at its ceiling and a banked reset expires soon — spending it now costs nothing.");
        case Reason::blockedNow:
            return QCoreApplication::translate(
                context, "A limit is at its ceiling, so a banked reset would give you capacity back immediately.");
        case Reason::nothingBlockedYet:
            return QCoreApplication::translate(context,
                                               "Nothing is at its limit and the banked reset is not close to expiring.");
        case Reason::noExpiryPressure:
            return QCoreApplication::translate(
                context, "The provider reported no expiry for this reset, so there is no deadline to beat.");
        case Reason::expiringSoonNothingBlocked:
            return QCoreApplication::translate(context,
                                               "Nothing is at its limit yet, but a banked reset expires soon. Use it "
                                               "before then if you will need the capacity.");
        case Reason::expiryUnknown:
            return QCoreApplication::translate(
                context, "Corvane does not know when this banked reset expires, so it cannot warn you before it lapses.");
    }
    return {};
}

QString Advice::headline() const {
    switch (kind) {
        case Case::use: return QCoreApplication::translate("QuotaWalletAdvice", "Use");
        case Case::hold: return QCoreApplication::translate("QuotaWalletAdvice", "Hold");
        case Case::noRecommendation: return QCoreApplication::translate("QuotaWalletAdvice", "No recommendation");
    }
    return {};
}

namespace QuotaWalletAdvisor {

// The guards run in this order, so an empty wallet is reported as nothingBanked even when the data
// is not fresh either. Past them, a blocked limit gives use and an unblocked one hold; the expiry
// only chooses the reason.
Advice advice(const std::optional<CorvaneWalletState>& wallet, ProviderDataAvailability availability,
              std::optional<std::int64_t> highestKnownUsedBasisPoints, Date now) {
    // An absent count is kept apart from a count of zero: the first means nothing was reported,
    // the second that nothing is banked.
    if (!wallet || !wallet->bankedResetCount) return Advice::noRecommendation(Reason::walletNotReported);
    if (*wallet->bankedResetCount < 1) return Advice::noRecommendation(Reason::nothingBanked);
    // The usage figure is dereferenced below without another check, so this guard also has to
    // catch its absence.
    if (availability != ProviderDataAvailability::available || !highestKnownUsedBasisPoints)
        return Advice::noRecommendation(Reason::dataNotFresh);

    // One window at the ceiling is enough to count as blocked, since the highest known figure
    // stands for them all.
    const bool blocked = *highestKnownUsedBasisPoints >= blockedBasisPoints;
    if (const auto expiry = wallet->earliestActiveExpiry(now)) {
        // Seconds as a double, so fractions are kept. An expiry exactly at the horizon still
        // counts as soon.
        const auto left = std::chrono::duration<double>(*expiry - now).count();
        const bool soon = left <= expirySoonHorizon;
        if (blocked) return Advice::use(soon ? Reason::blockedAndExpiringSoon : Reason::blockedNow);
        return Advice::hold(soon ? Reason::expiringSoonNothingBlocked : Reason::nothingBlockedYet);
    }
    // No expiry to compare with. A blocked limit is still reason enough to use the reset, while a
    // hold has to say whether the provider reported no expiry or the date is simply unknown.
    if (blocked) return Advice::use(Reason::blockedNow);
    return Advice::hold(wallet->providerReportedNoExpiry() ? Reason::noExpiryPressure : Reason::expiryUnknown);
}

}  // namespace QuotaWalletAdvisor

}  // namespace corvane
