#pragma once
// One run of the second-generation notification rules on this computer:
// admit the committed carrier's mobile sidecar, read the user's rule
// preferences, have the core evaluate the sidecar against this device's
// ledger, record the new ledger, one audit row per decision and (in shadow
// mode) a shadow record in one store transaction under the app-group state
// lock, render what is to be delivered and hand it over only after the
// write succeeded. Synchronous, any thread; keeps nothing between runs.
//
// While delivery is off the run evaluates in shadow mode (twice when there
// are first-generation posts to compare with: a dry run finds their key
// digests) and delivers nothing.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "shared/bindings/BridgeMirrors.h"
#include "shared/mobile/MobileCarrierAdmission.h"
#include "shared/model/JsonCoding.h"
#include "shared/notifications/NotificationsV2Rendered.h"
#include "shared/rules/NotificationsV2Document.h"
#include "shared/rules/NotificationsV2Identity.h"
#include "shared/rules/NotificationsV2LegacyBridge.h"
#include "shared/rules/NotificationsV2Preferences.h"
#include "shared/rules/NotificationsV2Store.h"
#include "shared/rules/QuietHoursSetting.h"

namespace corvane::NotificationEngineV2 {

// What occasioned a run; the run itself never reads it.
enum class EntryPoint { foreground, background, widgetRefresh, relaunch };
const char* rawValue(EntryPoint entryPoint);
std::optional<EntryPoint> entryPointFromRawValue(const std::string& text);

inline constexpr std::int64_t requiredWireVersion = 3;

struct Input {
    std::string carrier;  // the committed carrier's JSON bytes
    EntryPoint entryPoint = EntryPoint::foreground;
    NotificationsV2Identity identity;
    bool permissionGranted = false;
    bool needsPairingRepair = false;
    std::vector<NotificationsV2LegacyPost> legacyPosts;  // newest first
    Date now{};
    std::int32_t utcOffsetMinutes = 0;  // within ±1080
    // The alerts' quiet hours: joined with the rules' own by the one set
    // last (none: the rules' alone).
    std::optional<QuietHoursSetting> quietHours;
    // Permission was withheld because no notification server runs.
    bool noNotificationServer = false;
};

struct Status {
    // preferencesRefused: another process held the lock for the whole wait;
    // nothing was evaluated or written.
    enum class Kind { carrierRefused, preferencesRefused, rejected, storeRefused, absentSnapshot, notPersisted, evaluated };
    Kind kind = Kind::notPersisted;
    std::optional<MobileCarrierAdmissionFailure> carrierFailure;  // carrierRefused
    std::optional<NotificationsV2ErrorCode> code;                 // rejected
    std::optional<NotificationsV2StoreRefusal> refusal;           // storeRefused

    static Status carrierRefused(MobileCarrierAdmissionFailure failure) { return {Kind::carrierRefused, failure, {}, {}}; }
    static Status preferencesRefused() { return {Kind::preferencesRefused, {}, {}, {}}; }
    static Status rejected(NotificationsV2ErrorCode code) { return {Kind::rejected, {}, code, {}}; }
    static Status storeRefused(NotificationsV2StoreRefusal refusal) { return {Kind::storeRefused, {}, {}, refusal}; }
    static Status absentSnapshot() { return {Kind::absentSnapshot, {}, {}, {}}; }
    static Status notPersisted() { return {Kind::notPersisted, {}, {}, {}}; }
    static Status evaluated() { return {Kind::evaluated, {}, {}, {}}; }

    bool operator==(const Status&) const = default;
};

struct Outcome {
    Status status;
    std::vector<NotificationsV2Decision> decisions;   // evaluated only
    std::vector<NotificationsV2Rendered> rendered;    // what went to delivery, decision order
    std::vector<NotificationsV2AuditRow> auditRows;   // one per decision, decision order
    std::optional<NotificationsV2ShadowRecord> shadow;
    bool deliveryEnabled = false;
    // Whether the preferences behind deliveryEnabled were known: false when
    // the carrier was refused or the read lost the lock. Only a run that knew
    // them may set the process-wide delivery switch.
    bool preferencesRead = false;
    std::optional<std::string> catalogDigest;
    // The quiet hours the run decided by, once the preferences were read.
    std::optional<QuietHoursSetting> quietHours;
    // Windows the engine left out of the main evaluation because their
    // identifier breaks the key rules (the others were evaluated).
    std::uint32_t skippedWindows = 0;

    bool operator==(const Outcome&) const = default;
};

using Delivery = std::function<void(const std::vector<NotificationsV2Rendered>&)>;
// The core's evaluator; tests count or replace calls.
using Evaluator = std::function<NotificationsV2EvaluationResult(const NotificationsV2EvaluationInput&)>;

// The core's evaluateNotificationsV2.
Evaluator coreEvaluator();

// Delivery is called at most once, after the ledger document was written,
// with a non-empty rendered list, on the calling thread (the lock released).
// The preference read waits briefly for another process's hold of the lock;
// a read that still loses it ends the run as preferencesRefused.
Outcome run(const Input& input, const NotificationsV2Store& store, const Delivery& deliver,
            const Evaluator& evaluate = coreEvaluator());

// What the run prepared before its transaction.
struct Prepared {
    const Input* input = nullptr;
    std::string sidecarText;
    MobileSnapshotV3AppleSnapshot snapshot;
    NotificationsV2Preferences preferences;
    NotificationsV2Settings settings;
    std::string nowIso;
    bool shadow = true;
};

// The evaluation step inside the transaction; none abandons it.
std::optional<Outcome> evaluate(const Prepared& prepared, NotificationsV2Document& document,
                                const Evaluator& evaluate = coreEvaluator());

// Whether a decision is to be shown: deliverable, a post, and its window
// not switched off.
bool isSelectedForDelivery(const NotificationsV2Decision& decision, const NotificationsV2Preferences& preferences);

// One row per decision. `delivered` is true only for what the run really
// hands to delivery: delivery on, a deliverable post, its window not muted.
// A decision without permission says whether no notification server ran.
std::vector<NotificationsV2AuditRow> auditRows(const std::vector<NotificationsV2Decision>& decisions,
                                               bool deliveryEnabled,
                                               const NotificationsV2Preferences& preferences = {},
                                               bool noNotificationServer = false);

}  // namespace corvane::NotificationEngineV2
