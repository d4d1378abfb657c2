/*
 * Carries notification requests from the bridge to the notification engine and brings the answers
 * back as bridge records. Paired conversions, to_engine and to_bridge, do the translating, and the
 * exported C functions at the end wrap the C++ operations for foreign callers. Evaluation runs a
 * chain of checks on snapshot, account, device, ledger, settings and clock, and stops at the first
 * refusal. No state is kept between calls: the decision ledger comes in as JSON and leaves as
 * JSON, so the caller has to store the new text and pass it in next time.
 */
#include "core/ffi/ffi_notifications.h"

#include <chrono>
#include <optional>

#include <nlohmann/json.hpp>

#include "core/ffi/ffi_frame.h"
#include "core/ffi/ffi_model_steps.h"
#include "core/ffi/ffi_notifications_abi.h"
#include "core/models/json/json_dates.h"
#include "core/models/json/json_parse.h"
#include "core/models/mobile/mobile_json.h"
#include "core/models/notifications/engine_digest.h"

namespace corvane_ffi {

namespace cn = corvane_notifications;
namespace mobile = corvane_models::mobile_snapshot_v3;
using NotificationsCode = NotificationsV2ErrorCode;

namespace {

// YYYY-MM-DD, a real calendar date.
std::optional<std::chrono::year_month_day> read_date(std::string_view text) {
    // Checking the length first keeps every index below in range. It also makes zero padding
    // compulsory: 2024-1-5 has eight characters and is refused.
    if (text.size() != 10 || text[4] != '-' || text[7] != '-') return std::nullopt;
    // Accepts digits alone, so a sign or a space yields nothing. For "07" the value goes 0, then 0
    // * 10 + 7 = 7. At most four digits are read, so the int cannot overflow.
    auto number = [&](std::size_t from, std::size_t len) -> std::optional<int> {
        int v = 0;
        for (std::size_t i = from; i < from + len; ++i) {
            if (text[i] < '0' || text[i] > '9') return std::nullopt;
            v = v * 10 + (text[i] - '0');
        }
        return v;
    };
    auto y = number(0, 4), m = number(5, 2), d = number(8, 2);
    if (!y || !m || !d) return std::nullopt;
    std::chrono::year_month_day date{std::chrono::year{*y}, std::chrono::month{static_cast<unsigned>(*m)},
                                     std::chrono::day{static_cast<unsigned>(*d)}};
    // The chrono types hold impossible dates without complaint, so this test does the calendar
    // check: 2024-02-29 passes, while 2023-02-29 and month 13 do not.
    if (!date.ok()) return std::nullopt;
    return date;
}

// Thrown by the scope helpers below to carry a refusal code out of nested conversions. It must not
// reach a foreign caller, so whoever converts a scope has to catch it, as
// notifications_v2_event_key_digest does.
struct ScopeRefused {
    NotificationsCode code;
};

// Hands on the text of the parsed key instead of the caller's text, so what goes into an event key
// is a key the catalog accepts.
std::string catalog_provider_key(const std::string& text) {
    auto key = mobile::MobileProviderKey::parse(text);
    if (!key) throw ScopeRefused{NotificationsCode::UnsupportedCatalogKey};
    return key->text();
}

// Missing text means an event without an instance. Unreadable text is refused and not treated as
// missing, because that would quietly produce the key of a different event.
cn::NotificationInstanceV2 instant_instance(const std::optional<std::string>& text) {
    if (!text) return cn::NotificationInstanceV2::none();
    auto t = parse_bridge_instant(*text);
    if (!t) throw ScopeRefused{NotificationsCode::InvalidTimestamp};
    return cn::NotificationInstanceV2::at(*t);
}

// Builds the engine's scope from the bridge's, one arm per kind. May throw ScopeRefused, so call
// it inside a matching try block.
cn::NotificationEventKeyScopeV2 to_engine(const NotificationsV2KeyScope& scope) {
    using S = NotificationsV2KeyScope;
    using E = cn::NotificationEventKeyScopeV2;
    if (const auto* w = std::get_if<S::Window>(&scope.value)) {
        // The provider is checked before the instant is read, so a scope with both wrong reports
        // UnsupportedCatalogKey.
        const std::string provider = catalog_provider_key(w->providerKey);
        return E{E::Window{provider, w->stableWindowId, instant_instance(w->resetAtIso)}};
    }
    if (const auto* p = std::get_if<S::Provider>(&scope.value)) {
        const std::string provider = catalog_provider_key(p->providerKey);
        // The ordinal wins; the instant text is then never read.
        const auto instance = p->instanceOrdinal ? cn::NotificationInstanceV2::ordinal(*p->instanceOrdinal)
                                                 : instant_instance(p->instanceAtIso);
        return E{E::Provider{provider, instance}};
    }
    // Year and month arrive as numbers, so there is no text to read and this arm has no refusal of
    // its own.
    if (const auto* b = std::get_if<S::Budget>(&scope.value))
        return E{E::Budget{cn::NotificationUtcMonthV2{b->year, b->month}}};
    // Account is taken to be the last kind left. A new kind needs its own arm above this line;
    // otherwise std::get throws std::bad_variant_access, which the ScopeRefused handler does not
    // catch.
    const auto& a = std::get<S::Account>(scope.value);
    // A date takes precedence over an instant, and instanceAtIso is then not read even if it is
    // malformed. With neither present the instance is none().
    if (a.instanceDate) {
        auto date = read_date(*a.instanceDate);
        if (!date) throw ScopeRefused{NotificationsCode::InvalidTimestamp};
        return E{E::Account{cn::NotificationInstanceV2::onDate(*date)}};
    }
    return E{E::Account{instant_instance(a.instanceAtIso)}};
}

NotificationsV2EvaluationResult rejected(NotificationsCode code) { return NotificationsV2EvaluationResult::Rejected{code}; }

// The settings' plain numbers, named alike on both sides: one list serves
// both directions, so they cannot drift apart.
template <class From, class To>
void copy_settings_numbers(const From& s, To& out) {
    // Values are copied as they stand, with no range check. On the way in, evaluation calls
    // validate() on the finished settings, so that call must stay after this copy. Basis points
    // keep their scale: 8000 is 80% on both sides.
    out.usageBaseThresholdBasisPoints = s.usageBaseThresholdBasisPoints;
    out.budgetThresholdBasisPoints = s.budgetThresholdBasisPoints;
    out.forecastRiskBasisPoints = s.forecastRiskBasisPoints;
    out.forecastRearmBasisPoints = s.forecastRearmBasisPoints;
    out.dailyCap = s.dailyCap;
    out.utcOffsetMinutes = s.utcOffsetMinutes;
    out.staleAfterSeconds = s.staleAfterSeconds;
    out.resetExpiringWithinSeconds = s.resetExpiringWithinSeconds;
    out.promoEndingWithinSeconds = s.promoEndingWithinSeconds;
    out.creditLowMinor = s.creditLowMinor;
    out.digestHour = s.digestHour;
    out.weeklyDigestWeekday = s.weeklyDigestWeekday;
}

}  // namespace

// Shifts the value down by one and to_bridge shifts it up again, so the bridge's first event, 1,
// is the engine's 0. This holds only while both enumerations list the events in the same order;
// nothing here checks the range.
cn::NotificationEventV2 to_engine(NotificationsV2Event event) { return model_enum<cn::NotificationEventV2>(event); }
NotificationsV2Event to_bridge(cn::NotificationEventV2 event) { return bridge_enum<NotificationsV2Event>(event); }

cn::NotificationSettingsV2 to_engine(const NotificationsV2Settings& s) {
    cn::NotificationSettingsV2 out;
    // The lists are emptied first so that the result holds exactly the caller's events, whatever a
    // new engine settings object starts with.
    out.disabledEvents.clear();
    for (auto e : s.disabledEvents) out.disabledEvents.push_back(to_engine(e));
    out.enabledEvents.clear();
    for (auto e : s.enabledEvents) out.enabledEvents.push_back(to_engine(e));
    // Cleared for the same reason: a caller who sends no quiet hours must end up with none, not
    // with a preset pair.
    out.quietHours.reset();
    if (s.quietHours) out.quietHours = cn::NotificationQuietHoursV2{s.quietHours->startHour, s.quietHours->endHour};
    copy_settings_numbers(s, out);
    return out;
}

// The reverse of the conversion above; the default settings reach the bridge through it. A
// settings field added to one direction has to be added to the other, or to the shared number
// list.
NotificationsV2Settings to_bridge(const cn::NotificationSettingsV2& s) {
    NotificationsV2Settings out;
    for (auto e : s.disabledEvents) out.disabledEvents.push_back(to_bridge(e));
    for (auto e : s.enabledEvents) out.enabledEvents.push_back(to_bridge(e));
    if (s.quietHours) out.quietHours = NotificationsV2QuietHours{s.quietHours->startHour, s.quietHours->endHour};
    copy_settings_numbers(s, out);
    return out;
}

NotificationsV2Outcome to_bridge(const cn::NotificationDecisionOutcomeV2& outcome) {
    using O = cn::NotificationDecisionOutcomeV2;
    using B = NotificationsV2Outcome;
    // By meaning: the bridge lists the variants in its own order.
    if (const auto* p = std::get_if<O::Post>(&outcome.value)) return B::Post{p->escalationLevel};
    if (std::holds_alternative<O::Deduped>(outcome.value)) return B::Deduped{};
    if (const auto* q = std::get_if<O::QuietHours>(&outcome.value))
        return B::QuietHours{corvane_json::format_rfc3339(q->deferredUntil)};
    if (std::holds_alternative<O::Stale>(outcome.value)) return B::Stale{};
    if (std::holds_alternative<O::PermissionDenied>(outcome.value)) return B::PermissionDenied{};
    if (std::holds_alternative<O::Capped>(outcome.value)) return B::Capped{};
    // Whatever was not matched above is reported as suppressed by the limit, so a new engine
    // outcome needs its own test before this line.
    return B::SuppressedByLimitReached{};
}

// Flattens a decision for display. Category, severity, route and text keys are looked up from the
// event, since the decision itself holds just the key, the outcome and its time.
NotificationsV2Decision to_bridge(const cn::NotificationDecisionV2& d) {
    NotificationsV2Decision out;
    const auto event = d.event();
    out.event = to_bridge(event);
    out.eventId = std::string(cn::event_id(event));
    out.category = bridge_enum<NotificationsV2Category>(cn::category(event));
    out.severity = bridge_enum<NotificationsV2Severity>(cn::severity(event));
    out.route = bridge_enum<NotificationsV2Route>(cn::route(event));
    out.titleKey = cn::title_key(event);
    out.bodyKey = cn::body_key(event);
    out.keyDigest = d.keyDigest;
    out.outcome = to_bridge(d.outcome);
    out.decidedAtIso = corvane_json::format_rfc3339(d.decidedAt);
    out.shadow = d.shadow;
    // Asked of the decision as it is now, so shadow has to be set on it before this conversion
    // runs. Evaluation keeps that order.
    out.deliverable = d.deliverable();
    using S = cn::NotificationEventKeyScopeV2;
    // A window scope fills both ids and a provider scope fills the provider alone. Budget and
    // account scopes have neither, so both fields keep their defaults.
    if (const auto* w = std::get_if<S::Window>(&d.key.scope().value)) {
        out.providerKey = w->providerKey;
        out.stableWindowId = w->stableWindowID;
    } else if (const auto* p = std::get_if<S::Provider>(&d.key.scope().value)) {
        out.providerKey = p->providerKey;
    }
    out.levelBasisPoints = d.key.levelBasisPoints();
    return out;
}

NotificationsV2CatalogEntry to_bridge(const cn::NotificationCatalogEntryV2& e) {
    NotificationsV2CatalogEntry out;
    out.id = e.id;
    out.event = to_bridge(e.event);
    out.category = bridge_enum<NotificationsV2Category>(e.category);
    out.scope = bridge_enum<NotificationsV2Scope>(e.scope);
    out.severity = bridge_enum<NotificationsV2Severity>(e.severity);
    out.defaultEnabled = e.defaultEnabled;
    out.mayFireOnStaleOrUnknown = e.mayFireOnStaleOrUnknown;
    out.exemptFromDailyCap = e.exemptFromDailyCap;
    out.cooldown = bridge_enum<NotificationsV2Cooldown>(e.cooldown);
    out.escalation = bridge_enum<NotificationsV2Escalation>(e.escalation);
    out.route = bridge_enum<NotificationsV2Route>(e.route);
    out.levelParameterized = e.levelParameterized;
    out.titleKey = e.titleKey;
    out.bodyKey = e.bodyKey;
    // Placeholders keep the catalog's order, and title and body have separate lists because their
    // texts can take different values.
    for (auto p : e.titlePlaceholders) out.titlePlaceholders.push_back(bridge_enum<NotificationsV2Placeholder>(p));
    for (auto p : e.bodyPlaceholders) out.bodyPlaceholders.push_back(bridge_enum<NotificationsV2Placeholder>(p));
    return out;
}

NotificationsV2ShadowComparison to_bridge(const cn::ShadowComparisonV2& c) {
    NotificationsV2ShadowComparison out;
    out.compared = c.compared;
    out.agreements = c.agreements;
    for (const auto& d : c.divergences) {
        NotificationsV2Divergence item;
        item.event = to_bridge(d.event);
        item.keyDigest = d.keyDigest;
        // A two-way choice: any kind other than LegacyOnly becomes CanonicalOnly, so a third kind
        // would need a case of its own here.
        item.kind = d.kind == cn::ShadowDivergenceKindV2::LegacyOnly ? NotificationsV2DivergenceKind::LegacyOnly
                                                                      : NotificationsV2DivergenceKind::CanonicalOnly;
        // Stays empty when the engine gives no canonical outcome for the divergence.
        if (d.canonicalOutcome) item.canonicalOutcome = to_bridge(*d.canonicalOutcome);
        out.divergences.push_back(std::move(item));
    }
    return out;
}

// Gives the engine's errors their bridge codes by name, not by number, so the two lists may differ
// in order. Canonicalization is folded into the general InvalidContract.
NotificationsV2ErrorCode to_bridge(cn::NotificationsV2Error error) {
    switch (error) {
        case cn::NotificationsV2Error::InvalidAccountScope: return NotificationsCode::InvalidAccountScope;
        case cn::NotificationsV2Error::InvalidEventKey: return NotificationsCode::InvalidEventKey;
        case cn::NotificationsV2Error::InvalidLedger: return NotificationsCode::InvalidLedger;
        case cn::NotificationsV2Error::InvalidSettings: return NotificationsCode::InvalidSettings;
        case cn::NotificationsV2Error::Canonicalization: return NotificationsCode::InvalidContract;
    }
    // Reached only by a value outside the enumeration. The switch has no default, which lets
    // compilers warn when a new error is left without a case.
    return NotificationsCode::InvalidContract;
}

// Runs one evaluation and reports each refusal as a code. The order of the checks is visible to
// callers: with several bad inputs, the first one tested decides the code. A missing snapshot is
// Absent and not an error, and nothing else is looked at then.
NotificationsV2EvaluationResult evaluate_notifications_v2(const NotificationsV2EvaluationInput& input) {
    if (!input.snapshotRawJson) return NotificationsV2EvaluationResult::Absent{};
    const std::string& raw = *input.snapshotRawJson;

    // The text is parsed here as a plain tree before the typed reader sees it. That reader answers
    // only with a snapshot or nothing, so malformed JSON and a foreign schema version have to be
    // told apart beforehand.
    auto tree = corvane_json::parse_json_tree(raw);
    if (!tree.ok()) return rejected(NotificationsCode::MalformedJson);
    {
        const auto& doc = tree.value();
        if (!doc.is_object()) return rejected(NotificationsCode::InvalidContract);
        const auto version = doc.find("schemaVersion");
        // A version that is missing or not a number breaks the contract. One that is a number but
        // not the supported one gets UnsupportedSchema below.
        if (version == doc.end() || !version->is_number()) return rejected(NotificationsCode::InvalidContract);
        // The type test comes first so that a negative or fractional version, such as -1 or 2.5,
        // is refused before it could be converted to an unsigned number.
        if (!version->is_number_unsigned() || version->get<std::uint64_t>() != mobile::kSchemaVersion)
            return rejected(NotificationsCode::UnsupportedSchema);
    }
    auto snapshot = mobile::read_mobile_snapshot_v3_document(raw);
    if (!snapshot) return rejected(NotificationsCode::InvalidContract);

    auto account = cn::NotificationAccountScopeV2::fromDigest(input.accountScopeDigest);
    if (!account.ok()) return rejected(NotificationsCode::InvalidAccountScope);
    // A refused device is reported as InvalidSettings, the same code that refused settings get
    // further down.
    auto device = cn::NotificationDeviceScopeV2::create(input.device.deviceDigest, input.device.permissionGranted,
                                                        input.device.needsPairingRepair);
    if (!device.ok()) return rejected(NotificationsCode::InvalidSettings);

    // Both branches pass the digest of the device just created, so the device check has to come
    // first. Without stored text the evaluation starts from an empty ledger.
    auto ledger = input.ledgerJson ? cn::NotificationDecisionLedgerV2::fromJson(*input.ledgerJson, device->deviceDigest())
                                   : cn::NotificationDecisionLedgerV2::empty(device->deviceDigest());
    if (!ledger.ok()) return rejected(NotificationsCode::InvalidLedger);

    const auto settings = to_engine(input.settings);
    // The limits are the engine's own and are applied to the converted settings, so the bridge
    // needs no second copy of them.
    if (!settings.validate().ok()) return rejected(NotificationsCode::InvalidSettings);

    // The current time comes from the caller and no clock is read here, which lets a caller repeat
    // an evaluation for a chosen moment.
    const auto now = parse_bridge_instant(input.nowIso);
    if (!now) return rejected(NotificationsCode::InvalidTimestamp);

    const auto catalog = cn::NotificationCatalogV2::current();
    auto evaluation = cn::evaluate_notifications_v2(catalog, ledger.value(), snapshot.value(), account.value(),
                                                    settings, device.value(), *now);
    if (!evaluation.ok()) return rejected(to_bridge(evaluation.error()));
    // A reference into evaluation, not a copy; it is modifiable because a shadow run marks the
    // decisions in place.
    auto& result = evaluation.value();

    // Stays empty outside a shadow run, which tells the caller that no comparison was made, as
    // opposed to one without divergences.
    std::optional<NotificationsV2ShadowComparison> comparison;
    if (input.shadow) {
        // Marks the decisions before they are compared and before they are converted, so both the
        // comparison and the returned records see them as shadow decisions.
        for (auto& d : result.decisions) d.shadow = true;
        std::vector<cn::LegacyEngineDecisionV2> legacy;
        legacy.reserve(input.legacyDecisions.size());
        // The caller's own engine results are brought into the engine's form: event, key digest
        // and whether it was posted.
        for (const auto& l : input.legacyDecisions) legacy.push_back({to_engine(l.event), l.keyDigest, l.posted});
        comparison = to_bridge(cn::NotificationShadowRunV2(result.decisions).compare(legacy));
    }

    NotificationsV2EvaluationResult::Evaluated out;
    out.decisions.reserve(result.decisions.size());
    for (const auto& d : result.decisions) out.decisions.push_back(to_bridge(d));
    auto ledgerText = result.ledger.toJson();
    // A ledger that cannot be written rejects the whole evaluation, although the decisions are
    // already converted. Otherwise the caller would act on decisions it has no record of.
    if (!ledgerText.ok()) return rejected(to_bridge(ledgerText.error()));
    out.ledgerJson = std::move(ledgerText).value();
    // Digest of the same catalog object the evaluation used, so it describes the rules behind
    // these decisions.
    auto digest = catalog.digest();
    if (!digest.ok()) return rejected(to_bridge(digest.error()));
    out.catalogDigest = std::move(digest).value();
    out.shadowComparison = std::move(comparison);
    out.skippedWindows = result.skippedWindows;
    return out;
}

std::vector<NotificationsV2CatalogEntry> notifications_v2_catalog() {
    std::vector<NotificationsV2CatalogEntry> out;
    // The loop names the data member directly, so a catalog returned by value would stay alive
    // until the loop ends. Going through a function that returns a reference would not ensure
    // that.
    for (const auto& entry : cn::NotificationCatalogV2::current().entries) out.push_back(to_bridge(entry));
    return out;
}

std::string notifications_v2_catalog_json() {
    auto bytes = cn::NotificationCatalogV2::current().canonicalJsonBytes();
    // There is no error channel in a plain string, so a failed encoding and bytes that utf8_error
    // objects to both come back as an empty text. Callers should test for that.
    if (!bytes.ok() || utf8_error(bytes.value())) return std::string();
    return std::move(bytes).value();
}

std::string notifications_v2_catalog_digest() {
    auto digest = cn::NotificationCatalogV2::current().digest();
    // Failure shows as an empty text here, whereas evaluation turns the same failure into a
    // refusal code.
    return digest.ok() ? std::move(digest).value() : std::string();
}

NotificationsV2Settings notifications_v2_default_settings() {
    return to_bridge(cn::NotificationSettingsV2::defaults());
}

std::vector<std::uint16_t> notifications_v2_usage_threshold_ladder(std::uint16_t baseBasisPoints) {
    return cn::NotificationSettingsV2::usageThresholdLadderFromBase(baseBasisPoints);
}

// Starts from the raw account identifier. Evaluation and event keys go through fromDigest instead,
// so they expect an already derived scope and not this raw form.
std::string notifications_v2_account_scope(std::string_view raw) {
    return cn::NotificationAccountScopeV2::fromAccountIdentifier(raw).text();
}

std::string notifications_v2_device_digest(std::string_view raw) {
    // The device scope is built just to obtain its digest and is then dropped, so its two flags
    // get fixed values.
    return cn::NotificationDeviceScopeV2::fromDeviceIdentifier(raw, false, false).deviceDigest();
}

// Computes the digests for one event without running an evaluation. The account is checked first,
// then the scope, then the key as a whole, and the first failure gives the code.
NotificationsV2EventKeyResult notifications_v2_event_key_digest(const NotificationsV2EventKeyInput& input) {
    using R = NotificationsV2EventKeyResult;
    auto account = cn::NotificationAccountScopeV2::fromDigest(input.accountScopeDigest);
    if (!account.ok()) return R::Rejected{NotificationsCode::InvalidAccountScope};
    cn::NotificationEventKeyScopeV2 scope;
    // Turns the exception of the scope helpers into an ordinary rejected result. Other exceptions
    // are not caught here and pass on to the caller.
    try {
        scope = to_engine(input.scope);
    } catch (const ScopeRefused& refused) {
        return R::Rejected{refused.code};
    }
    // The rule version is part of what the key is made from. Account and scope are moved in and
    // must not be used after this call.
    auto key = cn::NotificationEventKeyV2::create(cn::kRuleVersion, to_engine(input.event), std::move(account).value(),
                                                  std::move(scope), input.levelBasisPoints);
    if (!key.ok()) return R::Rejected{NotificationsCode::InvalidEventKey};
    // Besides the key's own digest the caller gets one for its level group and one for its episode
    // group, all taken from the same key.
    return R::Computed{key->digest(), key->levelGroupDigest(), key->episodeGroupDigest()};
}

NotificationsV2LedgerResult notifications_v2_empty_ledger_json(std::string_view deviceDigest) {
    using R = NotificationsV2LedgerResult;
    auto ledger = cn::NotificationDecisionLedgerV2::empty(deviceDigest);
    if (!ledger.ok()) return R::Rejected{NotificationsCode::InvalidLedger};
    auto text = ledger->toJson();
    // Separate from the code above: InvalidLedger means that the ledger was refused for this
    // device digest, InvalidContract that it was created but could not be written as text.
    if (!text.ok()) return R::Rejected{NotificationsCode::InvalidContract};
    return R::Created{std::move(text).value()};
}

}  // namespace corvane_ffi

using namespace corvane_ffi;

extern "C" {

// The argument is a packed record, so lifted_call unpacks it to the named type before the lambda
// runs and uses "input" as the argument's name.
CORVANE_FFI_EXPORT ByteBuffer corvane_ffi_fn_func_evaluate_notifications_v2(ByteBuffer input, CallStatus* status) {
    return lifted_call<NotificationsV2EvaluationInput>(status, "input", input, [](const auto& value) {
        return corvane_ffi::evaluate_notifications_v2(value);
    });
}

// The argument is bare text and not a record, so text_call hands it over as a string view. The
// answer is plain text too and goes through lower_text.
CORVANE_FFI_EXPORT ByteBuffer corvane_ffi_fn_func_notifications_v2_account_scope(ByteBuffer raw_account_identifier,
                                                                                 CallStatus* status) {
    return text_call(status, raw_account_identifier, [](std::string_view text) {
        return lower_text(corvane_ffi::notifications_v2_account_scope(text));
    });
}

CORVANE_FFI_EXPORT ByteBuffer corvane_ffi_fn_func_notifications_v2_catalog(CallStatus* status) {
    return guarded(status, [&] { return lower(corvane_ffi::notifications_v2_catalog()); });
}

// An empty text is the sign of a failed digest here; the function itself does not report that case
// through the status.
CORVANE_FFI_EXPORT ByteBuffer corvane_ffi_fn_func_notifications_v2_catalog_digest(CallStatus* status) {
    return guarded(status, [&] { return lower_text(corvane_ffi::notifications_v2_catalog_digest()); });
}

CORVANE_FFI_EXPORT ByteBuffer corvane_ffi_fn_func_notifications_v2_catalog_json(CallStatus* status) {
    return guarded(status, [&] { return lower_text(corvane_ffi::notifications_v2_catalog_json()); });
}

CORVANE_FFI_EXPORT ByteBuffer corvane_ffi_fn_func_notifications_v2_default_settings(CallStatus* status) {
    return guarded(status, [&] { return lower(corvane_ffi::notifications_v2_default_settings()); });
}

CORVANE_FFI_EXPORT ByteBuffer corvane_ffi_fn_func_notifications_v2_device_digest(ByteBuffer raw_device_identifier,
                                                                                CallStatus* status) {
    return text_call(status, raw_device_identifier, [](std::string_view text) {
        return lower_text(corvane_ffi::notifications_v2_device_digest(text));
    });
}

CORVANE_FFI_EXPORT ByteBuffer corvane_ffi_fn_func_notifications_v2_empty_ledger_json(ByteBuffer device_digest,
                                                                                    CallStatus* status) {
    return text_call(status, device_digest, [](std::string_view text) {
        // Uses lower and not lower_text although the caller wants JSON text, because the answer is
        // a result that is either Created or Rejected.
        return lower(corvane_ffi::notifications_v2_empty_ledger_json(text));
    });
}

CORVANE_FFI_EXPORT ByteBuffer corvane_ffi_fn_func_notifications_v2_event_key_digest(ByteBuffer input,
                                                                                   CallStatus* status) {
    return lifted_call<NotificationsV2EventKeyInput>(status, "input", input, [](const auto& value) {
        return corvane_ffi::notifications_v2_event_key_digest(value);
    });
}

// Returns the number itself, not a buffer, so the caller has nothing to unpack.
CORVANE_FFI_EXPORT uint16_t corvane_ffi_fn_func_notifications_v2_rule_version(CallStatus* status) {
    (void)status;  // a constant: no frame to run
    return corvane_ffi::notifications_v2_rule_version();
}

CORVANE_FFI_EXPORT ByteBuffer corvane_ffi_fn_func_notifications_v2_usage_threshold_ladder(uint16_t base_basis_points,
                                                                                         CallStatus* status) {
    // The base arrives as a plain number, so there is no buffer to unpack and guarded is enough.
    // The ladder is a list and is packed by lower.
    return guarded(status, [&] { return lower(corvane_ffi::notifications_v2_usage_threshold_ladder(base_basis_points)); });
}

}  // extern "C"
