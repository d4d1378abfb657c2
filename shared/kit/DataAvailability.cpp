/*
 * Sorts each provider's state into an availability value, then reduces a map of those values to at
 * most one banner. resolve() derives a value from local signals, while fromV3Spelling() reads one
 * from text. The banner policy walks the kinds from most to least severe and stops at the first
 * that applies, and the banner's text and symbol follow from its kind.
 */
#include "shared/kit/DataAvailability.h"
#include "shared/sync/SyncStatusMessage.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>

#include <QCoreApplication>

namespace corvane {

namespace provider_data_availability {

// fromRawValue() works from this list, so a new case has to be added here as well as to
// rawValue().
std::vector<ProviderDataAvailability> allCases() {
    using A = ProviderDataAvailability;
    return {A::unknown, A::available, A::needsReauth, A::stale, A::temporarilyUnavailable, A::neverFetched};
}

std::string rawValue(ProviderDataAvailability value) {
    switch (value) {
        case ProviderDataAvailability::unknown: return "unknown";
        case ProviderDataAvailability::available: return "available";
        case ProviderDataAvailability::needsReauth: return "needsReauth";
        case ProviderDataAvailability::stale: return "stale";
        case ProviderDataAvailability::temporarilyUnavailable: return "temporarilyUnavailable";
        case ProviderDataAvailability::neverFetched: return "neverFetched";
    }
    // Reached only by a value outside the enumerators, such as one cast from an integer.
    return "unknown";
}

std::optional<ProviderDataAvailability> fromRawValue(const std::string& text) {
    return json_coding::caseForRawValue(allCases(), rawValue, text);
}

// Allows two refresh intervals before data counts as stale, but never less than the default
// horizon. The argument is in minutes and the result in seconds: 60 minutes contributes 2 * 3600 =
// 7200. An interval that is not finite counts as 0, which leaves the default to decide.
double localStalenessHorizon(double refreshIntervalMinutes) {
    const double interval = std::isfinite(refreshIntervalMinutes) ? refreshIntervalMinutes * 60 : 0;
    return std::max(defaultLocalStalenessHorizon, 2 * interval);
}

// The order of the checks sets which state wins. A disabled provider is unknown even if its
// session has expired, and an expired session hides both a missing and an old reading. Age matters
// only once a reading exists: with a horizon of 7200 seconds, an age of 7200 is still available
// and 7201 is stale.
ProviderDataAvailability resolve(const LocalSignals& local, Date now, double stalenessHorizon) {
    if (!local.isEnabled) return ProviderDataAvailability::unknown;
    if (local.hasExpiredSession) return ProviderDataAvailability::needsReauth;
    if (!local.hasEverFetched || !local.lastReadAt) return ProviderDataAvailability::neverFetched;
    const double age = std::chrono::duration<double>(now - *local.lastReadAt).count();
    // Equal, negative (future-stamped) and NaN comparisons all stay available.
    return stalenessHorizon < age ? ProviderDataAvailability::stale : ProviderDataAvailability::available;
}

// Differs from fromRawValue() in its word for a working provider: "active" is matched here,
// whereas "available" falls through to unknown. Unrecognised text also becomes unknown instead of
// an empty result.
ProviderDataAvailability fromV3Spelling(const std::string& spelling) {
    using A = ProviderDataAvailability;
    if (spelling == "active") return A::available;
    if (spelling == "needsReauth") return A::needsReauth;
    if (spelling == "stale") return A::stale;
    if (spelling == "temporarilyUnavailable") return A::temporarilyUnavailable;
    if (spelling == "neverFetched") return A::neverFetched;
    return A::unknown;
}

}  // namespace provider_data_availability

using BannerKind = CorvaneDataStateBanner::Kind;

// The order carries meaning: severityOrder() copies it, so moving an entry changes which banner
// wins and what severityRank() returns.
std::vector<BannerKind> CorvaneDataStateBanner::allKinds() {
    return {BannerKind::desktopUpgradeRequired, BannerKind::needsReauth, BannerKind::temporarilyUnavailable,
            BannerKind::stale, BannerKind::waitingForDesktop};
}

std::string CorvaneDataStateBanner::rawValue(BannerKind kind) {
    switch (kind) {
        case BannerKind::desktopUpgradeRequired: return "desktopUpgradeRequired";
        case BannerKind::needsReauth: return "needsReauth";
        case BannerKind::temporarilyUnavailable: return "temporarilyUnavailable";
        case BannerKind::stale: return "stale";
        case BannerKind::waitingForDesktop: return "waitingForDesktop";
    }
    return "stale";
}

std::optional<BannerKind> CorvaneDataStateBanner::kindFromRawValue(const std::string& text) {
    return json_coding::caseForRawValue(allKinds(), rawValue, text);
}

// Translated on each call, so the text follows the translators installed at that moment. The
// context string is the lookup key in the translation files and has to stay the same as theirs.
QString CorvaneDataStateBanner::title() const {
    switch (kind) {
        case BannerKind::desktopUpgradeRequired:
            return QCoreApplication::translate("CorvaneDataStateBanner", "Update Corvane on your desktop");
        case BannerKind::needsReauth: return QCoreApplication::translate("CorvaneDataStateBanner", "Sign in again");
        case BannerKind::temporarilyUnavailable:
            return QCoreApplication::translate("CorvaneDataStateBanner", "Provider unavailable");
        case BannerKind::stale: return QCoreApplication::translate("CorvaneDataStateBanner", "Showing older data");
        case BannerKind::waitingForDesktop: return QCoreApplication::translate("CorvaneDataStateBanner", "No reading yet");
    }
    return {};
}

QString CorvaneDataStateBanner::message() const {
    switch (kind) {
        case BannerKind::desktopUpgradeRequired:
            // One wording with the sync status messages.
            return SyncStatusMessage::of(SyncStatusMessage::Case::desktopUpgradeRequired).userText();
        case BannerKind::needsReauth:
            return QCoreApplication::translate(
                "CorvaneDataStateBanner",
                "A saved sign-in stopped being accepted. Reconnect it in Providers, then refresh.");
        case BannerKind::temporarilyUnavailable:
            return QCoreApplication::translate(
                "CorvaneDataStateBanner",
                "A provider did not answer on the last read. Corvane is showing its last known values.");
        case BannerKind::stale:
            return QCoreApplication::translate(
                "CorvaneDataStateBanner",
                "These values are older than the refresh interval. They are last known good, not current.");
        case BannerKind::waitingForDesktop:
            return QCoreApplication::translate("CorvaneDataStateBanner",
                                               "Check these connections in Providers, then refresh.");
    }
    return {};
}

std::string CorvaneDataStateBanner::symbolName() const {
    switch (kind) {
        case BannerKind::desktopUpgradeRequired: return "arrow.up.circle";
        case BannerKind::needsReauth: return "person.badge.key";
        case BannerKind::temporarilyUnavailable: return "exclamationmark.triangle";
        case BannerKind::stale: return "clock.arrow.circlepath";
        case BannerKind::waitingForDesktop: return "antenna.radiowaves.left.and.right.slash";
    }
    return {};
}

// The position in the severity order, so a lower number is more severe: desktopUpgradeRequired is
// 0 and stale is 3. A kind absent from the order ranks after all the others.
int CorvaneDataStateBanner::severityRank() const {
    const auto& order = data_state_banner_policy::severityOrder();
    auto it = std::find(order.begin(), order.end(), kind);
    if (it == order.end()) return std::numeric_limits<int>::max();
    return int(it - order.begin());
}

namespace data_state_banner_policy {

const std::vector<BannerKind>& severityOrder() {
    // Built once on first use, so the returned reference stays valid between calls.
    static const std::vector<BannerKind> order = CorvaneDataStateBanner::allKinds();
    return order;
}

// Picks one banner for all providers and names only those in the winning group. With a stale, b
// and c needing a new sign-in, the result is needsReauth with keys b and c; a is not mentioned.
std::optional<CorvaneDataStateBanner> banner(const std::map<std::string, ProviderDataAvailability>& availability,
                                             bool desktopUpgradeRequired) {
    // Outranks every provider state and concerns no single provider, so the key list stays empty.
    if (desktopUpgradeRequired) return CorvaneDataStateBanner{BannerKind::desktopUpgradeRequired, {}};
    auto groupOf = [](ProviderDataAvailability a) -> std::optional<BannerKind> {
        switch (a) {
            case ProviderDataAvailability::needsReauth: return BannerKind::needsReauth;
            case ProviderDataAvailability::temporarilyUnavailable: return BannerKind::temporarilyUnavailable;
            case ProviderDataAvailability::stale: return BannerKind::stale;
            case ProviderDataAvailability::neverFetched: return BannerKind::waitingForDesktop;
            // Available and unknown providers belong to no group; an empty optional equals no
            // kind, so they never raise a banner.
            default: return std::nullopt;
        }
    };
    // The first kind, desktopUpgradeRequired, collects no keys here because groupOf never returns
    // it; the flag above is its only source.
    for (BannerKind kind : severityOrder()) {
        std::vector<std::string> keys;
        for (const auto& [key, value] : availability)  // map order: ascending, unique
            if (groupOf(value) == kind) keys.push_back(key);
        if (!keys.empty()) return CorvaneDataStateBanner{kind, std::move(keys)};
    }
    // Also the result for an empty map.
    return std::nullopt;
}

}  // namespace data_state_banner_policy

}  // namespace corvane
