/*
 * Builds the list of things that need the user's action. items gathers candidates from the desktop
 * flag and from each provider, drops repeats by id, and sorts the rest with precedes. Both later
 * steps lean on the kind: its text is part of the id and its numeric value is the severity.
 * Nothing is kept between calls, and `now` only decides whether a banked reset lapses soon enough
 * to be listed.
 */
#include "shared/today/TodayAttentionPolicy.h"

#include <algorithm>
#include <chrono>
#include <set>

#include <QCoreApplication>

#include "shared/model/UsageTypes.h"

namespace corvane {

namespace today_attention_kind {

using Kind = TodayAttentionKind;

// Written out by hand and walked by fromRawValue, so a new kind has to be added here as well or
// its text will not be found.
std::vector<Kind> allCases() {
    return {Kind::desktopUpgradeRequired, Kind::needsReauth,   Kind::refreshFailed,    Kind::limitReached,
            Kind::nearLimit,              Kind::expiringReset, Kind::stale,            Kind::waitingForDesktop};
}

std::string rawValue(Kind kind) {
    switch (kind) {
        case Kind::desktopUpgradeRequired: return "desktopUpgradeRequired";
        case Kind::needsReauth: return "needsReauth";
        case Kind::refreshFailed: return "refreshFailed";
        case Kind::limitReached: return "limitReached";
        case Kind::nearLimit: return "nearLimit";
        case Kind::expiringReset: return "expiringReset";
        case Kind::stale: return "stale";
        case Kind::waitingForDesktop: return "waitingForDesktop";
    }
    // Reached only by a value outside the enum. Without a default label in the switch, a compiler
    // can warn when a new kind is not handled.
    return {};
}

std::optional<Kind> fromRawValue(const std::string& text) {
    for (auto kind : allCases())
        if (rawValue(kind) == text) return kind;
    return std::nullopt;
}

// The rank is the enum's own number, so reordering the declaration changes the order of the list.
int severityRank(Kind kind) { return int(kind); }

QString title(Kind kind) {
    switch (kind) {
        case Kind::desktopUpgradeRequired:
            return QCoreApplication::translate("TodayAttentionKind", "Desktop update required");
        case Kind::needsReauth: return QCoreApplication::translate("TodayAttentionKind", "Sign-in expired");
        case Kind::refreshFailed: return QCoreApplication::translate("TodayAttentionKind", "Refresh failed");
        case Kind::limitReached: return QCoreApplication::translate("TodayAttentionKind", "Limit reached");
        case Kind::nearLimit: return QCoreApplication::translate("TodayAttentionKind", "Close to the limit");
        case Kind::expiringReset: return QCoreApplication::translate("TodayAttentionKind", "Banked reset expiring");
        case Kind::stale:
            return QCoreApplication::translate("TodayAttentionKind", "Data is older than the refresh interval");
        case Kind::waitingForDesktop: return QCoreApplication::translate("TodayAttentionKind", "No reading yet");
    }
    return {};
}

}  // namespace today_attention_kind

// Leaves out the due date, the used figure and the failure text, so two items that differ only in
// those count as the same one.
std::string TodayAttentionItem::id() const {
    return today_attention_kind::rawValue(kind) + "|" + providerKey + "|" + stableWindowID.value_or("-");
}

std::size_t TodayAttentionItem::hash() const {
    std::size_t h = std::size_t(kind);
    hashCombine(h, hashOf(providerKey));
    hashCombine(h, hashOfOpt(stableWindowID));
    hashCombine(h, hashOfOpt(dueAt));
    hashCombine(h, hashOfOpt(usedBasisPoints));
    hashCombine(h, hashOfOpt(failure));
    return h;
}

namespace TodayAttentionPolicy {

using Kind = TodayAttentionKind;

namespace {

// Appends whatever one provider gives rise to: its availability, a failed refresh, each window
// near or at its limit, and a banked reset close to expiry. One provider can add several items,
// for example a stale one and a refreshFailed one together.
void addProviderItems(const TodayInputProvider& p, Date now, std::vector<TodayAttentionItem>& out) {
    switch (p.availability) {
        case ProviderDataAvailability::needsReauth: out.push_back({Kind::needsReauth, p.providerKey, {}, {}, {}}); break;
        case ProviderDataAvailability::temporarilyUnavailable:
            // Skipped when a failure text exists, because the check after the switch adds the item
            // with that text. Adding both would give two items with one id, and the removal of
            // repeats would keep this earlier one, without the text.
            if (!p.failure) out.push_back({Kind::refreshFailed, p.providerKey, {}, {}, {}});
            break;
        case ProviderDataAvailability::stale: out.push_back({Kind::stale, p.providerKey, {}, p.readAt, {}}); break;
        case ProviderDataAvailability::neverFetched:
            out.push_back({Kind::waitingForDesktop, p.providerKey, {}, {}, {}});
            break;
        case ProviderDataAvailability::unknown:
        case ProviderDataAvailability::available: break;
    }
    // A failed refresh other than an expired sign-in, which has its own item.
    if (p.failure && p.availability != ProviderDataAvailability::needsReauth)
        out.push_back({Kind::refreshFailed, p.providerKey, {}, {}, {}, p.failure});
    for (const auto& w : p.windows) {
        // Only a known reading can raise a limit item. A window whose last figure is stale raises
        // none, however high that figure is.
        if (w.usedState != TodayValueState::known || !w.usedBasisPoints) continue;
        const auto used = *w.usedBasisPoints;
        // The higher threshold is tested first, so a window gets at most one of the two items:
        // 8499 gives none, 8500 and 9999 give nearLimit, 10000 and above give limitReached.
        if (used >= limitReachedBasisPoints)
            out.push_back({Kind::limitReached, p.providerKey, w.stableWindowID, w.resetsAt, used});
        else if (used >= nearLimitBasisPoints)
            out.push_back({Kind::nearLimit, p.providerKey, w.stableWindowID, w.resetsAt, used});
    }
    if (p.wallet) {
        if (auto expiry = p.wallet->earliestActiveExpiry(now)) {
            const double ahead = std::chrono::duration<double>(*expiry - now).count();
            // A reset expiring exactly 72 hours from now still counts, while one expiring at this
            // very moment does not.
            if (ahead > 0 && ahead <= expiringResetHorizon)
                out.push_back({Kind::expiringReset, p.providerKey, {}, expiry, {}});
        }
    }
}

// Orders by severity, then puts items with a due date before those without, then the earlier date
// first. Provider and window keys settle what is left, so the order does not depend on how the
// input was arranged.
bool precedes(const TodayAttentionItem& a, const TodayAttentionItem& b) {
    const int ra = today_attention_kind::severityRank(a.kind), rb = today_attention_kind::severityRank(b.kind);
    if (ra != rb) return ra < rb;
    if (a.dueAt.has_value() != b.dueAt.has_value()) return a.dueAt.has_value();
    if (a.dueAt && *a.dueAt != *b.dueAt) return *a.dueAt < *b.dueAt;
    if (a.providerKey != b.providerKey) return a.providerKey < b.providerKey;
    return a.stableWindowID.value_or("") < b.stableWindowID.value_or("");
}

}  // namespace

std::vector<TodayAttentionItem> items(const TodayInput& input, Date now) {
    std::vector<TodayAttentionItem> all;
    // The empty provider key marks this item as belonging to the desktop and not to a provider.
    if (input.desktopUpgradeRequired) all.push_back({Kind::desktopUpgradeRequired, "", {}, {}, {}});
    for (const auto& p : input.providers) addProviderItems(p, now, all);

    std::vector<TodayAttentionItem> unique;
    std::set<std::string> seen;
    // The id is built before the item is moved. The first item with an id is kept, and this runs
    // before sorting, so input order decides which repeat survives.
    for (auto& item : all)
        if (seen.insert(item.id()).second) unique.push_back(std::move(item));
    std::stable_sort(unique.begin(), unique.end(), precedes);
    return unique;
}

}  // namespace TodayAttentionPolicy

}  // namespace corvane
