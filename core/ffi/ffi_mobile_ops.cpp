/*
 * Builds mobile snapshot documents from usage-truth text, projects them into flat records for the
 * Apple side, and adds a snapshot to carrier documents. The exported functions at the end take
 * over their buffers, lift the arguments and lower whatever the operations above them return. The
 * three build variants meet in the one that takes a privacy policy, which stops at the first
 * failing step. Bad documents and values come back as ordinary Rejected, Invalid or Unavailable
 * results, while arguments that cannot be lifted end in the call status. The operations share no
 * mutable state.
 */
#include "core/ffi/ffi_mobile_ops.h"

#include "core/ffi/ffi_abi.h"
#include "core/ffi/ffi_frame.h"
#include "core/ffi/ffi_truth_ops.h"
#include "core/ffi/ffi_truth_projection.h"
#include "core/hostsync/carrier.h"
#include "core/models/json/json_dates.h"
#include "core/models/json/json_parse.h"
#include "core/models/json/json_read.h"
#include "core/models/json/json_writers.h"
#include "core/models/mobile/mobile_json.h"

namespace corvane_ffi {

namespace tv = corvane_models::truth_v2;
namespace mv = corvane_models::mobile_snapshot_v3;
namespace carrier = corvane_hostsync::carrier;
using Code = MobileSnapshotV3OperationErrorCode;

namespace {

// The switch has no default, so a compiler can warn when an enumerator is added without a mapping
// here.
Code code_of(UsageTruthV2ValidationErrorCode c) {
    switch (c) {
        case UsageTruthV2ValidationErrorCode::MalformedJson: return Code::MalformedJson;
        case UsageTruthV2ValidationErrorCode::UnsupportedSchema: return Code::UnsupportedSchema;
        case UsageTruthV2ValidationErrorCode::ContentIdentity: return Code::ContentIdentity;
        case UsageTruthV2ValidationErrorCode::InvalidContract: return Code::InvalidContract;
    }
    // Reached only by a value outside the listed enumerators; it falls back to the general
    // refusal.
    return Code::InvalidContract;
}

// Only the unsupported catalog key keeps a code of its own; all other model errors merge into
// InvalidContract, so their detail is lost to the caller.
Code code_of(const tv::TruthModelError& e) {
    return e.kind == tv::TruthModelErrorKind::UnsupportedMobileCatalogKey ? Code::UnsupportedCatalogKey
                                                                          : Code::InvalidContract;
}

// The semantic comes from the place where the amount is used, not from the input, so the caller
// must choose the right one. The result can be an error and has to be tested before its value is
// taken.
tv::Expected<tv::MoneyValue> money(std::int64_t amount, const std::string& currency, UsageTruthV2AppleMoneyPeriod period,
                                   tv::MoneySemantic semantic) {
    return tv::MoneyValue::create(amount, currency, model_enum<tv::MoneyPeriod>(period), semantic);
}

// ----- projection of a checked v3 document -----

MobileSnapshotV3AppleResetValue reset_value(const mv::MobileResetValueV3& v) {
    return {optional_bridge_instant(v.resetsAt)};
}

// Passed by name to bridge_reset_details in wallet, as reset_value is to bridge_metric_state in
// provider. The order of the resets is kept.
std::vector<MobileSnapshotV3AppleBankedReset> resets(const std::vector<mv::MobileBankedResetV3>& in) {
    std::vector<MobileSnapshotV3AppleBankedReset> out;
    for (const auto& r : in) out.push_back({optional_bridge_instant(r.expiresAt)});
    return out;
}

MobileSnapshotV3AppleWallet wallet(const mv::MobileWalletV3& w) {
    MobileSnapshotV3AppleWallet out;
    out.bankedResetCount = bridge_banked_reset_count(w.bankedResetCount);
    out.resetDetails = bridge_reset_details<MobileSnapshotV3AppleResetDetails>(w.resetDetails, resets);
    // The pool, like the window and ledger records further down, is filled by position. Reordering
    // the fields of the record means reordering the values here.
    for (const auto& p : w.creditPools)
        out.creditPools.push_back({bridge_enum<UsageTruthV2AppleCreditOrigin>(p.origin),
                                   optional_bridge_instant(p.expiresAt), bridge_money(p.balance)});
    out.refreshedAtIso = format_bridge_instant(w.refreshedAt);
    return out;
}

MobileSnapshotV3AppleProvider provider(const mv::MobileProviderV3& p) {
    MobileSnapshotV3AppleProvider out;
    out.providerKey = p.providerKey.text();
    out.availability = bridge_enum<MobileSnapshotV3AppleAvailability>(p.availability);
    out.readAtIso = format_bridge_instant(p.readAt);
    for (const auto& w : p.windows)
        out.windows.push_back({w.scopeModelDisplayName, w.stableWindowID, w.windowKey.text(), w.durationSeconds,
                               bridge_used_percent(w.usedPercent),
                               bridge_metric_state<MobileSnapshotV3AppleResetState>(w.reset, reset_value)});
    // Without a wallet the field stays unset, which the receiver can tell from a wallet whose pool
    // list is empty. Costs work the same way.
    if (p.wallet) out.wallet = wallet(*p.wallet);
    if (p.costs)
        out.costs = MobileSnapshotV3AppleCosts{
            bridge_money(p.costs->spendMtd), bridge_money(p.costs->extraUsageSpendMtd),
            bridge_money(p.costs->extraUsageCap), bridge_money(p.costs->subscriptionPrice),
            format_bridge_instant(p.costs->observedAt)};
    return out;
}

std::vector<MobileCarrierNarrowingCode> narrowing_of(const std::vector<carrier::CarrierNarrowing>& in) {
    std::vector<MobileCarrierNarrowingCode> out;
    for (auto c : in) out.push_back(bridge_enum<MobileCarrierNarrowingCode>(c));
    return out;
}

}  // namespace

// Has no way to report a refusal, so it expects a snapshot that already passed the model's checks,
// as try_from ensures for the caller below. Providers and ledger entries keep their order.
MobileSnapshotV3AppleSnapshot project_mobile_snapshot_v3(const mv::MobileSnapshotV3& s) {
    MobileSnapshotV3AppleSnapshot out;
    out.contentId = s.contentID();
    // Both this identifier and the next are read from the change ledger, while contentId above is
    // the snapshot's own.
    out.usageTruthContentId = s.changeLedger().usageTruthContentID;
    out.ledgerContentId = s.changeLedger().ledgerContentID;
    out.snapshotContentAtIso = format_bridge_instant(s.snapshotContentAt());
    out.snapshotTransportAtIso = format_bridge_instant(s.snapshotTransportAt());
    for (const auto& p : s.providers()) out.providers.push_back(provider(p));
    for (const auto& e : s.changeLedger().entries)
        out.ledgerEntries.push_back({e.providerKey.text(), e.stableWindowID,
                                     bridge_enum<MobileSnapshotV3AppleLedgerEventKind>(e.eventKind),
                                     e.previousBasisPoints, e.currentBasisPoints, format_bridge_instant(e.observedAt),
                                     optional_bridge_instant(e.resetAt)});
    out.budget = bridge_money(s.budget());
    return out;
}

MobileSnapshotV3BuildResult build_mobile_snapshot_v3_from_usage_truth_v2(
    std::string_view raw, const std::vector<MobileProviderBindingV3Input>& bindings, bool shareCosts, bool hideCosts,
    bool hideBudget) {
    // The empty braces are an empty ledger, which still goes through the ledger construction. No
    // budget is supplied, so the policy's budget is left untouched whatever hideBudget says.
    return build_mobile_snapshot_v3_from_usage_truth_v2_with_policy(raw, bindings, {},
                                                                   {shareCosts, hideCosts, hideBudget, std::nullopt});
}

MobileSnapshotV3BuildResult build_mobile_snapshot_v3_from_usage_truth_v2_with_change_ledger(
    std::string_view raw, const std::vector<MobileProviderBindingV3Input>& bindings,
    const std::vector<MobileChangeLedgerEntryV1Input>& ledgerEntries, bool shareCosts, bool hideCosts,
    bool hideBudget) {
    return build_mobile_snapshot_v3_from_usage_truth_v2_with_policy(raw, bindings, ledgerEntries,
                                                                   {shareCosts, hideCosts, hideBudget, std::nullopt});
}

// Checks run in a fixed order: budget, envelope, ledger entries, ledger, bindings, projection,
// writing. The first failure decides the code, so moving a step changes what callers see for input
// with several faults. With a bad budget and malformed JSON, for example, the answer is
// InvalidContract and not MalformedJson.
MobileSnapshotV3BuildResult build_mobile_snapshot_v3_from_usage_truth_v2_with_policy(
    std::string_view raw, const std::vector<MobileProviderBindingV3Input>& bindings,
    const std::vector<MobileChangeLedgerEntryV1Input>& ledgerEntries, const MobileSnapshotV3PrivacyInput& privacy) {
    using R = MobileSnapshotV3BuildResult;
    // The three switches are copied as given, even when shareCosts and hideCosts are both set;
    // nothing here resolves such a pair.
    mv::MobileSnapshotV3PrivacyPolicy policy;
    policy.shareCosts = privacy.shareCosts;
    policy.hideCosts = privacy.hideCosts;
    policy.hideBudget = privacy.hideBudget;
    // The budget is judged before anything else, the envelope text included.
    if (privacy.budget) {
        auto budget = money(privacy.budget->amountMinor, privacy.budget->currency, privacy.budget->period,
                            tv::MoneySemantic::Budget);
        if (!budget) return R::Rejected{Code::InvalidContract};
        policy.budget = std::move(budget).value();
    }

    auto envelope = trusted_usage_truth_v2(raw);
    if (!envelope) return R::Rejected{code_of(envelope.error())};

    std::vector<mv::ChangeLedgerEntryV1> entries;
    // Room is reserved for at most one entry over the limit, so a huge list does not cause an
    // equally huge allocation up front. It does not bound the loop: each entry is still converted,
    // and a bad one is reported before the excess length is.
    entries.reserve(std::min<std::size_t>(ledgerEntries.size(), mv::kMaxLedgerEntries + 1));
    for (const auto& in : ledgerEntries) {
        auto observed = parse_bridge_instant(in.observedAtIso);
        if (!observed) return R::Rejected{Code::InvalidContract};
        std::optional<tv::Instant> resetAt;
        // An absent reset time is fine and stays empty, but one that is present and does not parse
        // refuses the whole build.
        if (in.resetAtIso) {
            resetAt = parse_bridge_instant(*in.resetAtIso);
            if (!resetAt) return R::Rejected{Code::InvalidContract};
        }
        auto key = mv::MobileProviderKey::parse(in.providerKey);
        // Any failure to parse the key is reported as an unsupported key. Keys in the bindings are
        // not parsed here; they go to the projection as given.
        if (!key) return R::Rejected{Code::UnsupportedCatalogKey};
        mv::ChangeLedgerEntryV1 e{std::move(key).value(),
                                  in.stableWindowId,
                                  model_enum<mv::ChangeLedgerEventKindV1>(in.eventKind),
                                  in.previousBasisPoints,
                                  in.currentBasisPoints,
                                  *observed,
                                  resetAt};
        entries.push_back(std::move(e));
    }
    // The builder takes at most the limit; a longer list must not be cut short.
    if (entries.size() > mv::kMaxLedgerEntries) return R::Rejected{Code::InvalidContract};
    // The ledger is tied to the content identifier of the envelope just read, so the envelope has
    // to be accepted first.
    auto ledger = mv::ChangeLedgerV1::from_entries(envelope->contentID(), std::move(entries));
    if (!ledger) return R::Rejected{code_of(ledger.error())};

    std::vector<mv::MobileProviderBindingV3> modelBindings;
    for (const auto& b : bindings) {
        mv::MobileProviderBindingV3 out{b.usageTruthStableProviderId, b.providerKey, std::nullopt};
        if (b.costs) {
            mv::MobileProviderCostsInputV3 costs;
            // Returns true for an absent amount and leaves the target empty; false means only that
            // an amount was given and refused.
            auto slot = [](const std::optional<MobileSnapshotV3MoneyInput>& in, tv::MoneySemantic semantic,
                           std::optional<tv::MoneyValue>& target) {
                if (!in) return true;
                auto v = money(in->amountMinor, in->currency, in->period, semantic);
                if (!v) return false;
                target = std::move(v).value();
                return true;
            };
            // Each amount gets its own semantic: spend, budget for the cap, and price. The first
            // refused amount ends the build, and no partly filled binding is kept.
            if (!slot(b.costs->extraUsageSpendMtd, tv::MoneySemantic::Spend, costs.extraUsageSpendMtd) ||
                !slot(b.costs->extraUsageCap, tv::MoneySemantic::Budget, costs.extraUsageCap) ||
                !slot(b.costs->subscriptionPrice, tv::MoneySemantic::Price, costs.subscriptionPrice))
                return R::Rejected{Code::InvalidContract};
            out.costs = std::move(costs);
        }
        modelBindings.push_back(std::move(out));
    }

    // The ledger and the policy are moved away here, so the lines below read the ledger identifier
    // from the snapshot instead.
    auto snapshot = mv::MobileSnapshotV3::project(*envelope, modelBindings, std::move(ledger).value(), std::move(policy));
    if (!snapshot) return R::Rejected{code_of(snapshot.error())};
    std::string text;
    // A writer that throws becomes a Rejected result. Left uncaught, the exception would reach
    // guarded and turn into a call failure.
    try {
        text = mv::write_mobile_snapshot_v3(*snapshot);
    } catch (const std::exception&) {
        return R::Rejected{Code::InvalidContract};
    }
    // The count is that of the providers in the finished snapshot, not the number of bindings
    // passed in.
    return R::Built{std::move(text), snapshot->contentID(), snapshot->changeLedger().ledgerContentID,
                    static_cast<std::uint32_t>(snapshot->providers().size())};
}

// Only a missing argument is Absent. An empty string is present and goes to the parser like any
// other text.
MobileSnapshotV3AppleProjection project_mobile_snapshot_v3_for_apple(const std::optional<std::string>& rawJson) {
    using R = MobileSnapshotV3AppleProjection;
    if (!rawJson) return R::Absent{};
    auto tree = corvane_json::parse_json_tree(*rawJson);
    if (!tree) return R::Invalid{Code::MalformedJson};
    const nlohmann::json& doc = *tree;
    // Stays null both when the document is not an object and when the key is missing, so one test
    // below covers the two.
    const nlohmann::json* version = nullptr;
    if (doc.is_object()) {
        auto it = doc.find("schemaVersion");
        if (it != doc.end()) version = &*it;
    }
    // A version that is missing or not a number is a broken contract, while a number of the wrong
    // kind or value is an unsupported schema. The text "3" thus gives InvalidContract, and 3.5 or
    // -1 gives UnsupportedSchema. The unsigned test must come before the read, since a negative
    // number would otherwise be converted to a large unsigned one.
    if (version == nullptr || !version->is_number()) return R::Invalid{Code::InvalidContract};
    if (!version->is_number_unsigned() || version->get<std::uint64_t>() != mv::kSchemaVersion)
        return R::Invalid{Code::UnsupportedSchema};
    auto wire = corvane_json::read_document([&] { return mv::read_mobile_snapshot_v3_wire(doc); });
    if (!wire) return R::Invalid{Code::InvalidContract};
    // A content identifier mismatch is an invalid contract here too.
    auto snapshot = mv::MobileSnapshotV3::try_from(std::move(wire).value());
    if (!snapshot) return R::Invalid{Code::InvalidContract};
    return R::Valid{project_mobile_snapshot_v3(*snapshot)};
}

MobileCarrierBackfillResult backfill_carrier_mobile_snapshot_v3(std::string_view rawJson) {
    using R = MobileCarrierBackfillResult;
    auto tree = corvane_json::parse_json_tree(rawJson);
    if (!tree) return R::Unavailable{MobileCarrierBackfillRefusal::MalformedCarrier, {}};
    // Tested before the tree is moved into the backfill. The result carries no text, so the caller
    // goes on with the document it already has.
    if (carrier::carries_mobile_snapshot_v3(*tree)) return R::AlreadyPresent{};
    auto outcome = carrier::backfill_committed_mobile_snapshot_v3(std::move(tree).value(), kBackfillProducerVersion);
    // Converted before the refusal is looked at, because refused and successful outcomes both
    // return the list.
    auto narrowing = narrowing_of(outcome.narrowing);
    // The carrier's values lie one below the bridge's, hence the added 1: a carrier refusal of 0
    // becomes bridge value 1. The two lists must keep the same order, or refusals are reported
    // under the wrong name.
    if (outcome.refusal)
        // The bridge's list starts with MalformedCarrier, which the carrier never reports.
        return R::Unavailable{bridge_enum<MobileCarrierBackfillRefusal>(static_cast<std::int32_t>(*outcome.refusal) + 1),
                              std::move(narrowing)};
    std::string text;
    try {
        // The tree keeps object keys in ascending byte order.
        text = corvane_json::write_json_tree(outcome.carrier);
    } catch (const std::exception&) {
        return R::Unavailable{MobileCarrierBackfillRefusal::MalformedCarrier, std::move(narrowing)};
    }
    return R::Backfilled{std::move(text), std::move(narrowing)};
}

}  // namespace corvane_ffi

using namespace corvane_ffi;

extern "C" {

CORVANE_FFI_EXPORT ByteBuffer corvane_ffi_fn_func_build_mobile_snapshot_v3_from_usage_truth_v2(
    ByteBuffer raw_usage_truth_v2, ByteBuffer provider_bindings, int8_t share_costs, int8_t hide_costs,
    int8_t hide_budget, CallStatus* status) {
    // Both buffers are taken over before guarded starts, so a failure while lifting the first
    // still frees the second. They also outlive the body, which keeps the view of the raw text
    // valid until the result is lowered.
    ArgBuffer raw(raw_usage_truth_v2);
    ArgBuffer bindingsArg(provider_bindings);
    return guarded(status, [&] {
        ArgText rawText(raw);
        auto bindings = lift<std::vector<MobileProviderBindingV3Input>>("provider_bindings", bindingsArg);
        // Only 0 and 1 are accepted. A value of 2 refuses the call through the status, with this
        // name in the message, before any document is read.
        const bool share = lift_bool("share_costs", share_costs);
        const bool hideC = lift_bool("hide_costs", hide_costs);
        const bool hideB = lift_bool("hide_budget", hide_budget);
        return lower(corvane_ffi::build_mobile_snapshot_v3_from_usage_truth_v2(rawText.view(), bindings, share, hideC,
                                                                              hideB));
    });
}

CORVANE_FFI_EXPORT ByteBuffer corvane_ffi_fn_func_build_mobile_snapshot_v3_from_usage_truth_v2_with_change_ledger(
    ByteBuffer raw_usage_truth_v2, ByteBuffer provider_bindings, ByteBuffer ledger_entries, int8_t share_costs,
    int8_t hide_costs, int8_t hide_budget, CallStatus* status) {
    ArgBuffer raw(raw_usage_truth_v2);
    ArgBuffer bindingsArg(provider_bindings);
    ArgBuffer ledgerArg(ledger_entries);
    return guarded(status, [&] {
        // Arguments are lifted in declaration order, so with several bad ones the first in the
        // parameter list is the one reported.
        ArgText rawText(raw);
        auto bindings = lift<std::vector<MobileProviderBindingV3Input>>("provider_bindings", bindingsArg);
        auto ledger = lift<std::vector<MobileChangeLedgerEntryV1Input>>("ledger_entries", ledgerArg);
        const bool share = lift_bool("share_costs", share_costs);
        const bool hideC = lift_bool("hide_costs", hide_costs);
        const bool hideB = lift_bool("hide_budget", hide_budget);
        return lower(corvane_ffi::build_mobile_snapshot_v3_from_usage_truth_v2_with_change_ledger(
            rawText.view(), bindings, ledger, share, hideC, hideB));
    });
}

// Privacy arrives as one encoded record instead of separate flags, and this is the only one of the
// three build entry points through which a budget can be passed.
CORVANE_FFI_EXPORT ByteBuffer corvane_ffi_fn_func_build_mobile_snapshot_v3_from_usage_truth_v2_with_policy(
    ByteBuffer raw_usage_truth_v2, ByteBuffer provider_bindings, ByteBuffer ledger_entries, ByteBuffer privacy,
    CallStatus* status) {
    ArgBuffer raw(raw_usage_truth_v2);
    ArgBuffer bindingsArg(provider_bindings);
    ArgBuffer ledgerArg(ledger_entries);
    ArgBuffer privacyArg(privacy);
    return guarded(status, [&] {
        ArgText rawText(raw);
        auto bindings = lift<std::vector<MobileProviderBindingV3Input>>("provider_bindings", bindingsArg);
        auto ledger = lift<std::vector<MobileChangeLedgerEntryV1Input>>("ledger_entries", ledgerArg);
        auto policy = lift<MobileSnapshotV3PrivacyInput>("privacy", privacyArg);
        return lower(corvane_ffi::build_mobile_snapshot_v3_from_usage_truth_v2_with_policy(rawText.view(), bindings,
                                                                                          ledger, policy));
    });
}

CORVANE_FFI_EXPORT ByteBuffer corvane_ffi_fn_func_project_mobile_snapshot_v3_for_apple(ByteBuffer raw_json,
                                                                                      CallStatus* status) {
    // The text is decoded into a string of its own and the buffer is released before the
    // projection starts.
    return lifted_call<std::optional<std::string>>(status, "raw_json", raw_json, [](const auto& text) {
        return corvane_ffi::project_mobile_snapshot_v3_for_apple(text);
    });
}

CORVANE_FFI_EXPORT ByteBuffer corvane_ffi_fn_func_backfill_carrier_mobile_snapshot_v3(ByteBuffer raw_json,
                                                                                      CallStatus* status) {
    // The body reads the caller's bytes in place, so the view must not be kept beyond this call;
    // the result is lowered while the buffer is still held.
    return text_call(status, raw_json, [](std::string_view text) {
        return lower(corvane_ffi::backfill_carrier_mobile_snapshot_v3(text));
    });
}

}  // extern "C"
