/*
 * Carries the notifications v2 calls into the core, with three routes chosen by the shape of the
 * entry point. query serves those without arguments, call1 those with one argument that travels as
 * a buffer, and the two wrappers that exchange bare integers build their call by hand. On each
 * route the core call and the lifting of its result run inside wrapped, which turns a
 * BridgeInternalError into a fatal stop. No state is held here, and the wrappers make no thread
 * check.
 */
#include "shared/bindings/NotificationsFunctions.h"

#include "core/ffi/ffi_notifications_abi.h"
#include "shared/bindings/BridgeConverters.h"

namespace corvane {

namespace {

// Local to this file through the unnamed namespace, so it does not clash with the helper of the
// same name in CoreFunctions.cpp. A change to how failures are handled has to be made in both.
template <class Call>
auto wrapped(const char* name, Call&& call) {
    try {
        return call();
    } catch (const BridgeInternalError& error) {
        // Reached by a refused call and by an undecodable result alike. Nothing is returned
        // afterwards, so bridgeFatal must not come back.
        bridgeFatal(std::string(name) + ": " + error.what());
    }
}

// No argument, a buffer result.
template <class R>
R query(const char* name, ByteBuffer (*entry)(CallStatus*)) {
    // R selects the converter and has to agree with what the entry encodes. The compiler sees only
    // a ByteBuffer, so a mismatch shows up when lifting.
    return wrapped(name, [&] { return FfiConverter<R>::lift(coreCall([&](CallStatus* s) { return entry(s); })); });
}

// One argument lowered inside the call, a buffer result.
template <class R, class A>
R call1(const char* name, ByteBuffer (*entry)(ByteBuffer, CallStatus*), const A& argument) {
    // A is deduced from the argument and picks its converter, while R must be spelled out. The
    // single buffer is lowered right before the entry runs, and there is no second one whose order
    // could matter.
    return wrapped(name, [&] {
        return FfiConverter<R>::lift(coreCall([&](CallStatus* s) { return entry(FfiConverter<A>::lower(argument), s); }));
    });
}

}  // namespace

NotificationsV2EvaluationResult evaluateNotificationsV2(const NotificationsV2EvaluationInput& input) {
    return call1<NotificationsV2EvaluationResult>("evaluateNotificationsV2",
                                                  &corvane_ffi_fn_func_evaluate_notifications_v2, input);
}

// The raw identifier goes to the core as it is; nothing is trimmed or normalised here, so
// differently written identifiers are different inputs.
std::string notificationsV2AccountScope(const std::string& rawAccountIdentifier) {
    return call1<std::string>("notificationsV2AccountScope", &corvane_ffi_fn_func_notifications_v2_account_scope,
                              rawAccountIdentifier);
}

std::string notificationsV2DeviceDigest(const std::string& rawDeviceIdentifier) {
    return call1<std::string>("notificationsV2DeviceDigest", &corvane_ffi_fn_func_notifications_v2_device_digest,
                              rawDeviceIdentifier);
}

std::vector<NotificationsV2CatalogEntry> notificationsV2Catalog() {
    return query<std::vector<NotificationsV2CatalogEntry>>("notificationsV2Catalog",
                                                           &corvane_ffi_fn_func_notifications_v2_catalog);
}

std::string notificationsV2CatalogDigest() {
    return query<std::string>("notificationsV2CatalogDigest", &corvane_ffi_fn_func_notifications_v2_catalog_digest);
}

std::string notificationsV2CatalogJson() {
    return query<std::string>("notificationsV2CatalogJson", &corvane_ffi_fn_func_notifications_v2_catalog_json);
}

NotificationsV2Settings notificationsV2DefaultSettings() {
    return query<NotificationsV2Settings>("notificationsV2DefaultSettings",
                                          &corvane_ffi_fn_func_notifications_v2_default_settings);
}

// Returns a result record and not bare text, so a caller has to look at the outcome before using
// the ledger.
NotificationsV2LedgerResult notificationsV2EmptyLedgerJson(const std::string& deviceDigest) {
    return call1<NotificationsV2LedgerResult>("notificationsV2EmptyLedgerJson",
                                              &corvane_ffi_fn_func_notifications_v2_empty_ledger_json, deviceDigest);
}

NotificationsV2EventKeyResult notificationsV2EventKeyDigest(const NotificationsV2EventKeyInput& input) {
    return call1<NotificationsV2EventKeyResult>("notificationsV2EventKeyDigest",
                                                &corvane_ffi_fn_func_notifications_v2_event_key_digest, input);
}

// The number crosses as a plain 16-bit value, so nothing is lowered or lifted and the lambdas need
// no captures.
std::uint16_t notificationsV2RuleVersion() {
    return wrapped("notificationsV2RuleVersion", [] {
        return coreCall([](CallStatus* s) { return corvane_ffi_fn_func_notifications_v2_rule_version(s); });
    });
}

// A mixed case: the base crosses as a bare integer, which call1 cannot pass, but the ladder
// returns as an encoded list and needs lifting. The base is not range-checked here.
std::vector<std::uint16_t> notificationsV2UsageThresholdLadder(std::uint16_t baseBasisPoints) {
    return wrapped("notificationsV2UsageThresholdLadder", [&] {
        return FfiConverter<std::vector<std::uint16_t>>::lift(coreCall([&](CallStatus* s) {
            return corvane_ffi_fn_func_notifications_v2_usage_threshold_ladder(baseBasisPoints, s);
        }));
    });
}

}  // namespace corvane
