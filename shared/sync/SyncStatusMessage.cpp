/*
 * Gives each sync status two readings: userText turns it into a translated sentence for people,
 * and seed turns it into an outcome, a channel and an optional pairing signal for code. Both are
 * separate switches over the same kind, so a new case needs a row in each. allStatuses supplies
 * sample messages, with both variants of those whose text depends on cached data or a retry time.
 * The extra fields of a message matter only to userText; seed looks at the kind alone.
 */
#include "shared/sync/SyncStatusMessage.h"

#include <QCoreApplication>
#include <QLocale>
#include <QTimeZone>

namespace corvane {

namespace {
// Looks the text up at each call, so the result follows the translators installed at that moment.
// The literals passed in are the lookup keys, and rewording one detaches its translation.
QString t(const char* english) { return QCoreApplication::translate("SyncStatusMessage", english); }
}  // namespace

QString SyncStatusMessage::userText() const {
    // There is no default label, which lets a compiler with switch warnings on point out a case
    // that was forgotten.
    switch (kind) {
        case Case::offline:
            // With cached data the text explains why old figures are on screen; without it, why
            // there are none. The relay and sync cases below make the same split.
            return hasCachedData ? t("You're offline, so Corvane is showing the last synced data. Connect to the "
                                     "internet and refresh to check for updates.")
                                 : t("You're offline, so Corvane cannot load usage yet. Connect to the internet or "
                                     "the same Wi-Fi as your desktop and refresh.");
        case Case::relayRateLimited:
            // retryAfter is optional and must be tested before it is dereferenced below.
            if (!retryAfter)
                return t("The relay is temporarily rate-limiting refreshes. Wait a moment and try again.");
            // The moment is converted to the device's time zone and shown as a time of day in the
            // short format of the default locale. A retry time of 14:05 UTC reads as 15:05 in a
            // zone one hour ahead.
            return t("The relay is temporarily rate-limiting refreshes. Try again after %1.")
                .arg(QLocale().toString(retryAfter->toLocalTime().time(), QLocale::ShortFormat));
        case Case::relayUnavailable:
            return hasCachedData ? t("The encrypted relay is temporarily unavailable, so Corvane is showing the last "
                                     "synced data.")
                                 : t("The encrypted relay is temporarily unavailable. Open Corvane on your desktop "
                                     "and try again shortly.");
        case Case::syncUnavailable:
            return hasCachedData ? t("Corvane could not refresh and is showing the last synced data. Open Corvane on "
                                     "your desktop, then refresh here.")
                                 : t("Corvane could not reach your desktop or its secure online fallback. Open "
                                     "Corvane on your desktop, check its internet connection, then refresh here.");
        case Case::providerAuthenticationExpired:
            // %1 stands twice in the sentence, and one arg call replaces both. A second call would
            // find no marker left.
            return t("%1 stopped accepting the saved sign-in. Reconnect %1 in Corvane's Providers.")
                .arg(providerName);
        case Case::ready: return t("Synced.");
        case Case::syncingSoon: return t("Syncing with your desktop now.");
        case Case::usingSecureRelay:
            // Reports a working sync over another route, which is why seed rates this case as ok.
            return t("Your desktop is not reachable on this Wi-Fi. Corvane is syncing through its encrypted relay.");
        case Case::relaySnapshotNotFound:
            return t("The relay has no snapshot from this desktop yet. Open Corvane on the desktop and refresh there.");
        case Case::relaySnapshotCorrupt:
            return t("The relay snapshot could not be verified or decrypted. Pair this device again if the problem "
                     "continues.");
        case Case::desktopUpgradeRequired:
            // The wording leaves open which side is older, since the kind alone does not tell.
            return t("Corvane on your desktop sent usage this iPhone could not read. Update Corvane on your desktop if "
                     "it is the older one, then refresh here.");
        case Case::localNetworkPermissionRequired:
            return t("Local Network access is off, so Corvane cannot reach your desktop directly. Open iOS Settings, "
                     "allow Local Network for Corvane, then refresh.");
        case Case::needsRepair:
            return t("The saved desktop connection is no longer valid. Open Corvane on your desktop and pair this "
                     "device again.");
        case Case::pairingCodeIncomplete:
            return t("This pairing code is incomplete. Refresh the code on your desktop and scan it again.");
        case Case::pairingRejected:
            return t("Your desktop rejected this pairing request. Refresh the code or PIN on your desktop and try again.");
        case Case::pairingResponseIncomplete:
            return t("Your desktop returned an incomplete pairing response. Refresh the pairing code and try again.");
        case Case::pairingSnapshotPending:
            return t("Pairing succeeded, but the first usage update is not available yet. Keep both devices on the "
                     "same Wi-Fi and refresh.");
        case Case::pairingCodeExpired: return t("This PIN has expired. Refresh it on your desktop and try again.");
        // Unlike the relay limit, this case takes no account of retryAfter, so the wait is only
        // described roughly.
        case Case::pairingRateLimited:
            return t("Too many pairing attempts were made. Wait a few minutes, refresh the PIN, and try again.");
        case Case::pairingDesktopNotFound:
            return t("Corvane could not find that desktop on this Wi-Fi. Choose a discovered desktop or enter the "
                     "exact name shown under its pairing code.");
        case Case::pairingDesktopUnavailable:
            return t("Corvane could not reach your desktop. Open Corvane there, keep both devices on the same Wi-Fi, "
                     "and try again.");
        case Case::pairingSecurityCheckFailed:
            return t("Corvane could not verify the desktop securely. Reset pairing on the desktop and pair this device "
                     "again.");
        case Case::pairingFailed:
            return t("Pairing did not finish. Keep both devices on the same Wi-Fi, refresh the pairing code, and try "
                     "again.");
    }
    // Reached only if kind holds a value outside the listed cases; the result is a null string.
    return {};
}

namespace SyncStatusRecoveryMapping {

// Each row reads outcome, channel, signal. An empty signal means that the message points to no
// pairing or connection problem. The mapping cannot be reversed: offline, syncUnavailable and
// pairingDesktopUnavailable all give desktopUnreachable.
TransportSeed seed(const SyncStatusMessage& message) {
    using C = SyncStatusMessage::Case;
    using O = TransportOutcome;
    using Ch = TransportChannel;
    using S = PairingSignal;
    switch (message.kind) {
        // Shares its signal with syncUnavailable but is retryable, whereas that one counts as
        // failed.
        case C::offline: return {O::retryable, Ch::none, S::desktopUnreachable};
        case C::relayRateLimited: return {O::retryable, Ch::relay, S::relayRateLimited};
        case C::relayUnavailable: return {O::retryable, Ch::relay, S::relayUnavailable};
        case C::syncUnavailable: return {O::failed, Ch::none, S::desktopUnreachable};
        // The expired sign-in belongs to the provider, not to the link with the desktop, so the
        // transport counts as ok.
        case C::providerAuthenticationExpired: return {O::ok, Ch::none, std::nullopt};
        // Ready stands for the direct route; a sync through the relay has its own case,
        // usingSecureRelay.
        case C::ready: return {O::ok, Ch::lanGet, std::nullopt};
        // The sync is still under way, so there is no outcome to report yet.
        case C::syncingSoon: return {O::unknown, Ch::none, std::nullopt};
        case C::usingSecureRelay: return {O::ok, Ch::relay, std::nullopt};
        // Retryable, because the snapshot can still appear once the desktop uploads one. A corrupt
        // snapshot in the next row counts as failed.
        case C::relaySnapshotNotFound: return {O::retryable, Ch::relay, S::relaySnapshotNotFound};
        case C::relaySnapshotCorrupt: return {O::failed, Ch::relay, S::relaySnapshotCorrupt};
        // The desktop's data did arrive and only its format could not be read, so this is no
        // transport failure.
        case C::desktopUpgradeRequired: return {O::ok, Ch::none, std::nullopt};
        // The only row with the outcome disabled: access is switched off in the system settings,
        // so neither side refused and no attempt failed.
        case C::localNetworkPermissionRequired: return {O::disabled, Ch::none, S::localNetworkPermissionDenied};
        case C::needsRepair: return {O::refused, Ch::none, S::sessionTokenRejected};
        case C::pairingCodeIncomplete: return {O::failed, Ch::none, S::pairCodeIncomplete};
        case C::pairingRejected: return {O::refused, Ch::none, S::pairingProofRejected};
        case C::pairingResponseIncomplete: return {O::failed, Ch::none, S::pairingResponseUnreadable};
        // Pairing itself worked and only the first snapshot is outstanding, hence no signal.
        case C::pairingSnapshotPending: return {O::unknown, Ch::none, std::nullopt};
        case C::pairingCodeExpired: return {O::failed, Ch::none, S::pairingPinExpired};
        // Retryable like the relay limit, but with no channel and a signal of its own, so the two
        // limits stay distinguishable.
        case C::pairingRateLimited: return {O::retryable, Ch::none, S::pairingRateLimited};
        case C::pairingDesktopNotFound: return {O::failed, Ch::none, S::desktopNotFoundOnNetwork};
        case C::pairingDesktopUnavailable: return {O::failed, Ch::none, S::desktopUnreachable};
        case C::pairingSecurityCheckFailed: return {O::refused, Ch::none, S::certificateIdentityRejected};
        case C::pairingFailed: return {O::failed, Ch::none, S::networkDropped};
    }
    // The fallback for a value outside the cases above claims neither success nor failure.
    return {O::unknown, Ch::none, std::nullopt};
}

const std::vector<SyncStatusMessage>& allStatuses() {
    using M = SyncStatusMessage;
    using C = M::Case;
    // Built once, on the first call, and C++ makes that initialisation thread-safe. The returned
    // reference stays valid between calls, so callers need no copy.
    static const std::vector<M> all = [] {
        // These 17 entries cover the cases outside pairing. Those with two texts appear twice, and
        // the retry time is a fixed UTC moment rather than the current time, so the list holds the
        // same values on each run.
        std::vector<M> v{M::of(C::ready),
                         M::of(C::syncingSoon),
                         M::offline(true),
                         M::offline(false),
                         M::of(C::usingSecureRelay),
                         M::of(C::relaySnapshotNotFound),
                         M::relayRateLimited(std::nullopt),
                         M::relayRateLimited(QDateTime::fromSecsSinceEpoch(1'800'000'000, QTimeZone::utc())),
                         M::relayUnavailable(true),
                         M::relayUnavailable(false),
                         M::of(C::relaySnapshotCorrupt),
                         M::syncUnavailable(true),
                         M::syncUnavailable(false),
                         M::of(C::desktopUpgradeRequired),
                         M::of(C::localNetworkPermissionRequired),
                         M::of(C::needsRepair),
                         M::providerAuthenticationExpired(QStringLiteral("Anthropic"))};
        // Walks the enum by number, so it depends on the pairing cases standing together, with
        // pairingCodeIncomplete first and pairingFailed last. A pairing case declared outside that
        // range would be missing from the list, and an unrelated one placed inside it would be
        // added.
        for (int c = static_cast<int>(C::pairingCodeIncomplete); c <= static_cast<int>(C::pairingFailed); ++c)
            v.push_back(M::of(static_cast<C>(c)));
        return v;
    }();
    return all;
}

}  // namespace SyncStatusRecoveryMapping

}  // namespace corvane
