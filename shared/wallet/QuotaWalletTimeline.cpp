/*
 * Builds one provider's dated event list from three sources: wallet grants, ledger resets and
 * scheduled window resets. events() gathers candidates in that order, drops repeats by id() and
 * then sorts what is left. The id is the key for both duplicates and final ties, so a change to
 * its format or to the kind raw values also changes which events merge and how they are ordered.
 * No state outlives a call, and the current time is passed in.
 */
#include "shared/wallet/QuotaWalletTimeline.h"

#include <algorithm>
#include <charconv>
#include <unordered_set>

#include <QCoreApplication>

#include "shared/model/UsageTypes.h"

namespace corvane {

using Event = QuotaWalletTimelineEvent;
using Kind = QuotaWalletTimelineEvent::Kind;

std::vector<Kind> Event::allKinds() { return {Kind::granted, Kind::redeemedDetected, Kind::expiring, Kind::naturalReset}; }

// These words are part of id() and also decide the order of events at the same time.
std::string Event::rawValue(Kind kind) {
    switch (kind) {
        case Kind::granted: return "granted";
        case Kind::redeemedDetected: return "redeemedDetected";
        case Kind::expiring: return "expiring";
        case Kind::naturalReset: return "naturalReset";
    }
    return {};
}

std::optional<Kind> Event::kindFromRawValue(const std::string& text) {
    for (auto kind : allKinds())
        if (rawValue(kind) == text) return kind;
    return std::nullopt;
}

QString Event::title(Kind kind) {
    switch (kind) {
        case Kind::granted: return QCoreApplication::translate("QuotaWalletTimelineEvent", "Reset granted");
        case Kind::redeemedDetected: return QCoreApplication::translate("QuotaWalletTimelineEvent", "Reset used");
        case Kind::expiring: return QCoreApplication::translate("QuotaWalletTimelineEvent", "Reset expires");
        case Kind::naturalReset: return QCoreApplication::translate("QuotaWalletTimelineEvent", "Window reset");
    }
    return {};
}

std::string Event::symbolName(Kind kind) {
    switch (kind) {
        case Kind::granted: return "plus.circle";
        case Kind::redeemedDetected: return "checkmark.circle";
        case Kind::expiring: return "hourglass";
        case Kind::naturalReset: return "arrow.triangle.2.circlepath";
    }
    return {};
}

std::string Event::id() const {
    char digits[64];
    // Fixed notation never falls into exponent form, whatever the magnitude.
    auto [end, ec] =
        std::to_chars(digits, digits + sizeof digits, secondsSince1970(occursAt), std::chars_format::fixed);
    // If the digits do not fit the buffer, the time part falls back to "0", which the next line
    // turns into "0.0".
    std::string seconds = ec == std::errc() ? std::string(digits, end) : std::string("0");
    // A whole number of seconds is written without a point, so 1775036400 becomes "1775036400.0";
    // 12.5 is left alone.
    if (seconds.find('.') == std::string::npos) seconds += ".0";
    return rawValue(kind) + "|" + providerKey + "|" + stableWindowID.value_or("-") + "|" + grantIdentity.value_or("-") +
           "|" + seconds;
}

std::size_t Event::hash() const {
    std::size_t h = std::size_t(kind);
    hashCombine(h, hashOf(providerKey));
    hashCombine(h, hashOf(occursAt));
    hashCombine(h, hashOfOpt(stableWindowID));
    // Shifted by one so that an absent origin does not hash like the first enumerator.
    hashCombine(h, origin ? std::size_t(*origin) + 1 : 0);
    hashCombine(h, hashOfOpt(grantIdentity));
    return h;
}

namespace QuotaWalletTimeline {

// Window resets carry no provider key and are all labelled with providerKey, so pass only that
// provider's. The ledger may be mixed, as it is filtered here.
std::vector<Event> events(const std::optional<CorvaneWalletState>& wallet,
                          const std::vector<QuotaWalletWindowReset>& windowResets,
                          const std::vector<CorvaneChangeEntry>& ledger, const std::string& providerKey, Date now) {
    std::vector<Event> all;
    auto grantEvent = [&](Kind kind, Date at, const CorvaneWalletGrant& grant) {
        all.push_back({kind, providerKey, at, std::nullopt, grant.origin, grant.identity});
    };
    auto windowEvent = [&](Date at, const std::string& windowID) {
        all.push_back({Kind::naturalReset, providerKey, at, windowID, std::nullopt, std::nullopt});
    };

    // Without a wallet only the grant events are missing; ledger and window resets are still
    // listed.
    if (wallet) {
        for (const auto& grant : wallet->grants) {
            // Added whatever the status, so a redeemed grant with a grant date yields two events,
            // granted and used.
            if (grant.grantedAt) grantEvent(Kind::granted, *grant.grantedAt, grant);
            switch (grant.status) {
                case CorvaneWalletGrant::Status::redeemed:
                    // The provider gives no redemption time: its expiry, else its grant, stands in.
                    if (auto at = grant.expiresAt ? grant.expiresAt : grant.grantedAt)
                        grantEvent(Kind::redeemedDetected, *at, grant);
                    break;
                // An expired grant adds nothing beyond its granted event.
                case CorvaneWalletGrant::Status::expired: break;
                case CorvaneWalletGrant::Status::active:
                case CorvaneWalletGrant::Status::unknown:
                    // An active grant whose expiry is now or earlier gets no expiring event.
                    if (grant.expiresAt && *grant.expiresAt > now) grantEvent(Kind::expiring, *grant.expiresAt, grant);
                    break;
            }
        }
    }
    for (const auto& entry : ledger)
        if (entry.kind == CorvaneChangeEntry::Kind::reset && entry.providerKey == providerKey)
            windowEvent(entry.observedAt, entry.stableWindowID);
    // 1'209'600 seconds become 1'209'600'000 milliseconds. A reset exactly 14 days ahead is still
    // included, one exactly at now is not.
    const Date horizon = now + std::chrono::milliseconds(std::int64_t(upcomingResetHorizon * 1000));
    for (const auto& reset : windowResets)
        if (reset.resetsAt > now && reset.resetsAt <= horizon) windowEvent(reset.resetsAt, reset.stableWindowID);

    std::vector<std::pair<std::string, Event>> kept;
    std::unordered_set<std::string> seen;
    for (auto& event : all) {
        auto id = event.id();
        // insert() copies the id, so moving it afterwards is fine. Origin is not part of the id:
        // two grants alike in identity and date but not in origin merge, and the earlier one in
        // the wallet stays.
        if (seen.insert(id).second) kept.emplace_back(std::move(id), std::move(event));
    }
    std::sort(kept.begin(), kept.end(), [](const auto& a, const auto& b) {
        if (a.second.occursAt != b.second.occursAt) return a.second.occursAt < b.second.occursAt;
        // Compared as text, not by enumerator order: at the same time, "expiring" comes before
        // "granted", then "naturalReset", then "redeemedDetected".
        const auto ka = Event::rawValue(a.second.kind), kb = Event::rawValue(b.second.kind);
        if (ka != kb) return ka < kb;
        // Ids are unique by now, so no two entries tie and the unstable sort still gives the same
        // order for the same events.
        return a.first < b.first;
    });
    std::vector<Event> out;
    out.reserve(kept.size());
    for (auto& [id, event] : kept) out.push_back(std::move(event));
    return out;
}

}  // namespace QuotaWalletTimeline

}  // namespace corvane
