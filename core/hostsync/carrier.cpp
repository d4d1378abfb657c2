/*
 * Builds a carrier from a persisted state and two clocks, and adds a mobile snapshot to a stored
 * carrier that has none. The build works on a copy of the state: it projects the truth envelope,
 * then derives the mobile snapshot from that envelope and the enabled providers. What cannot be
 * represented is left out and noted as a code in one set that the helpers share, which becomes the
 * narrowing list. The back-fill repeats this build with the clocks of the stored envelope and
 * takes the snapshot only if the rebuilt envelope equals the stored one.
 */
#include "core/hostsync/carrier.h"

#include <cmath>
#include <set>
#include <unordered_map>
#include <variant>

#include "core/models/json/json_dates.h"
#include "core/models/mobile/desktop_version.h"
#include "core/models/mobile/mobile_json.h"
#include "core/models/mobile/mobile_snapshot.h"
#include "core/models/truth/truth_json.h"

namespace corvane_hostsync::carrier {

namespace tv = corvane_models::truth_v2;
namespace mv = corvane_models::mobile_snapshot_v3;

namespace {

CarrierError error_of(CarrierError::Kind kind) { return CarrierError{kind, std::nullopt}; }

// Whole minor units (scale 2) in 0..2^63-1, then the money checks; none when not exact.
std::optional<tv::MoneyValue> money_of(double amount, std::string_view currency, tv::MoneySemantic semantic) {
    auto scaled = truth_v2_adapter::exact_scaled_integer(amount, 2);
    // The range is checked in 128 bits before the cast below, so a larger amount is refused, not
    // wrapped. An amount of 12.5 becomes 1250 and passes.
    if (!scaled || *scaled < 0 || *scaled > static_cast<__int128>(INT64_MAX)) return std::nullopt;
    auto money = tv::MoneyValue::create(static_cast<std::int64_t>(*scaled), currency, tv::MoneyPeriod::CalendarMonth,
                                        semantic);
    if (!money) return std::nullopt;
    return std::move(money).value();
}

// Turns one extra-usage amount into money, or gives nothing and records a code. NaN, infinite and
// negative amounts are refused here; zero goes on to money_of.
std::optional<tv::MoneyValue> figure(double amount, std::string_view currency, tv::MoneySemantic semantic,
                                     std::set<CarrierNarrowing>& codes) {
    if (std::isnan(amount) || std::isinf(amount) || amount < 0) {
        codes.insert(CarrierNarrowing::UnrepresentableProviderMoney);
        return std::nullopt;
    }
    auto money = money_of(amount, currency, semantic);
    if (!money) codes.insert(CarrierNarrowing::UnrepresentableProviderMoney);
    return money;
}

// Each figure stands alone: one that cannot be represented is left out with a code and the others
// are kept. With no figure at all the result is absent, not an empty record.
std::optional<mv::MobileProviderCostsInputV3> provider_costs(const model::Provider& p,
                                                              std::set<CarrierNarrowing>& codes) {
    mv::MobileProviderCostsInputV3 costs;
    if (p.extraUsage && p.extraUsage->enabled) {
        const auto& extra = *p.extraUsage;
        costs.extraUsageSpendMtd =
            figure(extra.spentMonthToDateUSD, extra.extraUsageCurrency, tv::MoneySemantic::Spend, codes);
        if (extra.monthCapUSD)
            costs.extraUsageCap = figure(*extra.monthCapUSD, extra.extraUsageCurrency, tv::MoneySemantic::Budget, codes);
    }
    // A NaN, zero or negative price counts as no price and records no code, unlike the extra-usage
    // amounts, where NaN and negative do. An infinite price does record one.
    if (p.monthlyPriceUSD && !std::isnan(*p.monthlyPriceUSD) && *p.monthlyPriceUSD > 0) {
        if (std::isinf(*p.monthlyPriceUSD)) {
            codes.insert(CarrierNarrowing::UnrepresentableProviderMoney);
        } else {
            costs.subscriptionPrice = money_of(*p.monthlyPriceUSD, p.priceCurrency, tv::MoneySemantic::Price);
            if (!costs.subscriptionPrice) codes.insert(CarrierNarrowing::UnrepresentableProviderMoney);
        }
    }
    if (!costs.extraUsageSpendMtd && !costs.extraUsageCap && !costs.subscriptionPrice) return std::nullopt;
    return costs;
}

// The mobile step; records its codes and gives the snapshot or nothing.
std::optional<mv::MobileSnapshotV3> build_mobile(const model::PersistedState& state, const tv::SnapshotEnvelope& envelope,
                                                 std::set<CarrierNarrowing>& codes) {
    // The pointers refer into state.providers, which stays unchanged throughout this function. If
    // two enabled providers share an id, emplace keeps the first.
    std::unordered_map<std::string, const model::Provider*> enabled;
    for (const auto& p : state.providers)
        if (p.enabled) enabled.emplace(p.id, &p);

    std::vector<mv::MobileProviderBindingV3> bindings;
    for (const auto& truth : envelope.providers()) {
        auto found = enabled.find(truth.stableProviderId());
        // The projection needs one binding per envelope provider, so one it
        // cannot name leaves the whole snapshot out.
        if (found == enabled.end() || !mv::MobileProviderKey::parse(found->second->slug)) {
            codes.insert(CarrierNarrowing::UnrepresentableMobileIdentity);
            return std::nullopt;
        }
        // A window key that does not parse only records the code; the provider is still bound. The
        // set holds a code once, so the first bad window is enough.
        for (const auto& window : truth.quotaWindows()) {
            if (!mv::MobileWindowKey::parse(window.providerWindowKey)) {
                codes.insert(CarrierNarrowing::UnrepresentableMobileIdentity);
                break;
            }
        }
        bindings.push_back({truth.stableProviderId(), found->second->slug, provider_costs(*found->second, codes)});
    }
    // The ledger has no entries but is tied to this envelope's content id. A failure here gives no
    // snapshot and adds no code.
    auto ledger = mv::ChangeLedgerV1::from_entries(envelope.contentID(), {});
    if (!ledger) return std::nullopt;

    mv::MobileSnapshotV3PrivacyPolicy policy;
    // A NaN budget fails this comparison too. One that money_of cannot represent leaves the policy
    // without a budget, and no code is recorded.
    if (state.monthlyBudgetUSD > 0 && state.budgetMonitoringEnabled) {
        // The budget is kept in US dollars; it is labelled so, never relabelled
        // as the display currency without a conversion.
        policy.budget = money_of(state.monthlyBudgetUSD, model::currency_usd(), tv::MoneySemantic::Budget);
    }
    // shareCosts and hideCosts are set as opposites from one setting. With no privacy settings
    // costs are shared and the hide flags keep their defaults.
    if (state.privacy) {
        policy.shareCosts = !state.privacy->hideCosts;
        policy.hideCosts = state.privacy->hideCosts;
        policy.hideBudget = state.privacy->hideBudget;
    } else {
        policy.shareCosts = true;
    }
    auto snapshot = mv::MobileSnapshotV3::project(envelope, bindings, std::move(ledger).value(), std::move(policy));
    if (!snapshot) {
        codes.insert(CarrierNarrowing::UnrepresentableMobileSnapshot);
        return std::nullopt;
    }
    return std::move(snapshot).value();
}

// Absent for a missing key, a value that is not a string, or text that does not parse. The string
// test must come before get_ref, which throws on another type.
std::optional<corvane_json::Instant> clock_of(const json& envelope, const char* key) {
    auto it = envelope.find(key);
    if (it == envelope.end() || !it->is_string()) return std::nullopt;
    auto parsed = corvane_json::parse_wire_date(it->get_ref<const std::string&>());
    if (!parsed) return std::nullopt;
    return *parsed;
}

}  // namespace

const char* CarrierError::display() const {
    switch (kind) {
        case Kind::UsageTruthProjection: return "usage truth projection failed";
        case Kind::Serialization: return "carrier serialization failed";
        case Kind::V3SidecarUnavailable: return "v3-only carrier requested but no v3 sidecar could be built";
        case Kind::ProducerBelowV3Minimum: return "producer desktop version is below the enforced v3 minimum";
    }
    return "";
}

tv::Expected<std::string, CarrierError> CommittedCarrier::relay_payload_bytes() const { return state.to_json_text(); }

tv::Expected<json, CarrierError> carrier_json(const CommittedCarrier& carrier) { return carrier.state.to_json(); }

tv::Expected<CommittedCarrier, CarrierError> build_committed_carrier(const model::PersistedState& state,
                                                                     const TruthClocks& clocks, bool v3Only,
                                                                     std::string producerDesktopVersion) {
    CommittedCarrier out;
    out.state = state;
    // Sidecars that came with the input are dropped first, so the result carries only those this
    // run produced.
    out.state.mobileSnapshotV3.reset();
    out.state.wireContract.reset();
    out.state.usageTruthV2.reset();
    std::set<CarrierNarrowing> codes;

    auto projection = truth_v2_adapter::build_usage_truth_v2(state, clocks);
    // A failed projection ends the build, whereas a state with nothing to project still yields a
    // carrier, marked with a code.
    if (!projection) return CarrierError{CarrierError::Kind::UsageTruthProjection, projection.error()};
    if (projection->kind == truth_v2_adapter::UsageTruthV2Projection::Kind::NoProjectableContent) {
        codes.insert(CarrierNarrowing::NoProjectableUsageTruth);
    } else {
        const tv::SnapshotEnvelope& envelope = *projection->envelope;
        out.state.usageTruthV2 = tv::to_json(envelope);
        out.usage_truth_content_id = envelope.contentID();
        // Without a snapshot the truth sidecar stays, and so does the rest of the carrier; only a
        // v3-only request treats the gap as an error.
        if (auto snapshot = build_mobile(state, envelope, codes)) {
            out.mobile_snapshot_content_id = snapshot->contentID();
            out.state.mobileSnapshotV3 = mv::to_json(*snapshot);
        }
    }
    if (v3Only) {
        // Tested before the version, so a request failing on both counts reports the missing
        // sidecar.
        if (!out.state.mobileSnapshotV3) return error_of(CarrierError::Kind::V3SidecarUnavailable);
        namespace dv = corvane_models::desktop_version;
        const dv::DesktopVersionGate gate = dv::evaluate_desktop_version(producerDesktopVersion);
        // Points into gate, which therefore has to be a named local that lives until the version
        // is displayed below.
        const auto* supported = std::get_if<dv::DesktopVersionGate::Supported>(&gate.verdict);
        if (!supported) return error_of(CarrierError::Kind::ProducerBelowV3Minimum);
        // The mobile snapshot now stands in for the provider data, so the older fields are
        // emptied. usage_truth_content_id stays set although the truth sidecar itself is removed.
        out.state.providers.clear();
        out.state.menuBarPreviousPercents.clear();
        out.state.usageChangedAt.clear();
        out.state.recentLimitRenewals.clear();
        out.state.usageTruthV2.reset();
        out.state.wireContract = model::WireContract{3, supported->version.display()};
    }
    // The set iterates in order of enum value: codes recorded as 2, 1, 2 come out as 1, 2.
    out.narrowing.assign(codes.begin(), codes.end());
    return out;
}

bool carries_mobile_snapshot_v3(const json& carrier) {
    if (!carrier.is_object()) return false;
    auto it = carrier.find("mobileSnapshotV3");
    // An explicit null counts as no snapshot, so such a carrier is still back-filled.
    return it != carrier.end() && !it->is_null();
}

bool same_json_value(const json& a, const json& b) {
    // The sign test below matters: cast to unsigned, -1 would equal 18446744073709551615.
    if (a.type() != b.type()) {
        // Unsigned and signed integers are one kind here; a float never equals an integer.
        if (a.is_number_unsigned() && b.is_number_integer() && !b.is_number_unsigned())
            return b.get<std::int64_t>() >= 0 && a.get<std::uint64_t>() == static_cast<std::uint64_t>(b.get<std::int64_t>());
        // Swaps the arguments so that the unsigned one comes first; the swapped call is settled by
        // the branch above.
        if (b.is_number_unsigned() && a.is_number_integer() && !a.is_number_unsigned()) return same_json_value(b, a);
        return false;
    }
    switch (a.type()) {
        case json::value_t::number_float: return a.get<double>() == b.get<double>();
        case json::value_t::array:
            if (a.size() != b.size()) return false;
            for (std::size_t i = 0; i < a.size(); ++i)
                if (!same_json_value(a[i], b[i])) return false;
            return true;
        case json::value_t::object:
            if (a.size() != b.size()) return false;
            // Keys are unique and the sizes match, so finding each member of a in b is enough; b
            // cannot hold an extra one.
            for (auto it = a.begin(); it != a.end(); ++it) {
                auto other = b.find(it.key());
                if (other == b.end() || !same_json_value(it.value(), *other)) return false;
            }
            return true;
        default: return a == b;
    }
}

BackfillOutcome backfill_committed_mobile_snapshot_v3(json carrier, std::string producerDesktopVersion) {
    BackfillOutcome out;
    if (carries_mobile_snapshot_v3(carrier)) {
        out.carrier = std::move(carrier);
        return out;
    }
    // Moves the carrier and the outcome out by reference, so it may only be used in a return
    // statement; afterwards both, and iterators into the carrier, are spent.
    auto refuse = [&](BackfillRefusal refusal, std::vector<CarrierNarrowing> narrowing = {}) {
        out.carrier = std::move(carrier);
        out.narrowing = std::move(narrowing);
        out.refusal = refusal;
        return std::move(out);
    };
    if (!carrier.is_object()) return refuse(BackfillRefusal::NoCommittedTruthClock);
    // This iterator points into carrier and is read again at the drift comparison, so carrier must
    // not be modified before then.
    auto committed = carrier.find("usageTruthV2");
    if (committed == carrier.end() || !committed->is_object()) return refuse(BackfillRefusal::NoCommittedTruthClock);
    // The clocks are part of the envelope being compared; rebuilding with the current time would
    // make it differ from the stored one.
    const auto contentAt = clock_of(*committed, "snapshotContentAt");
    const auto transportAt = clock_of(*committed, "snapshotTransportAt");
    if (!contentAt || !transportAt) return refuse(BackfillRefusal::NoCommittedTruthClock);

    auto state = model::PersistedState::from_json_value(carrier);
    if (!state) return refuse(BackfillRefusal::UnreadableCarrier);
    // Not v3-only, because that mode would clear the truth sidecar the comparison below needs.
    auto rebuilt = build_committed_carrier(*state, TruthClocks{*contentAt, *transportAt}, false,
                                           std::move(producerDesktopVersion));
    if (!rebuilt) return refuse(BackfillRefusal::CarrierUnavailable);
    const auto& rebuiltTruth = rebuilt->state.usageTruthV2;
    // If the state no longer yields the stored envelope, a snapshot built from it would disagree
    // with the truth the carrier already holds.
    if (!rebuiltTruth || !same_json_value(*rebuiltTruth, *committed)) return refuse(BackfillRefusal::TruthEnvelopeDrifted);
    if (!rebuilt->state.mobileSnapshotV3)
        return refuse(BackfillRefusal::NoProjectableMobileSnapshot, rebuilt->narrowing);
    // One member is set in the stored tree, which is not replaced by the re-encoded state, so its
    // other members stay as they were.
    carrier["mobileSnapshotV3"] = std::move(*rebuilt.value().state.mobileSnapshotV3);
    out.carrier = std::move(carrier);
    // Can be non-empty on success as well, for instance when a price was left out of the snapshot.
    out.narrowing = rebuilt->narrowing;
    return out;
}

}  // namespace corvane_hostsync::carrier
