/*
 * Carries calls from C++ into the core library. Public functions pick a core entry point and hand
 * it to a helper, which lowers the arguments into ByteBuffers, makes the call through coreCall
 * with a CallStatus, and lifts the returned value into a C++ type. Calls whose arguments are all
 * buffers share bufferCall; those with integers or flags among their arguments spell out the same
 * steps by hand. Connector calls check the calling thread before anything is lowered. No state is
 * kept here between calls.
 */
#include "shared/bindings/CoreFunctions.h"

#include <array>
#include <tuple>

#include "shared/bindings/BridgeConverters.h"

namespace corvane {

namespace {

// Every wrapper: run the call, lift the result; a bridge failure is fatal.
template <class Call>
auto wrapped(const char* name, Call&& call) {
    try {
        // The callables passed in do their lifting as well as the core call, so a result that
        // cannot be decoded reaches the same catch as a failed call.
        return call();
    } catch (const BridgeInternalError& error) {
        // The name prefix tells which wrapper broke: a failure in estimateCost reads
        // "estimateCost: " followed by the error's text. There is no value to return on this path,
        // so it relies on bridgeFatal not coming back. Exceptions of other types pass through
        // untouched.
        bridgeFatal(std::string(name) + ": " + error.what());
    }
}

// For entry points that take nothing but the status and return text. The plain function pointer
// type makes the compiler reject an entry with any further parameter.
std::string textQuery(const char* name, ByteBuffer (*entry)(CallStatus*)) {
    return wrapped(name, [&] { return FfiConverterString::lift(coreCall([&](CallStatus* s) { return entry(s); })); });
}

// Lowers one argument; the core owns the buffer from the call on.
ByteBuffer arg(const std::string& text) { return FfiConverterString::lower(text); }
// Chosen by the static type of the argument, even when the optional holds a value. Text and
// optional text go through different converters but both become a ByteBuffer, so the compiler
// cannot notice if a wrapper's parameter type stops matching what its entry point expects.
ByteBuffer arg(const std::optional<std::string>& text) { return FfiConverter<std::optional<std::string>>::lower(text); }
template <class T>
ByteBuffer arg(const std::vector<T>& items) { return FfiConverter<std::vector<T>>::lower(items); }
// Overloads of arg must stay above bufferCall. Its arguments are template-dependent, and for
// standard library types the second lookup at instantiation searches namespace std, not this one,
// so a later overload would not be found.
ByteBuffer arg(const MobileSnapshotV3PrivacyInput& privacy) { return FfiConverter<MobileSnapshotV3PrivacyInput>::lower(privacy); }

// A buffer result: arguments are lowered inside the call, left to right.
template <class R, class Entry, class... Args>
R bufferCall(const char* name, Entry entry, const Args&... args) {
    // R is named by the caller because no argument reveals it; Entry and Args are deduced. Only
    // types with an arg overload can be passed, so a bool or an integer does not compile here,
    // which is why the wrappers with scalar parameters do not use this helper.
    return wrapped(name, [&] {
        return FfiConverter<R>::lift(coreCall([&](CallStatus* s) {
            // Braced initialisation lowers left to right.
            const std::array<ByteBuffer, sizeof...(Args)> lowered{arg(args)...};
            // Unpacks the array into separate parameters and puts the status last. With two
            // arguments the array holds two buffers and the entry is called as entry(b0, b1, s). A
            // wrong number of arguments for the chosen entry is therefore a compile error, but a
            // wrong order of them is not.
            return std::apply([&](auto... b) { return entry(b..., s); }, lowered);
        }));
    });
}

// The connector variant for one text argument; the overload below takes two. Both add only the
// thread check to bufferCall.
template <class R, class Entry>
R blockingBufferCall(const char* name, Entry entry, const std::string& a) {
    // Comes first, before any argument has been lowered, so no buffer has been handed over yet if
    // the check stops the call.
    assertNotOnGuiThread(name);
    return bufferCall<R>(name, entry, a);
}

template <class R, class Entry>
R blockingBufferCall(const char* name, Entry entry, const std::string& a, const std::string& b) {
    // The same name serves the thread check and the fatal message, so both point at the public
    // function and not at this helper.
    assertNotOnGuiThread(name);
    return bufferCall<R>(name, entry, a, b);
}

}  // namespace

// Both parameters are plain strings, here and in the other two-argument fetches. Swapping them
// compiles, so the order has to follow the entry point: token or cookie first, then the account or
// organisation id.
ChatGptUsageFetchResult fetchChatgptUsageResult(const std::string& accessToken, const std::string& accountId) {
    return blockingBufferCall<ChatGptUsageFetchResult>("fetchChatgptUsageResult",
                                                       &corvane_ffi_fn_func_fetch_chatgpt_usage_result, accessToken,
                                                       accountId);
}

ClaudeAiUsageFetchResult fetchClaudeAiUsageResult(const std::string& sessionCookie, const std::string& orgId) {
    return blockingBufferCall<ClaudeAiUsageFetchResult>("fetchClaudeAiUsageResult",
                                                        &corvane_ffi_fn_func_fetch_claude_ai_usage_result,
                                                        sessionCookie, orgId);
}

// Shares its parameters and result type with fetchClaudeAiUsageResult, so the entry point alone
// makes the difference between the two.
ClaudeAiUsageFetchResult fetchClaudeAiUsageDocumentResult(const std::string& sessionCookie, const std::string& orgId) {
    return blockingBufferCall<ClaudeAiUsageFetchResult>("fetchClaudeAiUsageDocumentResult",
                                                        &corvane_ffi_fn_func_fetch_claude_ai_usage_document_result,
                                                        sessionCookie, orgId);
}

ClaudeAiOrganizationLookup findClaudeAiOrganization(const std::string& sessionCookie) {
    return blockingBufferCall<ClaudeAiOrganizationLookup>("findClaudeAiOrganization",
                                                          &corvane_ffi_fn_func_find_claude_ai_organization,
                                                          sessionCookie);
}

// Has no thread check, unlike the fetches it ends, because it must be callable from any thread,
// the GUI thread included, while they are still blocked. Nothing is lowered or lifted: the inner
// lambda returns void, and so does wrapped.
void cancelProviderRequests() {
    wrapped("cancelProviderRequests",
            [] { coreCall([](CallStatus* s) { corvane_ffi_fn_func_cancel_provider_requests(s); }); });
}

CostFetchAttempt fetchOpenaiMonthlyCostResult(const std::string& apiKey) {
    return blockingBufferCall<CostFetchAttempt>("fetchOpenaiMonthlyCostResult",
                                                &corvane_ffi_fn_func_fetch_openai_monthly_cost_result, apiKey);
}

CostFetchAttempt fetchAnthropicMonthlyCostResult(const std::string& adminKey) {
    return blockingBufferCall<CostFetchAttempt>("fetchAnthropicMonthlyCostResult",
                                                &corvane_ffi_fn_func_fetch_anthropic_monthly_cost_result, adminKey);
}

CostFetchAttempt fetchOpenrouterMonthlyCostResult(const std::string& apiKey) {
    return blockingBufferCall<CostFetchAttempt>("fetchOpenrouterMonthlyCostResult",
                                                &corvane_ffi_fn_func_fetch_openrouter_monthly_cost_result, apiKey);
}

// From here to fetchOpenrouterMonthlyCost the fetches return an optional. An empty one carries no
// reason with it; callers that need an outcome they can inspect use the variant whose name ends in
// Result.
std::optional<ChatGptUsageReport> fetchChatgptUsage(const std::string& accessToken, const std::string& accountId) {
    return blockingBufferCall<std::optional<ChatGptUsageReport>>(
        "fetchChatgptUsage", &corvane_ffi_fn_func_fetch_chatgpt_usage, accessToken, accountId);
}

std::optional<ClaudeAiUsageReport> fetchClaudeAiUsage(const std::string& sessionCookie, const std::string& orgId) {
    return blockingBufferCall<std::optional<ClaudeAiUsageReport>>(
        "fetchClaudeAiUsage", &corvane_ffi_fn_func_fetch_claude_ai_usage, sessionCookie, orgId);
}

std::optional<CostFetchResult> fetchOpenaiMonthlyCost(const std::string& apiKey) {
    return blockingBufferCall<std::optional<CostFetchResult>>("fetchOpenaiMonthlyCost",
                                                              &corvane_ffi_fn_func_fetch_openai_monthly_cost, apiKey);
}

std::optional<CostFetchResult> fetchAnthropicMonthlyCost(const std::string& adminKey) {
    return blockingBufferCall<std::optional<CostFetchResult>>(
        "fetchAnthropicMonthlyCost", &corvane_ffi_fn_func_fetch_anthropic_monthly_cost, adminKey);
}

std::optional<CostFetchResult> fetchOpenrouterMonthlyCost(const std::string& apiKey) {
    return blockingBufferCall<std::optional<CostFetchResult>>(
        "fetchOpenrouterMonthlyCost", &corvane_ffi_fn_func_fetch_openrouter_monthly_cost, apiKey);
}

// The provider slug goes first and the key second. The slug is passed on as given, with no check
// against a list here.
ConnectionTestResult testApiKeyConnection(const std::string& providerSlug, const std::string& apiKey) {
    return blockingBufferCall<ConnectionTestResult>("testApiKeyConnection", &corvane_ffi_fn_func_test_api_key_connection,
                                                    providerSlug, apiKey);
}

// The day count crosses as a bare integer, which blockingBufferCall cannot take, so the thread
// check is made by hand. Zero and very large counts are handed to the core unchanged.
ClaudeCodeLocalUsage fetchClaudeCodeLocalUsage(std::uint32_t days) {
    assertNotOnGuiThread("fetchClaudeCodeLocalUsage");
    return wrapped("fetchClaudeCodeLocalUsage", [&] {
        return FfiConverter<ClaudeCodeLocalUsage>::lift(
            coreCall([&](CallStatus* s) { return corvane_ffi_fn_func_fetch_claude_code_local_usage(days, s); }));
    });
}

// Uses bufferCall directly, as do the other compute-only wrappers with buffer arguments alone, so
// no thread check applies.
std::optional<std::string> inferClaudeAiPlanHint(const std::string& body) {
    return bufferCall<std::optional<std::string>>("inferClaudeAiPlanHint", &corvane_ffi_fn_func_infer_claude_ai_plan_hint,
                                                  body);
}

// Three strings in a row: usage body, organisations body, organisation id. The compiler cannot
// tell them apart, so keep this order in step with the entry point.
ClaudeAiUsageFetchResult readClaudeAiUsageDocuments(const std::string& usageBody, const std::string& organizationsBody,
                                                    const std::string& orgId) {
    return bufferCall<ClaudeAiUsageFetchResult>("readClaudeAiUsageDocuments",
                                                &corvane_ffi_fn_func_read_claude_ai_usage_documents, usageBody,
                                                organizationsBody, orgId);
}

// Only the model name needs a buffer; both token counts pass as they are. The price comes back as
// an encoded optional, so a missing estimate stays distinct from a cost of 0.0.
std::optional<double> estimateCost(const std::string& model, std::uint32_t inputTokens, std::uint32_t outputTokens) {
    return wrapped("estimateCost", [&] {
        return FfiConverter<std::optional<double>>::lift(coreCall([&](CallStatus* s) {
            // Lowering inside the argument list is fine with a single buffer: the unspecified
            // evaluation order of function arguments matters only once there are several to lower.
            return corvane_ffi_fn_func_estimate_cost(arg(model), inputTokens, outputTokens, s);
        }));
    });
}

// The answer returns as a scalar and not as a buffer, so FfiConverterBool lifts it and bufferCall
// does not fit.
bool isKnownModel(const std::string& model) {
    return wrapped("isKnownModel", [&] {
        return FfiConverterBool::lift(
            coreCall([&](CallStatus* s) { return corvane_ffi_fn_func_is_known_model(arg(model), s); }));
    });
}

// The two timestamps are passed as text without being parsed here: content time first, transport
// time second.
UsageTruthV2BuildResult buildUsageTruthV2FromLegacyStateJson(const std::string& legacyStateJson,
                                                              const std::string& snapshotContentAtIso,
                                                              const std::string& snapshotTransportAtIso) {
    return bufferCall<UsageTruthV2BuildResult>("buildUsageTruthV2FromLegacyStateJson",
                                               &corvane_ffi_fn_func_build_usage_truth_v2_from_legacy_state_json,
                                               legacyStateJson, snapshotContentAtIso, snapshotTransportAtIso);
}

// An absent document is a legal input. It is lowered as an empty optional and judged by the core,
// so callers need not replace it with empty text.
UsageTruthV2Validation validateUsageTruthV2Json(const std::optional<std::string>& rawJson) {
    return bufferCall<UsageTruthV2Validation>("validateUsageTruthV2Json",
                                              &corvane_ffi_fn_func_validate_usage_truth_v2_json, rawJson);
}

UsageTruthV2TransportResult advanceUsageTruthV2Transport(const std::string& rawJson,
                                                         const std::string& snapshotTransportAtIso) {
    return bufferCall<UsageTruthV2TransportResult>("advanceUsageTruthV2Transport",
                                                   &corvane_ffi_fn_func_advance_usage_truth_v2_transport, rawJson,
                                                   snapshotTransportAtIso);
}

UsageTruthV2AppleProjection projectUsageTruthV2ForApple(const std::optional<std::string>& rawJson) {
    return bufferCall<UsageTruthV2AppleProjection>("projectUsageTruthV2ForApple",
                                                   &corvane_ffi_fn_func_project_usage_truth_v2_for_apple, rawJson);
}

// Written out because of the three flags, for which arg has no overload. They are adjacent bools,
// so a swapped pair compiles silently. Nothing here reconciles shareCosts with hideCosts; both
// reach the core as given.
MobileSnapshotV3BuildResult buildMobileSnapshotV3FromUsageTruthV2(
    const std::string& rawUsageTruthV2, const std::vector<MobileProviderBindingV3Input>& providerBindings,
    bool shareCosts, bool hideCosts, bool hideBudget) {
    return wrapped("buildMobileSnapshotV3FromUsageTruthV2", [&] {
        return FfiConverter<MobileSnapshotV3BuildResult>::lift(coreCall([&](CallStatus* s) {
            // Named locals fix the lowering order, as the braced array does in bufferCall. Moving
            // these calls into the argument list would leave the order to the compiler.
            const ByteBuffer raw = arg(rawUsageTruthV2);
            const ByteBuffer bindings = arg(providerBindings);
            return corvane_ffi_fn_func_build_mobile_snapshot_v3_from_usage_truth_v2(
                raw, bindings, FfiConverterBool::lower(shareCosts), FfiConverterBool::lower(hideCosts),
                FfiConverterBool::lower(hideBudget), s);
        }));
    });
}

// The same sequence as above with the ledger as a third buffer, placed between the bindings and
// the flags. An empty ledger is still lowered and passed.
MobileSnapshotV3BuildResult buildMobileSnapshotV3FromUsageTruthV2WithChangeLedger(
    const std::string& rawUsageTruthV2, const std::vector<MobileProviderBindingV3Input>& providerBindings,
    const std::vector<MobileChangeLedgerEntryV1Input>& ledgerEntries, bool shareCosts, bool hideCosts,
    bool hideBudget) {
    return wrapped("buildMobileSnapshotV3FromUsageTruthV2WithChangeLedger", [&] {
        return FfiConverter<MobileSnapshotV3BuildResult>::lift(coreCall([&](CallStatus* s) {
            const ByteBuffer raw = arg(rawUsageTruthV2);
            const ByteBuffer bindings = arg(providerBindings);
            const ByteBuffer ledger = arg(ledgerEntries);
            return corvane_ffi_fn_func_build_mobile_snapshot_v3_from_usage_truth_v2_with_change_ledger(
                raw, bindings, ledger, FfiConverterBool::lower(shareCosts), FfiConverterBool::lower(hideCosts),
                FfiConverterBool::lower(hideBudget), s);
        }));
    });
}

// With the privacy settings in one record instead of loose flags, all arguments are buffers and
// bufferCall fits again: four are lowered and the entry receives five parameters, the status being
// the last.
MobileSnapshotV3BuildResult buildMobileSnapshotV3FromUsageTruthV2WithPolicy(
    const std::string& rawUsageTruthV2, const std::vector<MobileProviderBindingV3Input>& providerBindings,
    const std::vector<MobileChangeLedgerEntryV1Input>& ledgerEntries, const MobileSnapshotV3PrivacyInput& privacy) {
    return bufferCall<MobileSnapshotV3BuildResult>("buildMobileSnapshotV3FromUsageTruthV2WithPolicy",
                                                   &corvane_ffi_fn_func_build_mobile_snapshot_v3_from_usage_truth_v2_with_policy,
                                                   rawUsageTruthV2, providerBindings, ledgerEntries, privacy);
}

// Takes the optional overload of arg, so a missing snapshot is passed on as absent.
MobileSnapshotV3AppleProjection projectMobileSnapshotV3ForApple(const std::optional<std::string>& rawJson) {
    return bufferCall<MobileSnapshotV3AppleProjection>("projectMobileSnapshotV3ForApple",
                                                       &corvane_ffi_fn_func_project_mobile_snapshot_v3_for_apple, rawJson);
}

MobileCarrierBackfillResult backfillCarrierMobileSnapshotV3(const std::string& rawJson) {
    return bufferCall<MobileCarrierBackfillResult>("backfillCarrierMobileSnapshotV3",
                                                   &corvane_ffi_fn_func_backfill_carrier_mobile_snapshot_v3, rawJson);
}

std::string libraryVersion() { return textQuery("libraryVersion", &corvane_ffi_fn_func_library_version); }

std::string minimumV3DesktopVersion() {
    return textQuery("minimumV3DesktopVersion", &corvane_ffi_fn_func_minimum_v3_desktop_version);
}

// Accepts a missing version too; what that means for the gate is decided in the core.
DesktopVersionGate evaluateDesktopVersion(const std::optional<std::string>& reported) {
    return wrapped("evaluateDesktopVersion", [&] {
        return FfiConverter<DesktopVersionGate>::lift(coreCall([&](CallStatus* s) {
            // This local hides the arg overloads from its own initialiser onwards, so the
            // converter has to be named in full here; arg(reported) would refer to the variable
            // itself.
            ByteBuffer arg = FfiConverter<std::optional<std::string>>::lower(reported);
            return corvane_ffi_fn_func_evaluate_desktop_version(arg, s);
        }));
    });
}

}  // namespace corvane
