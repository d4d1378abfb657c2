/*
 * Builds, checks and fingerprints the mobile snapshot. Projection pairs every truth provider with
 * its binding, maps windows, wallet and money into wire records, sorts them and stamps a content
 * hash; a wire record read from JSON must instead already carry the matching hash. The two routes
 * meet in validate_mobile_snapshot, which holds the rules on sizes, order, window identifiers,
 * money and ledger references. Byte and hash methods rerun that check before they serialize, so
 * the sequence is: fill the wire record, validate, hash, then store or compare contentID.
 */
#include "core/models/mobile/mobile_snapshot.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

#include "core/models/json/canonical_json.h"
#include "core/models/json/unicode_text.h"
#include "core/models/mobile/mobile_json.h"
#include "core/models/truth/truth_ordering.h"

namespace corvane_models::mobile_snapshot_v3 {

namespace {

TruthModelError invalid() { return TruthModelError::invalid_mobile_contract(); }

// Accepts one to eight ASCII capitals or digits: "USD" passes, "usd" and an empty code fail. The
// explicit ranges keep the result independent of the process locale.
bool valid_currency(const MoneyValue& m) {
    const std::string& c = m.currency();
    if (c.empty() || c.size() > 8) return false;
    return std::all_of(c.begin(), c.end(), [](char ch) { return (ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9'); });
}

// An absent amount fits every slot. A present one must carry the semantic of its slot, so a Spend
// amount in a Budget slot is refused even when its currency is valid.
bool money_fits(const std::optional<MoneyValue>& m, MoneySemantic semantic) {
    return !m || (m->semantic() == semantic && valid_currency(*m));
}

// The caller passes one windowIds set for the whole snapshot, so identifiers are unique across
// providers. The filled set later serves the lookup of ledger entries.
Check check_window(const MobileProviderV3& provider, const MobileQuotaWindowV3& w,
                   std::unordered_set<std::string>& windowIds) {
    // The rule runs one way only: a name requires weekly_scoped, but weekly_scoped without a name
    // passes. The projection depends on this when it drops a name it cannot use.
    if (w.scopeModelDisplayName &&
        (w.windowKey.text() != "weekly_scoped" || !valid_model_scope_name(*w.scopeModelDisplayName)))
        return invalid();
    if (w.durationSeconds && *w.durationSeconds == 0) return invalid();
    // The identifier is derived data. Recomputing it keeps a wire record from pairing one window's
    // identifier with another window's key or duration.
    if (w.stableWindowID != mobile_stable_window_id(provider.providerKey, w.windowKey, w.durationSeconds))
        return invalid();
    if (!windowIds.insert(w.stableWindowID).second) return invalid();
    return truth_v2::Ok{};
}

Check check_wallet(const MobileWalletV3& wallet) {
    if (wallet.creditPools.size() > kMaxCreditPools) return invalid();
    for (const auto& pool : wallet.creditPools) {
        if (pool.balance.semantic() != MoneySemantic::Balance || !valid_currency(pool.balance)) return invalid();
    }
    // Null when the count is in a state other than Observed. Known and Capped details then fail
    // below, while Unavailable details put no condition on the count.
    const auto* observed = std::get_if<BankedResetCount::Observed>(&wallet.bankedResetCount.state);
    if (const auto* known = std::get_if<MobileResetDetailsV3::Known>(&wallet.resetDetails.state)) {
        if (known->resets.size() > kMaxBankedResets) return invalid();
        // A Known list is complete, so its length must equal the observed count: three resets need
        // a count of 3.
        if (!observed || observed->count != known->resets.size()) return invalid();
    } else if (const auto* capped = std::get_if<MobileResetDetailsV3::Capped>(&wallet.resetDetails.state)) {
        if (capped->resets.size() > kMaxBankedResets) return invalid();
        // A Capped list may be shorter than its total. With 64 resets, a total of 70 passes if the
        // observed count is also 70, while a total of 60 fails here.
        if (capped->totalCount < capped->resets.size()) return invalid();
        if (!observed || observed->count != capped->totalCount) return invalid();
    }
    return truth_v2::Ok{};
}

// Same state and provenance; only the value is mapped.
template <class U, class T, class MapValue>
MobileMetricStateV3<U> project_state(const truth_v2::MetricState<T>& in, MapValue&& mapValue) {
    using In = truth_v2::MetricState<T>;
    using Out = MobileMetricStateV3<U>;
    Out out;
    std::visit(
        [&](const auto& s) {
            using S = std::decay_t<decltype(s)>;
            // The branch is chosen at compile time because the alternatives have different
            // members: Unknown is read only for its reason, so a plain if would have to compile
            // s.value for it as well.
            if constexpr (std::is_same_v<S, typename In::Known>) {
                out.state = typename Out::Known{mapValue(s.value), s.source, s.confidence, s.providerReadAt};
            } else if constexpr (std::is_same_v<S, typename In::Unknown>) {
                out.state = typename Out::Unknown{s.reason};
            } else if constexpr (std::is_same_v<S, typename In::Stale>) {
                out.state = typename Out::Stale{mapValue(s.lastKnown), s.source, s.confidence, s.providerReadAt};
            } else {
                // An error may still carry the last good observation. mapValue runs only when
                // there is one; otherwise the error class travels alone.
                typename Out::Error e;
                e.errorClass = s.errorClass;
                if (s.lastKnown)
                    e.lastKnown = MobileMetricObservationV3<U>{mapValue(s.lastKnown->value), s.lastKnown->source,
                                                               s.lastKnown->confidence, s.lastKnown->providerReadAt};
                out.state = std::move(e);
            }
        },
        in.state);
    return out;
}

// The reset instance identifier stays on the desktop: only resetsAt travels.
MobileResetValueV3 project_reset_value(const truth_v2::ResetValue& v) { return MobileResetValueV3{v.resetsAt}; }

// Keeps one entry per reset, even when expiresAt is absent. Dropping such entries would change the
// length that check_wallet compares with the count.
std::vector<MobileBankedResetV3> project_resets(const std::vector<truth_v2::BankedReset>& resets) {
    std::vector<MobileBankedResetV3> out;
    out.reserve(resets.size());
    for (const auto& r : resets) out.push_back(MobileBankedResetV3{r.expiresAt});
    return out;
}

MobileWalletV3 project_wallet(const truth_v2::QuotaWallet& wallet) {
    MobileWalletV3 out;
    // The count is copied without comparing it to the details; a mismatch surfaces later, when
    // check_wallet fails the whole projection.
    out.bankedResetCount = wallet.bankedResetCount();
    const auto& details = wallet.resetDetails().state;
    if (const auto* u = std::get_if<truth_v2::ResetDetails::Unavailable>(&details)) {
        out.resetDetails.state = MobileResetDetailsV3::Unavailable{u->reason};
    } else if (const auto* k = std::get_if<truth_v2::ResetDetails::Known>(&details)) {
        out.resetDetails.state = MobileResetDetailsV3::Known{project_resets(k->resets)};
    } else {
        // std::get throws if the state is not Capped, so a further alternative in ResetDetails
        // would need its own branch before this one.
        const auto& c = std::get<truth_v2::ResetDetails::Capped>(details);
        out.resetDetails.state = MobileResetDetailsV3::Capped{project_resets(c.resets), c.totalCount};
    }
    out.creditPools.reserve(wallet.creditPools().size());
    for (const auto& pool : wallet.creditPools())
        out.creditPools.push_back(MobileCreditPoolV3{pool.origin(), pool.expiresAt(), pool.balance()});
    out.refreshedAt = wallet.refreshedAt();
    return out;
}

// The order of the tests decides the answer: status first, then missing data, then staleness. A
// provider with an Auth error and no records is therefore NeedsReauth, not NeverFetched.
MobileProviderAvailabilityV3 availability_of(const truth_v2::ProviderTruth& p) {
    using A = MobileProviderAvailabilityV3;
    const auto& status = p.status().state;
    if (const auto* partial = std::get_if<truth_v2::ProviderTruthStatus::Partial>(&status)) {
        // One Auth error among several is enough to ask for a new sign-in. A Partial status whose
        // list has none, or is empty, gives TemporarilyUnavailable.
        const bool auth = std::find(partial->errors.begin(), partial->errors.end(), TruthErrorClass::Auth) !=
                          partial->errors.end();
        return auth ? A::NeedsReauth : A::TemporarilyUnavailable;
    }
    if (const auto* error = std::get_if<truth_v2::ProviderTruthStatus::Error>(&status))
        return error->errorClass == TruthErrorClass::Auth ? A::NeedsReauth : A::TemporarilyUnavailable;
    if (p.quotaWindows().empty() && !p.wallet() && p.spendRecords().empty() && p.creditBalanceRecords().empty())
        return A::NeverFetched;
    // Every truth window counts here, also those the catalogue cannot name.
    const bool allStale =
        !p.quotaWindows().empty() &&
        std::all_of(p.quotaWindows().begin(), p.quotaWindows().end(), [](const truth_v2::QuotaWindow& w) {
            return std::holds_alternative<truth_v2::MetricState<UsedPercent>::Stale>(w.usedPercent.state);
        });
    // A provider with a wallet but no windows is Active: all_of alone would be true for an empty
    // list, hence the emptiness test in allStale. A single window that is not stale also gives
    // Active.
    return allStale ? A::Stale : A::Active;
}

// Hash of (window key, optional duration) for the per-provider repeat check.
struct WindowSlot {
    std::string key;
    std::optional<std::uint64_t> duration;
    friend bool operator==(const WindowSlot&, const WindowSlot&) = default;
};
// Equal slots give equal hashes, as unordered_set requires. A duration whose own hash is zero
// collides with an absent one, but operator== still keeps the two slots apart.
struct WindowSlotHash {
    std::size_t operator()(const WindowSlot& s) const noexcept {
        const std::size_t h = std::hash<std::string>()(s.key);
        return s.duration ? h ^ (std::hash<std::uint64_t>()(*s.duration) * 0x9e3779b97f4a7c15ULL) : h;
    }
};

struct BoundProvider {
    MobileProviderKey key;
    std::optional<MobileProviderCostsInputV3> costs;
};

// Spend from usage truth leads and the binding's amounts are added to it. The result has one
// observedAt, taken from the chosen spend record or, without one, from the provider's read time.
std::optional<MobileCostsV3> project_costs(const truth_v2::ProviderTruth& p,
                                           const std::optional<MobileProviderCostsInputV3>& input) {
    const auto& spend = p.spendRecords();
    if (!spend.empty()) {
        // Newest by observedAt; among equal instants the later record wins.
        const truth_v2::SpendRecord* newest = &spend.front();
        for (const auto& r : spend) {
            // For records at 10:00, 12:00 and 12:00, the >= moves on to the third; a plain > would
            // stay at the second.
            if (r.observedAt() >= newest->observedAt()) newest = &r;
        }
        MobileCostsV3 costs{newest->amount(), std::nullopt, std::nullopt, std::nullopt, newest->observedAt()};
        if (input) {
            costs.extraUsageSpendMtd = input->extraUsageSpendMtd;
            costs.extraUsageCap = input->extraUsageCap;
            costs.subscriptionPrice = input->subscriptionPrice;
        }
        return costs;
    }
    // An input whose three amounts are all absent counts as no input, so the provider gets no
    // costs member instead of an empty one.
    if (input && (input->extraUsageSpendMtd || input->extraUsageCap || input->subscriptionPrice))
        return MobileCostsV3{std::nullopt, input->extraUsageSpendMtd, input->extraUsageCap, input->subscriptionPrice,
                             p.providerReadAt()};
    return std::nullopt;
}

}  // namespace

// Used for sorting in the projection and for the order check in validation. The two must share one
// comparison, or freshly projected snapshots could fail their own check.
bool mobile_window_less(const MobileQuotaWindowV3& a, const MobileQuotaWindowV3& b) {
    return truth_v2::utf8_less(a.stableWindowID, b.stableWindowID);
}

bool mobile_provider_less(const MobileProviderV3& a, const MobileProviderV3& b) {
    return truth_v2::utf8_less(a.providerKey.text(), b.providerKey.text());
}

// Provider key "abc" with window "weekly_scoped" and 604800 seconds gives
// "abc:weekly_scoped:604800"; without a duration it ends in ":unspecified". Ledger entries refer
// to windows by this text and the sort order follows it, so a change of format affects both.
std::string mobile_stable_window_id(const MobileProviderKey& provider, const MobileWindowKey& window,
                                    std::optional<std::uint64_t> durationSeconds) {
    std::string id = provider.text();
    id.push_back(':');
    id += window.text();
    id.push_back(':');
    id += durationSeconds ? std::to_string(*durationSeconds) : std::string("unspecified");
    return id;
}

// Does not look at contentID. The projection needs that, since it validates before the hash
// exists; try_from compares the hash itself.
Check validate_mobile_snapshot(const MobileSnapshotV3Wire& s) {
    if (s.schemaVersion != kSchemaVersion) return invalid();
    // Equal times pass; only a transport time before the content time is refused.
    if (s.snapshotTransportAt < s.snapshotContentAt) return invalid();
    if (s.providers.size() > kMaxProviders) return invalid();
    const ChangeLedgerV1& ledger = s.changeLedger;
    // Only the form of the hash can be checked here, as there is no envelope to compare with. The
    // projection compares it with the envelope's contentID.
    if (!is_sha256_hex(ledger.usageTruthContentID)) return invalid();
    if (ledger.entries.size() > kMaxLedgerEntries) return invalid();
    if (auto ok = validate_ledger_entries(ledger.entries); !ok) return ok;
    auto ledgerId = ledger.recomputed_content_id();
    if (!ledgerId) return ledgerId.error();
    if (*ledgerId != ledger.ledgerContentID) return invalid();

    for (std::size_t i = 1; i < s.providers.size(); ++i) {
        // The order is strict, so equal neighbours fail and a repeated provider key is caught
        // without a set. Comparing neighbours is enough because the order is transitive; an empty
        // list or a single provider skips the loop.
        if (!mobile_provider_less(s.providers[i - 1], s.providers[i])) return invalid();
    }
    std::unordered_set<std::string> windowIds;
    for (const auto& provider : s.providers) {
        if (provider.windows.size() > kMaxWindowsPerProvider) return invalid();
        for (std::size_t i = 1; i < provider.windows.size(); ++i) {
            if (!mobile_window_less(provider.windows[i - 1], provider.windows[i])) return invalid();
        }
        for (const auto& w : provider.windows) {
            if (auto ok = check_window(provider, w, windowIds); !ok) return ok;
        }
        if (provider.wallet) {
            if (auto ok = check_wallet(*provider.wallet); !ok) return ok;
        }
        if (const auto& c = provider.costs) {
            if (!money_fits(c->spendMtd, MoneySemantic::Spend) ||
                !money_fits(c->extraUsageSpendMtd, MoneySemantic::Spend) ||
                !money_fits(c->extraUsageCap, MoneySemantic::Budget) ||
                !money_fits(c->subscriptionPrice, MoneySemantic::Price))
                return invalid();
        }
    }
    if (!money_fits(s.budget, MoneySemantic::Budget)) return invalid();

    // Must follow the provider loop, because windowIds holds every window only once that loop is
    // done.
    for (const auto& entry : ledger.entries) {
        if (!windowIds.contains(entry.stableWindowID)) return invalid();
        const bool knownProvider = std::any_of(s.providers.begin(), s.providers.end(), [&](const MobileProviderV3& p) {
            return p.providerKey == entry.providerKey;
        });
        if (!knownProvider) return invalid();
    }

    // The size limit applies to the content view, so a new transport time cannot push an accepted
    // snapshot over it.
    auto bytes = corvane_json::canonical_json_bytes(content_view(s));
    if (!bytes || bytes->size() > kMaxCanonicalContentBytes) return invalid();
    return truth_v2::Ok{};
}

Check MobileSnapshotV3::validate() const { return validate_mobile_snapshot(wire_); }

Expected<std::string> MobileSnapshotV3::canonical_json_bytes() const {
    if (auto ok = validate(); !ok) return ok.error();
    auto bytes = corvane_json::canonical_json_bytes(content_view(wire_));
    if (!bytes) return invalid();
    return std::move(bytes).value();
}

// Hashes the content bytes, not the stored contentID, so callers can compare the two. A failed
// contract check comes back as the error and no hash is made.
Expected<std::string> MobileSnapshotV3::recomputed_content_id() const {
    auto bytes = canonical_json_bytes();
    if (!bytes) return bytes.error();
    return corvane_json::sha256_hex(*bytes);
}

Expected<std::string> MobileSnapshotV3::published_canonical_json_bytes() const {
    if (auto ok = validate(); !ok) return ok.error();
    auto bytes = corvane_json::canonical_json_bytes(to_json(*this));
    if (!bytes) return invalid();
    return std::move(bytes).value();
}

// Covers the transport time and contentID too, so it changes with a new transport time while the
// content hash stays the same.
Expected<std::string> MobileSnapshotV3::published_digest() const {
    auto bytes = published_canonical_json_bytes();
    if (!bytes) return bytes.error();
    return corvane_json::sha256_hex(*bytes);
}

// Equal transport times give false. If either snapshot fails its check, the result is an error,
// not false, so callers must test for that first.
Expected<bool> MobileSnapshotV3::is_transport_heartbeat_from(const MobileSnapshotV3& previous) const {
    auto mine = recomputed_content_id();
    if (!mine) return mine.error();
    auto theirs = previous.recomputed_content_id();
    if (!theirs) return theirs.error();
    return *mine == *theirs && wire_.contentID == previous.wire_.contentID &&
           wire_.snapshotTransportAt > previous.wire_.snapshotTransportAt;
}

Expected<MobileSnapshotV3> MobileSnapshotV3::try_from(MobileSnapshotV3Wire wire) {
    MobileSnapshotV3 snapshot(std::move(wire));
    auto id = snapshot.recomputed_content_id();  // runs the contract check first
    if (!id) return id.error();
    if (*id != snapshot.wire_.contentID) return invalid();
    return snapshot;
}

// Compares the stored members without validating or hashing. Two snapshots that differ only in
// transport time are unequal here, though one may be a heartbeat of the other.
bool operator==(const MobileSnapshotV3& a, const MobileSnapshotV3& b) {
    const auto& x = a.wire_;
    const auto& y = b.wire_;
    return x.schemaVersion == y.schemaVersion && x.contentID == y.contentID &&
           x.snapshotContentAt == y.snapshotContentAt && x.snapshotTransportAt == y.snapshotTransportAt &&
           x.providers == y.providers && x.changeLedger == y.changeLedger && x.budget == y.budget;
}

Expected<MobileSnapshotV3> MobileSnapshotV3::project(const truth_v2::SnapshotEnvelope& envelope,
                                                     const std::vector<MobileProviderBindingV3>& bindings,
                                                     ChangeLedgerV1 ledger, MobileSnapshotV3PrivacyPolicy policy) {
    // Equal counts, together with unique binding identifiers and the lookup of each provider
    // below, make the match between bindings and providers one to one.
    if (bindings.size() > kMaxProviders || bindings.size() != envelope.providers().size()) return invalid();
    if (ledger.usageTruthContentID != envelope.contentID()) return invalid();

    // Stable provider identifier -> (resolved key, costs input).
    std::unordered_map<std::string, BoundProvider> bound;
    bound.reserve(bindings.size());
    for (const auto& binding : bindings) {
        if (corvane_json::is_blank(binding.stableProviderId)) return invalid();
        auto key = MobileProviderKey::parse(binding.providerKey);
        if (!key) return key.error();
        // emplace keeps the first entry and reports false for a repeated identifier, so a second
        // binding fails the call instead of replacing the first.
        if (!bound.emplace(binding.stableProviderId, BoundProvider{std::move(key).value(), binding.costs}).second)
            return invalid();
    }

    // shareCosts off withholds costs and budget alike; the hide flags can only withhold more. With
    // shareCosts and hideCosts set and hideBudget clear, the budget travels and the costs do not.
    const bool withholdCosts = !policy.shareCosts || policy.hideCosts;
    const bool withholdBudget = !policy.shareCosts || policy.hideBudget;

    std::unordered_set<MobileProviderKey> emitted;
    std::vector<MobileProviderV3> providers;
    providers.reserve(envelope.providers().size());
    for (const auto& truth : envelope.providers()) {
        // extract takes the binding out of the map, so a second envelope provider with the same
        // identifier finds nothing and fails.
        auto node = bound.extract(truth.stableProviderId());
        if (node.empty()) return invalid();
        BoundProvider binding = std::move(node.mapped());
        // Different stable identifiers may still resolve to one catalogue key, for instance
        // through an alias, which the map above cannot notice.
        if (!emitted.insert(binding.key).second) return invalid();
        // Counts the truth windows before unnamed ones are left out: 17 windows fail even if only
        // 16 have a catalogue key.
        if (truth.quotaWindows().size() > kMaxWindowsPerProvider) return invalid();

        std::unordered_set<WindowSlot, WindowSlotHash> slots;
        std::vector<MobileQuotaWindowV3> windows;
        windows.reserve(truth.quotaWindows().size());
        for (const auto& w : truth.quotaWindows()) {
            auto windowKey = MobileWindowKey::parse(w.providerWindowKey);
            if (!windowKey) continue;  // a label the catalogue cannot name stays on the desktop
            // The same key with another duration is a separate window. The same key and duration
            // would produce the same stable identifier, so the projection stops.
            if (!slots.insert(WindowSlot{windowKey->text(), w.durationSeconds}).second) return invalid();
            std::optional<std::string> modelName;
            constexpr std::string_view kModelPrefix = "model:";
            // A scope of "model:Example" yields the name "Example". If the name is not valid, the
            // window is kept and only the name is left out.
            if (windowKey->text() == "weekly_scoped" && w.scope.starts_with(kModelPrefix)) {
                std::string name = w.scope.substr(kModelPrefix.size());
                if (valid_model_scope_name(name)) modelName = std::move(name);
            }
            // Built before the push_back below, which moves windowKey away.
            std::string id = mobile_stable_window_id(binding.key, *windowKey, w.durationSeconds);
            windows.push_back(MobileQuotaWindowV3{std::move(id), std::move(windowKey).value(), std::move(modelName),
                                                  w.durationSeconds, w.usedPercent,
                                                  project_state<MobileResetValueV3>(w.reset, project_reset_value)});
        }
        std::stable_sort(windows.begin(), windows.end(), mobile_window_less);

        std::optional<MobileCostsV3> costs;
        if (!withholdCosts) costs = project_costs(truth, binding.costs);
        std::optional<MobileWalletV3> wallet;
        if (truth.wallet()) wallet = project_wallet(*truth.wallet());

        providers.push_back(MobileProviderV3{std::move(binding.key), availability_of(truth), truth.providerReadAt(),
                                             std::move(windows), std::move(wallet), std::move(costs)});
    }
    if (!bound.empty()) return invalid();
    // Envelope order need not be key order, and validation accepts only ascending keys, so sorting
    // has to come before the check.
    std::stable_sort(providers.begin(), providers.end(), mobile_provider_less);

    std::optional<MoneyValue> budget;
    if (!withholdBudget && policy.budget) {
        // Reached only when the budget will travel. A wrong semantic then fails the whole
        // projection, while a withheld budget is not examined.
        if (policy.budget->semantic() != MoneySemantic::Budget) return invalid();
        budget = std::move(policy.budget);
    }

    MobileSnapshotV3Wire wire;
    wire.schemaVersion = kSchemaVersion;
    wire.snapshotContentAt = envelope.snapshotContentAt();
    wire.snapshotTransportAt = envelope.snapshotTransportAt();
    wire.providers = std::move(providers);
    wire.changeLedger = std::move(ledger);
    wire.budget = std::move(budget);
    MobileSnapshotV3 snapshot(std::move(wire));
    auto id = snapshot.recomputed_content_id();  // validates first
    if (!id) return id.error();
    // contentID is not part of the hashed view, so storing it leaves the hashed bytes as they were
    // and a later recomputation gives the same value.
    snapshot.wire_.contentID = std::move(id).value();
    return snapshot;
}

}  // namespace corvane_models::mobile_snapshot_v3
