/*
 * Maps each diagnostics value to a translated sentence or label, and builds the guidance for a
 * carrier that was not admitted. All wording goes through one of two small lookup helpers, one for
 * each translation context, and numbers or versions are inserted into the translated text
 * afterwards. The mappings are plain switches without a default, followed by an empty result for
 * values outside the enumeration. Callers join these texts with their own separators, so
 * punctuation at the end of a text matters to them. Because lookups happen on each call, a text
 * obtained earlier does not change when the translator does.
 */
#include "shared/sync/RecoveryCopy.h"

#include <QCoreApplication>
#include <QStringList>

namespace corvane {

namespace {
// The English text is the lookup key within the context "RecoveryCopy". Rewording a sentence
// therefore also changes its key, and the English is shown until the translations carry the new
// one. Two calls with the same English share one translation.
QString recovery(const char* english) { return QCoreApplication::translate("RecoveryCopy", english); }
// A separate context, so an English text used in both namespaces can be translated differently in
// each.
QString mismatch(const char* english) { return QCoreApplication::translate("CarrierMismatchCopy", english); }
}  // namespace

namespace RecoveryCopy {

QString screenTitle() { return recovery("Connection diagnostics"); }
QString chainSectionTitle() { return recovery("Where the numbers stop"); }
QString repairSectionTitle() { return recovery("What you can try"); }
// Takes the place of the status, detail and meta in a row's accessibility label when the redaction
// check finds a violation. It is a fixed sentence with no inserted value, so it cannot bring the
// withheld text back.
QString withheld() { return recovery("Detail withheld to keep identifiers off this screen"); }
QString notPairedTitle() { return recovery("Nothing is paired yet"); }
QString notPairedDetail() {
    return recovery("Pair this device with your desktop and the chain below will start filling in.");
}
QString everythingWorkingTitle() { return recovery("Everything is working"); }
QString everythingWorkingDetail() {
    return recovery("Usage is travelling from your providers to this device without a hitch.");
}
QString confirmationTitle() { return recovery("Repair pairing?"); }
// This title and the next carry no colon: the code that builds the dialog message adds ": " and
// the list of store names after them.
QString confirmationRemovesTitle() { return recovery("This removes"); }
QString confirmationPreservesTitle() { return recovery("This keeps"); }
// Shares its English text, and so its translation, with the label of the repairPairing action,
// which keeps the button in the dialog and the one that opened it worded alike.
QString confirmationConfirm() { return recovery("Repair pairing"); }
QString confirmationCancel() { return recovery("Cancel"); }

// Two lookups take place: the frame with its %1 and the stage name. The frame is translated first
// and then filled, so a translation may move the name to another position. For transport the
// English result is "The chain stops at: Transport".
QString firstProblemSummary(DiagnosticsStage stage) { return recovery("The chain stops at: %1").arg(stageName(stage)); }

// These are labels, not sentences, and carry no final stop, because they serve as row titles and
// are also placed inside the first-problem summary.
QString stageName(DiagnosticsStage stage) {
    switch (stage) {
        case DiagnosticsStage::providerContent: return recovery("Provider content");
        case DiagnosticsStage::desktopSnapshot: return recovery("Desktop snapshot");
        case DiagnosticsStage::transport: return recovery("Transport");
        case DiagnosticsStage::deviceReceived: return recovery("This device received");
    }
    // A value outside the enumeration gives an empty text instead of undefined behaviour from
    // running off the end. The same closing line ends the other switches that return directly from
    // their cases.
    return {};
}

// The words describe what the user sees and differ from the case names: blocked reads as "Switched
// off" and error as "Needs attention".
QString status(DiagnosticsStatus status) {
    switch (status) {
        case DiagnosticsStatus::ok: return recovery("Working");
        case DiagnosticsStatus::stale: return recovery("Ageing");
        case DiagnosticsStatus::waiting: return recovery("Waiting");
        case DiagnosticsStatus::blocked: return recovery("Switched off");
        case DiagnosticsStatus::error: return recovery("Needs attention");
    }
    return {};
}

// Full sentences without placeholders: a detail value carries no host, version or time, so those
// have to reach the row by other fields.
QString detail(DiagnosticsDetail detail) {
    using D = DiagnosticsDetail;
    switch (detail) {
        case D::noDesktopPaired: return recovery("No desktop is paired with this device yet.");
        case D::providerContentFresh: return recovery("Your desktop read fresh numbers from your providers.");
        case D::providerContentAgeing: return recovery("Your desktop has not read new provider numbers for a while.");
        case D::providerContentUnknown: return recovery("No provider read has arrived from your desktop yet.");
        case D::desktopSnapshotFresh: return recovery("Your desktop published a recent snapshot.");
        case D::desktopSnapshotAgeing: return recovery("The newest snapshot your desktop published is getting old.");
        case D::desktopSnapshotWaiting: return recovery("Waiting for your desktop to publish its first snapshot.");
        // The enumeration of pairing signals has a case of the same name with its own sentence in
        // signal(). A change of meaning has to be made in both.
        case D::desktopWireTooOld:
            return recovery("Corvane on your desktop is too old to publish usage this device can read.");
        case D::transportLanGetOk: return recovery("Reached your desktop over Wi-Fi.");
        case D::transportLanStreamOk: return recovery("Listening to your desktop's live stream over Wi-Fi.");
        case D::transportRelayOk: return recovery("Reached your desktop through the encrypted relay.");
        case D::transportRelayDisabled: return recovery("The encrypted relay is switched off for this device.");
        case D::transportLocalNetworkDenied:
            return recovery("Local Network access is off, so Corvane cannot reach your desktop over Wi-Fi.");
        // Tells the user that pairing again is needed, unlike the next case, which says that
        // nothing was refused and a retry will follow. Swapping the two would send users to repair
        // a pairing that still works.
        case D::transportIdentityRefused:
            return recovery("Your saved sign-in was refused. Pairing this device again is the only fix.");
        case D::transportTemporarilyUnreadable:
            return recovery("Corvane could not complete a read just now. Nothing was refused, and it will try again.");
        case D::transportFailed: return recovery("The last attempt to reach your desktop failed.");
        case D::transportIdle: return recovery("No sync has been attempted yet.");
        case D::deviceReceivedRecently: return recovery("This device has recent usage from your desktop.");
        case D::deviceReceivedAgeing: return recovery("The newest usage on this device is getting old.");
        case D::deviceWaitingForFirstSnapshot: return recovery("This device is still waiting for its first usage update.");
        case D::pairingCredentialsIncomplete:
            return recovery("The saved pairing is missing the key it needs, so no request can be made.");
        case D::pairingIdentityRejected:
            return recovery("Your desktop is answering and refusing this device's saved identity.");
    }
    return {};
}

QString channel(TransportChannel channel) {
    switch (channel) {
        // A row leaves the channel out when it is none, so this text is for callers that show the
        // absence of a path explicitly.
        case TransportChannel::none: return recovery("No path");
        case TransportChannel::lanGet: return recovery("Wi-Fi");
        case TransportChannel::lanStream: return recovery("Wi-Fi live stream");
        case TransportChannel::relay: return recovery("Encrypted relay");
    }
    return {};
}

// Describes the class of a reply in words and never shows a numeric code. As with the channel, a
// row skips none before it would ask for this text.
QString statusClass(HttpStatusClass statusClass) {
    switch (statusClass) {
        case HttpStatusClass::none: return recovery("No reply recorded");
        case HttpStatusClass::informational: return recovery("Informational reply");
        case HttpStatusClass::success: return recovery("Successful reply");
        case HttpStatusClass::redirect: return recovery("Redirected reply");
        case HttpStatusClass::clientError: return recovery("Refused by the other side");
        case HttpStatusClass::serverError: return recovery("The other side had a problem");
    }
    return {};
}

// Used twice by the recovery screen for an implied failure: as the detail under the headline and
// as the sentence of the failure block. Both places show the same text, so a sentence has to make
// sense alone as well as next to a failure class and a call to action.
QString signal(PairingSignal signal) {
    using S = PairingSignal;
    switch (signal) {
        case S::desktopNotFoundOnNetwork: return recovery("Corvane could not find that desktop on this Wi-Fi.");
        case S::desktopUnreachable: return recovery("Corvane found your desktop but could not connect to it.");
        case S::networkDropped: return recovery("The connection to your desktop dropped mid-sync.");
        case S::localNetworkPermissionDenied: return recovery("Local Network access is off for Corvane on this device.");
        case S::pairingProofRejected: return recovery("Your desktop refused this pairing request.");
        case S::pairingPinWrong: return recovery("That PIN did not match the one on your desktop.");
        case S::pairingPinExpired: return recovery("That PIN had already expired.");
        case S::pairingRateLimited: return recovery("Too many pairing attempts were made in a short time.");
        case S::sessionTokenRejected: return recovery("Your desktop no longer accepts this device's saved sign-in.");
        case S::certificateIdentityRejected:
            return recovery("The desktop answering is not the one this device paired with.");
        case S::pairCodeNotCorvane: return recovery("That code is not a Corvane pairing code.");
        case S::pairCodeIncomplete: return recovery("That pairing code is missing part of what the handshake needs.");
        case S::pairingResponseUnreadable:
            return recovery("Your desktop answered with something this version cannot read.");
        case S::snapshotUnreadable: return recovery("The usage your desktop sent could not be read by this version.");
        case S::relayIdentityRefused: return recovery("The encrypted relay refused this device's signature.");
        case S::relaySnapshotNotFound: return recovery("The relay has no snapshot from this desktop yet.");
        case S::relayRateLimited: return recovery("The relay is temporarily limiting how often it can be read.");
        case S::relayUnavailable: return recovery("The encrypted relay is temporarily unavailable.");
        case S::relayTemporarilyUnreadable:
            return recovery(
                "Corvane could not put together a relay read on this device just now. Nothing was refused.");
        case S::relaySnapshotCorrupt: return recovery("The relay snapshot could not be verified or decrypted.");
        case S::desktopWireTooOld: return recovery("Corvane on your desktop is too old to send usage to this device.");
    }
    return {};
}

// Shown under the headline when a stage has a problem but no failure is implied. The notNeeded
// text is therefore seen beside a real problem: with a first problem at transport and no repair
// signal, the user reads where the chain stops and that the saved pairing is not the cause to
// repair.
QString repairSignal(PairingRepairSignal signal) {
    switch (signal) {
        case PairingRepairSignal::notNeeded: return recovery("The saved pairing does not need repairing.");
        case PairingRepairSignal::credentialsIncomplete:
            return recovery("The saved pairing is incomplete and cannot be used.");
        case PairingRepairSignal::identityRejected:
            return recovery("The saved pairing is being refused and will not recover on its own.");
    }
    return {};
}

QString failureClass(PairingFailureClass failureClass) {
    switch (failureClass) {
        case PairingFailureClass::network: return recovery("Network");
        case PairingFailureClass::auth: return recovery("Sign-in");
        case PairingFailureClass::schema: return recovery("Version mismatch");
        // The same English as the relay channel's label, hence one shared translation for both
        // uses.
        case PairingFailureClass::relay: return recovery("Encrypted relay");
        case PairingFailureClass::desktopUpgradeRequired: return recovery("Desktop update needed");
    }
    return {};
}

// Instructions without a final stop. The failure's accessibility label places this text last and
// adds nothing after it.
QString cta(PairingCta cta) {
    switch (cta) {
        case PairingCta::retryOnSameWifi: return recovery("Put both devices on the same Wi-Fi, then try again");
        case PairingCta::allowLocalNetworkAccess: return recovery("Allow Local Network for Corvane in Settings");
        case PairingCta::refreshPairCodeOnDesktop: return recovery("Refresh the pairing code on your desktop");
        case PairingCta::refreshOnDesktop: return recovery("Open Corvane on your desktop and refresh there");
        case PairingCta::pairAgain: return recovery("Pair this device again");
        case PairingCta::waitAndRetry: return recovery("Wait a moment, then try again");
        case PairingCta::openRelaySettings: return recovery("Open relay settings");
        case PairingCta::updateDesktopApp: return recovery("Update Corvane on your desktop");
    }
    return {};
}

QString repairAction(PairingRepairAction action) {
    switch (action) {
        case PairingRepairAction::retryNow: return recovery("Refresh now");
        case PairingRepairAction::restartDiscovery: return recovery("Restart Wi-Fi discovery");
        case PairingRepairAction::reconnectRelay: return recovery("Reconnect the relay");
        case PairingRepairAction::repairPairing: return recovery("Repair pairing");
    }
    return {};
}

// These sentences promise what is deleted, but are not derived from the plans. "Removes nothing"
// holds while the plan of that action has an empty removal list; an action that starts to remove a
// store needs a new sentence here.
QString repairActionDetail(PairingRepairAction action) {
    switch (action) {
        case PairingRepairAction::retryNow: return recovery("Asks your desktop for usage once, right now. Removes nothing.");
        case PairingRepairAction::restartDiscovery:
            return recovery("Looks for your desktop on this Wi-Fi again. Removes nothing.");
        case PairingRepairAction::reconnectRelay:
            return recovery("Opens the encrypted relay path again. Removes nothing.");
        case PairingRepairAction::repairPairing:
            // The promise that history and alerts stay matches the stores that isProtectedStore()
            // names, which the plan for this action leaves in its preserved list.
            return recovery("Removes this desktop's saved keys so you can pair again. Your history and alerts stay.");
    }
    return {};
}

// The dialog joins these names with commas, so a name that itself contained a comma would read as
// two stores.
QString store(RecoveryStore store) {
    switch (store) {
        case RecoveryStore::pairingCredentials: return recovery("Saved pairing keys");
        case RecoveryStore::cachedSnapshot: return recovery("Last synced usage");
        case RecoveryStore::widgetPresentationCache: return recovery("Widget and Live Activity cache");
        case RecoveryStore::discoveryCache: return recovery("Discovered desktops on this Wi-Fi");
        case RecoveryStore::usageHistory: return recovery("Usage history");
        case RecoveryStore::notificationLedger: return recovery("Alert delivery record");
        case RecoveryStore::notificationSettings: return recovery("Alert settings and quiet hours");
        case RecoveryStore::notificationAuditTrail: return recovery("Recent notification decisions");
        case RecoveryStore::notificationShadowLog: return recovery("Alert comparison log");
    }
    return {};
}

// Returns the unfilled format, so callers see "%1 min ago" with its placeholder. The unit
// abbreviations do not vary with the count, so no plural form is chosen.
QString ageUnitFormat(RecoveryAgeUnit unit) {
    switch (unit) {
        case RecoveryAgeUnit::justNow: return recovery("just now");
        case RecoveryAgeUnit::minutes: return recovery("%1 min ago");
        case RecoveryAgeUnit::hours: return recovery("%1 h ago");
        case RecoveryAgeUnit::days: return recovery("%1 d ago");
    }
    return {};
}

QString formatAge(RecoveryAgeUnit unit, std::int64_t count) {
    const QString format = ageUnitFormat(unit);
    // Tests the translated format, not the unit. Calling arg() on a text without a placeholder
    // makes Qt print a warning, which "just now" would trigger. A count of 5 in minutes gives "5
    // min ago"; with justNow the count is ignored.
    if (!format.contains(QLatin1String("%1"))) return format;
    // std::int64_t is long on some platforms and long long on others; the cast selects the same
    // overload of arg() on both.
    return format.arg(static_cast<qlonglong>(count));
}

}  // namespace RecoveryCopy

namespace CarrierMismatchCopy {

QString Guidance::accessibilityLabel() const {
    QStringList parts{headline, detail, action};
    // The note goes last and is skipped when absent, so the label does not end in a stray space.
    if (degradedNote) parts.append(*degradedNote);
    return parts.join(QLatin1Char(' '));
}

// Each case sets headline, detail and action together, and the note about old data is added
// afterwards whatever the case. A failure value outside the enumeration would leave those three
// texts empty. The minimum version is not used for upgradeRequired.
Guidance guidance(MobileCarrierAdmissionFailure failure, const std::optional<QString>& reportedDesktopVersion,
                  const QString& minimumDesktopVersion, const QString& thisDeviceVersion, bool hasLastGoodReading) {
    // The desktop here is a computer, not a particular brand of one.
    const QString behind = mismatch("Your computer is behind this iPhone");
    // Shared by the two cases that blame an older version on the computer, so both give the same
    // instruction.
    const QString update = mismatch("Update Corvane on the computer, then pull down here to refresh.");
    Guidance g;
    switch (failure) {
        // The computer named no version here, so the text does not claim that it is outdated. It
        // states both versions the user needs for comparison and lets the action cover either
        // result.
        case MobileCarrierAdmissionFailure::missingV3Sidecar:
            g.headline = mismatch("This iPhone could not read what your computer sent");
            // arg() with two texts fills both placeholders in one pass. Chained calls would scan
            // the first inserted version for placeholders as well.
            g.detail = mismatch("The data arrived, but not in a form this iPhone reads, and your computer did not say "
                                "which Corvane it is running. This iPhone is %1 and needs a computer on %2 or newer.")
                           .arg(thisDeviceVersion, minimumDesktopVersion);
            g.action = mismatch("Check Corvane's version on the computer. Update it if it is older; if it is the same "
                                "or newer, this is a fault worth reporting rather than an update worth hunting.");
            break;
        case MobileCarrierAdmissionFailure::desktopWireVersionBelowMinimum:
            g.headline = behind;
            g.detail = mismatch("Your computer sends usage in a form this iPhone stopped reading in %1.")
                           .arg(minimumDesktopVersion);
            g.action = update;
            break;
        case MobileCarrierAdmissionFailure::desktopBuildBelowMinimum:
            g.headline = behind;
            // An engaged but empty version is treated like an absent one; otherwise the sentence
            // would show a gap after "Corvane". With 2.1 reported and 2.4 as the minimum, the text
            // says the computer reports Corvane 2.1 and the iPhone needs 2.4 or newer.
            if (reportedDesktopVersion && !reportedDesktopVersion->isEmpty()) {
                g.detail = mismatch("Your computer reports Corvane %1. This iPhone needs %2 or newer to read the usage "
                                    "it sends.")
                               .arg(*reportedDesktopVersion, minimumDesktopVersion);
            } else {
                g.detail = mismatch("Your computer reports a Corvane older than %1, which this iPhone can no longer "
                                    "read.")
                               .arg(minimumDesktopVersion);
            }
            g.action = update;
            break;
        // Despite the name of the case, the text advises waiting for the computer to finish
        // loading and says that an update is usually not the remedy. For that reason it does not
        // use the shared headline and action above.
        case MobileCarrierAdmissionFailure::upgradeRequired:
            g.headline = mismatch("Your computer has nothing complete to send yet");
            g.detail = mismatch("Your computer answered, and said it cannot put this reading together. That is usually "
                                "a computer that has not finished loading its own usage — not one that needs "
                                "updating.");
            g.action = mismatch("Open Corvane on the computer, wait for it to finish loading, then pull down here.");
            break;
    }
    // Depends on what is on screen, not on the failure. Without an earlier reading the note stays
    // absent, since there would be nothing below for it to describe.
    if (hasLastGoodReading) {
        g.degradedNote = mismatch("Everything below is the last reading that reached this device, not a live one.");
    }
    return g;
}

QString thisDeviceVersion() {
    // Read on each call and not cached, so a version set on the application later is picked up.
    // The fallback "unknown" is not translated.
    const QString version = QCoreApplication::applicationVersion();
    return version.isEmpty() ? QStringLiteral("unknown") : version;
}

}  // namespace CarrierMismatchCopy

}  // namespace corvane
