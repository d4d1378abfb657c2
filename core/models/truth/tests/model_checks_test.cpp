// Record conversions, the envelope contract check and every TruthModelError text.
#include <gtest/gtest.h>

#include "core/models/truth/tests/truth_test_support.h"

namespace corvane_models::truth_v2 {
namespace {

using namespace testing;
using K = TruthModelErrorKind;

// Pairs an error made by its factory function with the full text that message() must return.
struct TextCase {
    TruthModelError error;
    const char* text;
};

// The texts are compared as whole strings here, and several of them again in the reader tests, so
// a new wording has to be changed in both places. Argument order matters too: content_id_mismatch
// takes the expected identifier first, reset_count_mismatch the observed count first, and
// provider_id_mismatch the record's id before the provider's.
TEST(TruthModelErrorTest, EveryVariantHasItsFixedText) {
    const TextCase cases[] = {
        {TruthModelError::empty_field("stableWindowID"), "stableWindowID must not be empty"},
        {TruthModelError::empty_currency(), "currency must not be empty"},
        {TruthModelError::unsafe_amount_minor(9007199254740992),
         "amountMinor must be within the I-JSON safe integer range, got 9007199254740992"},
        {TruthModelError::unsafe_amount_minor(-9007199254740992),
         "amountMinor must be within the I-JSON safe integer range, got -9007199254740992"},
        {TruthModelError::used_percent_out_of_range(10001),
         "used percent basis points must be between 0 and 10000, got 10001"},
        {TruthModelError::money_semantic_mismatch(MoneySemantic::Spend, MoneySemantic::Balance),
         "invalid money semantic: expected Spend, got Balance"},
        {TruthModelError::money_semantic_mismatch(MoneySemantic::Balance, MoneySemantic::Price),
         "invalid money semantic: expected Balance, got Price"},
        {TruthModelError::money_semantic_mismatch(MoneySemantic::Balance, MoneySemantic::Budget),
         "invalid money semantic: expected Balance, got Budget"},
        {TruthModelError::duplicate_identifier("creditPools.stablePoolId", "pool-1"),
         "duplicate creditPools.stablePoolId: pool-1"},
        {TruthModelError::unsupported_schema(3), "unsupported Usage Truth schemaVersion: 3"},
        {TruthModelError::content_id_mismatch("ab", "AB"), "contentID mismatch: expected ab, got AB"},
        {TruthModelError::reset_count_mismatch(3, 2), "observed reset count 3 disagrees with 2 reset details"},
        {TruthModelError::reset_count_required(), "known or capped reset details require an observed reset count"},
        {TruthModelError::capped_total_below_details(1, 2), "capped reset total 1 is below 2 reset details"},
        {TruthModelError::reset_detail_count_overflow(4294967296ULL), "reset detail count exceeds u32: 4294967296"},
        {TruthModelError::provider_id_mismatch("spend record", "Acme", "acme"),
         "spend record providerId Acme does not match stableProviderId acme"},
        {TruthModelError::provider_id_mismatch("credit balance record", "x", "y"),
         "credit balance record providerId x does not match stableProviderId y"},
        {TruthModelError::canonicalization("invalid float value"),
         "cannot canonicalize Usage Truth v2: invalid float value"},
        {TruthModelError::invalid_mobile_contract(), "invalid Mobile Snapshot v3 contract"},
        {TruthModelError::unsupported_mobile_catalog_key(), "unsupported Mobile Snapshot v3 catalog key"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.error.message(), c.text);
}

TEST(MoneyValueTest, SafeIntegerBoundAndCurrencyNormalisation) {
    // The bound is 2^53 - 1 = 9007199254740991 on either side of zero, inclusive. One step further
    // out is refused, although the 64-bit type could hold it.
    struct Case {
        std::int64_t amount;
        const char* currency;
        // Holds the normalised currency when ok is true and the error text when it is false.
        const char* storedOrError;
        bool ok;
    };
    const Case cases[] = {
        {9007199254740991, "USD", "USD", true},
        {-9007199254740991, "usd", "USD", true},
        {9007199254740992, "", "amountMinor must be within the I-JSON safe integer range, got 9007199254740992",
         false},  // the range wins over the empty currency
        {-9007199254740992, "USD", "amountMinor must be within the I-JSON safe integer range, got -9007199254740992",
         false},
        {1, " eur\t", "EUR", true},
        {1, "\xC3\x9F", "SS", true},                       // full case mapping lengthens the text
        {1, "\xE3\x80\x80 \xC2\xA0", "currency must not be empty", false},  // ideographic and no-break spaces
        {1, "", "currency must not be empty", false},
    };
    for (const auto& c : cases) {
        auto m = MoneyValue::create(c.amount, c.currency, MoneyPeriod::OneTime, MoneySemantic::Spend);
        // ASSERT, not EXPECT: the lines below use either the value or the error, and the wrong one
        // must not be touched.
        ASSERT_EQ(m.ok(), c.ok) << c.storedOrError;
        if (c.ok) {
            EXPECT_EQ(m->currency(), c.storedOrError);
            // The amount is stored exactly as given; normalisation concerns the currency alone.
            EXPECT_EQ(m->amountMinor(), c.amount);
        } else {
            EXPECT_EQ(m.error().message(), c.storedOrError);
        }
    }
}

// Both ends are valid: 0 is nothing used, and 10000 basis points are 100 percent. 10001 is the
// first value above the range.
TEST(UsedPercentTest, AcceptsUpToTenThousandBasisPoints) {
    EXPECT_TRUE(UsedPercent::from_wire({0}).ok());
    EXPECT_EQ(UsedPercent::from_wire({10000})->basisPoints(), 10000);
    auto over = UsedPercent::from_wire({10001});
    ASSERT_FALSE(over.ok());
    EXPECT_EQ(over.error(), TruthModelError::used_percent_out_of_range(10001));
}

TEST(RecordConversionTest, IdentifiersAndSemanticsInCheckOrder) {
    const Instant t = at("2026-03-01T10:00:00Z");
    // All identifiers blank: only the first is reported.
    auto allBlank = CreditBalanceRecord::create(" ", "", "\t", money(1, "USD", MoneySemantic::Spend), t);
    // The amount's meaning is wrong too, Spend in a balance record, but identifiers are checked
    // before it.
    EXPECT_EQ(allBlank.error().message(), "stableRecordId must not be empty");
    // The meaning is right this time, so the blank pool id is the one thing left to fail.
    auto poolBlank = CreditBalanceRecord::create("c", "p", "   ", money(1, "USD", MoneySemantic::Balance), t);
    EXPECT_EQ(poolBlank.error().message(), "stablePoolId must not be empty");
    // With all identifiers filled in, the check of the amount's meaning is finally reached.
    auto wrongMeaning = CreditBalanceRecord::create("c", "p", "pool", money(1, "USD", MoneySemantic::Spend), t);
    EXPECT_EQ(wrongMeaning.error().message(), "invalid money semantic: expected Balance, got Spend");

    auto spend = SpendRecord::from_wire({"s", "p", money(1, "USD", MoneySemantic::Balance), t});
    EXPECT_EQ(spend.error().message(), "invalid money semantic: expected Spend, got Balance");
    // Blank means Unicode white space, not just ASCII spaces and tabs.
    auto spendNoProvider = SpendRecord::from_wire({"s", "\xE2\x80\x83", money(1), t});  // em space only
    EXPECT_EQ(spendNoProvider.error().message(), "providerId must not be empty");

    auto pool = CreditPool::create(" pool-1 ", CreditOrigin::Purchased, std::nullopt,
                                   money(5, "USD", MoneySemantic::Balance));
    ASSERT_TRUE(pool.ok());
    // Trimming serves the blank test alone. Since the stored id keeps its spaces, " pool-1 " and
    // "pool-1" remain two different pools.
    EXPECT_EQ(pool->stablePoolId(), " pool-1 ");  // stored untrimmed
    // The id "p" is valid, so the meaning decides: a pool accepts nothing but a balance amount
    // here.
    auto pricedPool = CreditPool::create("p", CreditOrigin::Unknown, std::nullopt,
                                         money(5, "USD", MoneySemantic::Price));
    EXPECT_EQ(pricedPool.error().message(), "invalid money semantic: expected Balance, got Price");

    EXPECT_EQ(require_stable_id("   ", "stablePoolId").error().message(), "stablePoolId must not be empty");
    // Returns the id it was given, spaces included; the second argument just names the field for
    // the error text.
    EXPECT_EQ(*require_stable_id(" a ", "stablePoolId"), " a ");
}

// Leaves the credit pools empty and the refresh time fixed, so the agreement of count and details
// alone decides the result.
QuotaWalletWire wallet(BankedResetCount count, ResetDetails details) {
    return QuotaWalletWire{std::move(count), std::move(details), {}, at("2026-03-01T10:00:00Z")};
}

// Gives the ids r0, r1 and so on, all distinct, so the length of the list is what varies between
// cases.
std::vector<BankedReset> resets(int n) {
    std::vector<BankedReset> out;
    for (int i = 0; i < n; ++i) out.push_back({"r" + std::to_string(i), std::nullopt});
    return out;
}

// Three rules apply. Unavailable details go with any count, known or not. Known details need an
// observed count equal to the length of the list. Capped details need an observed count equal to
// their stated total, and that total may not be below the length of the list.
TEST(QuotaWalletTest, CountAndDetailsMustAgree) {
    using Obs = BankedResetCount::Observed;
    const BankedResetCount unknown{BankedResetCount::Unknown{UnknownReason::NotReported}};
    struct Case {
        BankedResetCount count;
        ResetDetails details;
        const char* error;  // nullptr: valid
    };
    // For capped details the count is held against the total, not the list: 4 against a total of 5
    // with two resets listed reports "5 reset details". In the last case count and total agree at
    // 1, but two resets are listed, so the error is about the total. A total of 3 with an unknown
    // count does not make up for the missing count.
    const Case cases[] = {
        {unknown, {ResetDetails::Unavailable{}}, nullptr},
        {unknown, {ResetDetails::Known{}}, "known or capped reset details require an observed reset count"},
        {unknown, {ResetDetails::Capped{resets(1), 3}}, "known or capped reset details require an observed reset count"},
        {{Obs{7}}, {ResetDetails::Unavailable{}}, nullptr},
        {{Obs{0}}, {ResetDetails::Known{}}, nullptr},
        {{Obs{2}}, {ResetDetails::Known{resets(2)}}, nullptr},
        {{Obs{3}}, {ResetDetails::Known{resets(2)}}, "observed reset count 3 disagrees with 2 reset details"},
        {{Obs{5}}, {ResetDetails::Capped{resets(2), 5}}, nullptr},
        {{Obs{4}}, {ResetDetails::Capped{resets(2), 5}}, "observed reset count 4 disagrees with 5 reset details"},
        {{Obs{1}}, {ResetDetails::Capped{resets(2), 1}}, "capped reset total 1 is below 2 reset details"},
    };
    for (const auto& c : cases) {
        auto w = QuotaWallet::from_wire(wallet(c.count, c.details));
        if (c.error == nullptr) {
            // The streamed message is evaluated only if the expectation fails, so error() is not
            // called on a good result.
            EXPECT_TRUE(w.ok()) << w.error().message();
        } else {
            ASSERT_FALSE(w.ok()) << c.error;
            EXPECT_EQ(w.error().message(), c.error);
        }
    }
}

TEST(ProviderTruthTest, RecordsMustNameTheirProviderExactly) {
    const Instant t = at("2026-03-01T10:00:00Z");
    // The record is valid on its own. Its provider name can first be held against an owner when it
    // is placed in a provider.
    auto spend = SpendRecord::from_wire({"s1", "Acme", money(1), t});
    ASSERT_TRUE(spend.ok());
    ProviderTruthWire wire;
    wire.stableProviderId = "acme";
    wire.providerReadAt = t;
    wire.spendRecords.push_back(*spend);
    auto p = ProviderTruth::from_wire(wire);
    ASSERT_FALSE(p.ok());
    // Ids are compared by exact case, so "Acme" is not a record of "acme". The message names the
    // record's id first.
    EXPECT_EQ(p.error().message(), "spend record providerId Acme does not match stableProviderId acme");

    // The same wire value still holds the mismatched spend record, so this also shows that the
    // blank provider id is reported before the records are looked at.
    wire.stableProviderId = " \xC2\x85 ";  // NEL counts as white space
    EXPECT_EQ(ProviderTruth::from_wire(wire).error().message(), "stableProviderId must not be empty");
}

// Going through create() computes the contentID, so an identifier mismatch cannot hide the
// contract error under test.
Expected<SnapshotEnvelope> envelope_of(std::vector<ProviderTruth> providers) {
    return SnapshotEnvelope::create(at("2026-03-01T10:00:00Z"), at("2026-03-01T10:00:01Z"), std::move(providers));
}

// The body is pasted in right after the date, so it must be empty or start with a comma. The id is
// not escaped and must already be valid inside a JSON string.
std::string provider_with(std::string_view id, std::string_view body) {
    return std::string(R"({"stableProviderId":")") + std::string(id) +
           R"(","providerReadAt":"2026-03-01T10:00:00Z")" + std::string(body) + "}";
}

TEST(EnvelopeContractTest, IdentifierRulesInTheirOrder) {
    // This record and the balance below share the id "dup" on purpose, to show that the two lists
    // do not collide with each other. Both name provider "p", so they fit just that provider.
    const std::string spend = R"({"stableRecordId":"dup","providerId":"p","amount":{"amountMinor":1,"currency":"USD","period":"oneTime","semantic":"spend"},"observedAt":"2026-03-01T10:00:00Z"})";
    const std::string balance = R"({"stableRecordId":"dup","providerId":"p","stablePoolId":"pool","balance":{"amountMinor":1,"currency":"USD","period":"oneTime","semantic":"balance"},"observedAt":"2026-03-01T10:00:00Z"})";
    const std::string pool = R"({"stablePoolId":"pool","origin":"purchased","balance":{"amountMinor":1,"currency":"USD","period":"oneTime","semantic":"balance"}})";
    struct Case {
        std::vector<std::string> providers;
        const char* error;
    };
    // Uniqueness has a scope. Provider ids are unique in the envelope, where "p" and " p" count as
    // different; window ids are unique within one provider, so "w" may occur under both p and q;
    // record ids are unique within their own list. An envelope without providers is valid. The
    // "\\t" reaches the JSON as an escaped tab and so makes a blank key.
    const std::vector<Case> cases = {
        {{}, nullptr},
        {{provider_with("p", ""), provider_with("p", "")}, "duplicate stableProviderId: p"},
        {{provider_with("p", ""), provider_with(" p", "")}, nullptr},
        {{provider_with("p", ",\"quotaWindows\":[" + window_json(" ") + "]")}, "stableWindowID must not be empty"},
        {{provider_with("p", ",\"quotaWindows\":[" + window_json("w", "\\t") + "]")},
         "providerWindowKey must not be empty"},
        {{provider_with("p", ",\"quotaWindows\":[" + window_json("w") + "," + window_json("w") + "]")},
         "duplicate stableWindowID: w"},
        {{provider_with("p", ",\"quotaWindows\":[" + window_json("w") + "]"),
          provider_with("q", ",\"quotaWindows\":[" + window_json("w") + "]")},
         nullptr},
        {{provider_with("p", ",\"spendRecords\":[" + spend + "," + spend + "]")},
         "duplicate spendRecords.stableRecordId: dup"},
        {{provider_with("p", ",\"spendRecords\":[" + spend + "],\"creditBalanceRecords\":[" + balance + "]")}, nullptr},
        {{provider_with("p", ",\"creditBalanceRecords\":[" + balance + "," + balance + "]")},
         "duplicate creditBalanceRecords.stableRecordId: dup"},
        // Pools are checked before banked resets: the duplicate pool wins over the blank reset.
        {{provider_with("p", R"(,"wallet":{"bankedResetCount":{"state":"observed","count":1},"resetDetails":{"state":"capped","resets":[{"stableResetId":" "}],"totalCount":1},"creditPools":[)" +
                                 pool + "," + pool + R"(],"refreshedAt":"2026-03-01T10:00:00Z"})")},
         "duplicate creditPools.stablePoolId: pool"},
        {{provider_with("p", R"(,"wallet":{"bankedResetCount":{"state":"observed","count":1},"resetDetails":{"state":"capped","resets":[{"stableResetId":" "}],"totalCount":1},"creditPools":[)" +
                                 pool + R"(],"refreshedAt":"2026-03-01T10:00:00Z"})")},
         "stableResetId must not be empty"},
        {{provider_with("p", R"(,"wallet":{"bankedResetCount":{"state":"observed","count":2},"resetDetails":{"state":"known","resets":[{"stableResetId":"r"},{"stableResetId":"r"}]},"refreshedAt":"2026-03-01T10:00:00Z"})")},
         "duplicate stableResetId: r"},
    };
    for (const auto& c : cases) {
        std::vector<ProviderTruth> providers;
        // Duplicate and blank ids inside a provider do not stop it from being read; they come to
        // light when the envelope is built from it.
        for (const auto& p : c.providers) providers.push_back(provider(p));
        auto e = envelope_of(providers);
        if (c.error == nullptr) {
            EXPECT_TRUE(e.ok()) << e.error().message();
        } else {
            ASSERT_FALSE(e.ok()) << c.error;
            EXPECT_EQ(e.error().message(), c.error);
        }
    }
}

TEST(EnvelopeContractTest, SchemaVersionIsCheckedBeforeAnyProvider) {
    SnapshotEnvelopeWire wire;
    wire.schemaVersion = 3;
    // The providers are duplicates on purpose: if they were checked before the version, the error
    // would name the duplicate id instead.
    wire.providers = {simple_provider("p"), simple_provider("p")};
    auto e = SnapshotEnvelope::from_wire(wire);
    ASSERT_FALSE(e.ok());
    EXPECT_EQ(e.error().kind, K::UnsupportedSchema);
    EXPECT_EQ(e.error().message(), "unsupported Usage Truth schemaVersion: 3");
    // The contract check can be called without an envelope and reports the same kind of error for
    // the same providers.
    EXPECT_EQ(validate_contract(3, wire.providers).error().kind, K::UnsupportedSchema);
}

}  // namespace
}  // namespace corvane_models::truth_v2
