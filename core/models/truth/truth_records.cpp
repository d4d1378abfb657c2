/*
 * Turns loosely filled wire structs into checked records, from the inside out: money and percent
 * values first, then the records that hold money, then the wallet, the provider and the whole
 * provider list. Each from_wire tests its struct in a fixed order, returns the first failure as a
 * TruthModelError, and moves the data into the record only after the tests pass. What one record
 * can prove about itself is tested there; uniqueness within lists and the window identifiers wait
 * for validate_contract, which also repeats the provider and wallet checks. Nothing is kept
 * between calls.
 */
#include "core/models/truth/truth_records.h"

#include <set>
#include <string>

#include "core/models/json/unicode_text.h"

namespace corvane_models::truth_v2 {

// Only the blank test looks past white space; the text is returned untrimmed, so " a " is accepted
// and stays " a ".
Expected<std::string> require_stable_id(std::string_view text, std::string_view member) {
    if (corvane_json::is_blank(text)) return TruthModelError::empty_field(std::string(member));
    return std::string(text);
}

// ---- money ----

Expected<MoneyValue> MoneyValue::from_wire(MoneyValueWire wire) {
    // Both bounds are inclusive: 9007199254740991 passes and 9007199254740992 is refused, and
    // likewise below zero.
    if (wire.amountMinor < -kMaxSafeAmountMinor || wire.amountMinor > kMaxSafeAmountMinor)
        return TruthModelError::unsafe_amount_minor(wire.amountMinor);
    // Trimming has to come before the emptiness test, or a currency of spaces would pass. " usd "
    // is stored as "USD"; the text is not compared with a list of known currencies.
    std::string currency = corvane_json::to_upper_unicode(corvane_json::trim_unicode_whitespace(wire.currency));
    if (currency.empty()) return TruthModelError::empty_currency();
    MoneyValue value;
    value.amountMinor_ = wire.amountMinor;
    value.currency_ = std::move(currency);
    value.period_ = wire.period;
    value.semantic_ = wire.semantic;
    return value;
}

// Goes through from_wire so that both ways in normalise the currency and limit the amount alike.
Expected<MoneyValue> MoneyValue::create(std::int64_t amountMinor, std::string_view currency, MoneyPeriod period,
                                        MoneySemantic semantic) {
    return from_wire(MoneyValueWire{amountMinor, std::string(currency), period, semantic});
}

namespace {

// Pins the semantic of money held by a record, since a MoneyValue alone may carry any of the four.
// The error takes the expected semantic first, then the one found.
Check require_semantic(const MoneyValue& money, MoneySemantic expected) {
    if (money.semantic() != expected) return TruthModelError::money_semantic_mismatch(expected, money.semantic());
    return Ok{};
}

}  // namespace

// ---- used percent ----

Expected<UsedPercent> UsedPercent::from_wire(UsedPercentWire wire) {
    // The type is unsigned, so only the upper bound needs a test: 10000 passes, 10001 does not.
    if (wire.basisPoints > kMaxBasisPoints) return TruthModelError::used_percent_out_of_range(wire.basisPoints);
    UsedPercent value;
    value.basisPoints_ = wire.basisPoints;
    return value;
}

// ---- records ----

Expected<SpendRecord> SpendRecord::from_wire(SpendRecordWire wire) {
    if (corvane_json::is_blank(wire.stableRecordId)) return TruthModelError::empty_field("stableRecordId");
    if (corvane_json::is_blank(wire.providerId)) return TruthModelError::empty_field("providerId");
    // The amount is already a checked MoneyValue, so its semantic is all that is left to test.
    // With several faults the earlier test decides the error: a blank id is reported before a
    // wrong semantic.
    if (auto c = require_semantic(wire.amount, MoneySemantic::Spend); !c) return c.error();
    return SpendRecord(std::move(wire.stableRecordId), std::move(wire.providerId), std::move(wire.amount),
                       wire.observedAt);
}

Expected<CreditBalanceRecord> CreditBalanceRecord::from_wire(CreditBalanceRecordWire wire) {
    if (corvane_json::is_blank(wire.stableRecordId)) return TruthModelError::empty_field("stableRecordId");
    if (corvane_json::is_blank(wire.providerId)) return TruthModelError::empty_field("providerId");
    if (corvane_json::is_blank(wire.stablePoolId)) return TruthModelError::empty_field("stablePoolId");
    // Spend, Budget and Price are all refused here; a negative balance is not.
    if (auto c = require_semantic(wire.balance, MoneySemantic::Balance); !c) return c.error();
    return CreditBalanceRecord(std::move(wire.stableRecordId), std::move(wire.providerId),
                               std::move(wire.stablePoolId), std::move(wire.balance), wire.observedAt);
}

Expected<CreditBalanceRecord> CreditBalanceRecord::create(std::string_view stableRecordId,
                                                          std::string_view providerId,
                                                          std::string_view stablePoolId, MoneyValue balance,
                                                          Instant observedAt) {
    // The views are copied into owned strings, so the caller's buffers need not outlive the call.
    return from_wire(CreditBalanceRecordWire{std::string(stableRecordId), std::string(providerId),
                                             std::string(stablePoolId), std::move(balance), observedAt});
}

Expected<CreditPool> CreditPool::from_wire(CreditPoolWire wire) {
    if (corvane_json::is_blank(wire.stablePoolId)) return TruthModelError::empty_field("stablePoolId");
    // The expiry is stored without being compared with any clock, so a pool that has already
    // expired is still accepted.
    if (auto c = require_semantic(wire.balance, MoneySemantic::Balance); !c) return c.error();
    return CreditPool(std::move(wire.stablePoolId), wire.origin, wire.expiresAt, std::move(wire.balance));
}

Expected<CreditPool> CreditPool::create(std::string_view stablePoolId, CreditOrigin origin,
                                        std::optional<Instant> expiresAt, MoneyValue balance) {
    return from_wire(CreditPoolWire{std::string(stablePoolId), origin, expiresAt, std::move(balance)});
}

// ---- wallet ----

namespace {

constexpr std::uint64_t kMaxU32 = 4294967295ULL;

// Decides whether a count and its details tell the same story. Known details listing 3 resets need
// an observed count of 3; Capped details listing 2 with a total of 5 need an observed count of 5.
Check check_wallet(const BankedResetCount& count, const ResetDetails& details) {
    if (std::holds_alternative<BankedResetCount::Unknown>(count.state)) {
        // Listed resets would already give a number, so an unknown count is allowed only beside
        // Unavailable details.
        if (!std::holds_alternative<ResetDetails::Unavailable>(details.state))
            return TruthModelError::reset_count_required();
        return Ok{};
    }
    const std::uint32_t observed = std::get<BankedResetCount::Observed>(count.state).count;
    if (const auto* known = std::get_if<ResetDetails::Known>(&details.state)) {
        const std::uint64_t n = known->resets.size();
        // Must come before the narrowing cast below, which would otherwise wrap: 4294967297
        // entries would be reported as 1.
        if (n > kMaxU32) return TruthModelError::reset_detail_count_overflow(n);
        if (observed != n) return TruthModelError::reset_count_mismatch(observed, static_cast<std::uint32_t>(n));
    } else if (const auto* capped = std::get_if<ResetDetails::Capped>(&details.state)) {
        const std::uint64_t n = capped->resets.size();
        if (n > kMaxU32) return TruthModelError::reset_detail_count_overflow(n);
        // A total equal to the listed number is accepted; a total of 2 with 3 listed is not.
        if (capped->totalCount < n)
            return TruthModelError::capped_total_below_details(capped->totalCount, static_cast<std::uint32_t>(n));
        // Compares with the stated total, not with the length of the list, which may be shorter.
        if (observed != capped->totalCount) return TruthModelError::reset_count_mismatch(observed, capped->totalCount);
    }
    // An observed count beside Unavailable details matches neither branch and passes with any
    // number.
    return Ok{};
}

}  // namespace

Expected<QuotaWallet> QuotaWallet::from_wire(QuotaWalletWire wire) {
    // The check borrows the members, and the wire struct is moved only afterwards. Repeated pool
    // or reset identifiers are not noticed at this stage.
    if (auto c = check_wallet(wire.bankedResetCount, wire.resetDetails); !c) return c.error();
    return QuotaWallet(std::move(wire));
}

Check validate_wallet(const QuotaWallet& wallet) {
    return check_wallet(wallet.bankedResetCount(), wallet.resetDetails());
}

// ---- provider ----

namespace {

// Works for any list whose records have providerId(). The comparison is exact, so "Acme" does not
// match "acme"; an empty list passes, and kind only tells the error which list failed.
template <class Records>
Check check_record_provider_ids(const Records& records, const std::string& stableProviderId, const char* kind) {
    for (const auto& record : records) {
        if (record.providerId() != stableProviderId)
            return TruthModelError::provider_id_mismatch(kind, record.providerId(), stableProviderId);
    }
    return Ok{};
}

// Tests the wire form because no ProviderTruth exists yet. validate_provider makes the same tests
// in the same order on a built one, so a change to either belongs in both.
Check check_provider(const ProviderTruthWire& p) {
    if (corvane_json::is_blank(p.stableProviderId)) return TruthModelError::empty_field("stableProviderId");
    if (auto c = check_record_provider_ids(p.spendRecords, p.stableProviderId, "spend record"); !c) return c;
    if (auto c = check_record_provider_ids(p.creditBalanceRecords, p.stableProviderId, "credit balance record"); !c)
        return c;
    if (p.wallet) return validate_wallet(*p.wallet);
    return Ok{};
}

}  // namespace

Expected<ProviderTruth> ProviderTruth::from_wire(ProviderTruthWire wire) {
    // Windows are not looked at here: a provider with a blank stableWindowID can be built, and is
    // refused only by validate_contract.
    if (auto c = check_provider(wire); !c) return c.error();
    return ProviderTruth(std::move(wire));
}

Check validate_provider(const ProviderTruth& provider) {
    if (corvane_json::is_blank(provider.stableProviderId())) return TruthModelError::empty_field("stableProviderId");
    if (auto c = check_record_provider_ids(provider.spendRecords(), provider.stableProviderId(), "spend record"); !c)
        return c;
    if (auto c = check_record_provider_ids(provider.creditBalanceRecords(), provider.stableProviderId(),
                                           "credit balance record");
        !c)
        return c;
    if (provider.wallet()) return validate_wallet(*provider.wallet());
    return Ok{};
}

// Spelled out because ProviderTruthWire has no operator==; a member added there is ignored until
// it is added here. Lists compare in order, so the same windows in another order make two
// providers unequal.
bool operator==(const ProviderTruth& a, const ProviderTruth& b) {
    return a.wire_.stableProviderId == b.wire_.stableProviderId && a.wire_.providerReadAt == b.wire_.providerReadAt &&
           a.wire_.status == b.wire_.status && a.wire_.quotaWindows == b.wire_.quotaWindows &&
           a.wire_.wallet == b.wire_.wallet && a.wire_.spendRecords == b.wire_.spendRecords &&
           a.wire_.creditBalanceRecords == b.wire_.creditBalanceRecords;
}

// ---- envelope contract ----

namespace {

// Each identifier set lives for one check and holds the texts as stored.
class IdSet {
public:
    // Keeps the pointer, not a copy, so the name must outlive the set; the callers pass string
    // literals.
    explicit IdSet(const char* name) : name_(name) {}
    Check insert(const std::string& id) {
        // insert reports false in second when the text is already present, so one lookup both
        // tests and records it.
        if (!seen_.insert(id).second) return TruthModelError::duplicate_identifier(name_, id);
        return Ok{};
    }

private:
    const char* name_;
    std::set<std::string> seen_;
};

// The pointer leads into details and is valid only while that object is unchanged. Null means
// there is no list at all, which differs from a pointer to an empty list.
const std::vector<BankedReset>* listed_resets(const ResetDetails& details) {
    if (const auto* known = std::get_if<ResetDetails::Known>(&details.state)) return &known->resets;
    if (const auto* capped = std::get_if<ResetDetails::Capped>(&details.state)) return &capped->resets;
    return nullptr;
}

}  // namespace

// Walks providers in the given order and stops at the first failure. Provider ids must be unique
// over the whole list, all other ids only within their provider, so two providers may both have a
// window "w1". An empty list passes.
Check validate_contract(std::uint16_t schemaVersion, const std::vector<ProviderTruth>& providers) {
    if (schemaVersion != kSchemaVersion) return TruthModelError::unsupported_schema(schemaVersion);
    IdSet providerIds("stableProviderId");
    for (const auto& provider : providers) {
        if (corvane_json::is_blank(provider.stableProviderId())) return TruthModelError::empty_field("stableProviderId");
        if (auto c = validate_provider(provider); !c) return c;
        if (auto c = providerIds.insert(provider.stableProviderId()); !c) return c;

        // Declared inside the loop so that each provider starts with an empty set.
        IdSet windowIds("stableWindowID");
        for (const auto& window : provider.quotaWindows()) {
            if (corvane_json::is_blank(window.stableWindowID)) return TruthModelError::empty_field("stableWindowID");
            if (corvane_json::is_blank(window.providerWindowKey))
                return TruthModelError::empty_field("providerWindowKey");
            if (auto c = windowIds.insert(window.stableWindowID); !c) return c;
        }
        IdSet spendIds("spendRecords.stableRecordId");
        for (const auto& record : provider.spendRecords())
            if (auto c = spendIds.insert(record.stableRecordId()); !c) return c;
        // Kept apart from spendIds, so a spend record and a balance record may share an
        // identifier.
        IdSet balanceIds("creditBalanceRecords.stableRecordId");
        for (const auto& record : provider.creditBalanceRecords())
            if (auto c = balanceIds.insert(record.stableRecordId()); !c) return c;

        if (const auto& wallet = provider.wallet()) {
            if (auto c = validate_wallet(*wallet); !c) return c;
            IdSet poolIds("creditPools.stablePoolId");
            for (const auto& pool : wallet->creditPools())
                if (auto c = poolIds.insert(pool.stablePoolId()); !c) return c;
            // Unavailable details give null and skip the loop; Known and Capped lists are checked
            // alike.
            if (const auto* resets = listed_resets(wallet->resetDetails())) {
                IdSet resetIds("stableResetId");
                for (const auto& reset : *resets) {
                    if (corvane_json::is_blank(reset.stableResetId))
                        return TruthModelError::empty_field("stableResetId");
                    if (auto c = resetIds.insert(reset.stableResetId); !c) return c;
                }
            }
        }
    }
    return Ok{};
}

}  // namespace corvane_models::truth_v2
