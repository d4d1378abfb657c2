// Reading and writing the JSON form.
#include <gtest/gtest.h>

#include "core/models/json/json_writers.h"
#include "core/models/truth/tests/truth_test_support.h"

namespace corvane_models::truth_v2 {
namespace {

using namespace testing;
using corvane_json::JsonErrorKind;

constexpr const char* kKnownUsed =
    R"({"state":"known","value":{"basisPoints":2500},"source":"providerApi","confidence":"official","providerReadAt":"2026-03-01T10:00:00Z"})";

// A missing status means complete and missing lists mean empty. The writer puts these defaults out
// in full but leaves out an absent wallet, so the text read and the text written differ while the
// model is the same.
TEST(TruthReaderTest, MinimalProviderReadsWithDefaultsAndWritesThemOut) {
    auto p = provider(R"({"stableProviderId":"p","providerReadAt":"2026-03-01T10:00:00Z"})");
    EXPECT_TRUE(std::holds_alternative<ProviderTruthStatus::Complete>(p.status().state));
    EXPECT_TRUE(p.quotaWindows().empty());
    EXPECT_FALSE(p.wallet().has_value());
    EXPECT_EQ(write_provider_truth(p),
              R"({"stableProviderId":"p","providerReadAt":"2026-03-01T10:00:00Z","status":{"state":"complete"},)"
              R"("quotaWindows":[],"spendRecords":[],"creditBalanceRecords":[]})");
}

TEST(TruthReaderTest, UnknownKeysAreSkippedAtEveryLevel) {
    // Some extras look like real members. "stableWindowId" differs from the required
    // "stableWindowID" only in case, and "reason" belongs to another metric state; both must be
    // skipped without disturbing the values beside them.
    const std::string withExtras =
        R"({"extra":{"deep":[1,2]},"stableProviderId":"p","providerReadAt":"2026-03-01T10:00:00Z",)"
        R"("status":{"state":"partial","errors":["auth"],"errorClass":"network","note":1},)"
        R"("quotaWindows":[{"stableWindowID":"w","stableWindowId":"ignored","providerWindowKey":"k","kind":"x","scope":"y","period":"fixed",)"
        R"("usedPercent":{"state":"known","value":{"basisPoints":10,"x":true},"source":"providerApi","confidence":"official","providerReadAt":"2026-03-01T10:00:00Z","reason":"redacted"},)"
        R"("reset":{"state":"known","value":{},"source":"derived","confidence":"derived","providerReadAt":"2026-03-01T10:00:00Z"}}],)"
        R"("spendRecords":[{"stableRecordId":"s","providerId":"p","amount":{"amountMinor":1,"currency":"usd","period":"oneTime","semantic":"spend","fx":1.5},"observedAt":"2026-03-01T10:00:00Z","z":null}]})";
    auto p = provider(withExtras);
    // errorClass belongs to the error state. Under partial it is just an unknown key, so "network"
    // does not reach the list.
    EXPECT_EQ(std::get<ProviderTruthStatus::Partial>(p.status().state).errors,
              std::vector<TruthErrorClass>{TruthErrorClass::Auth});
    EXPECT_EQ(p.spendRecords()[0].amount().currency(), "USD");
    const auto& reset = std::get<MetricState<ResetValue>::Known>(p.quotaWindows()[0].reset.state);
    // A known reset with an empty value object is valid: it is known that there is no reset time.
    // The state stays known rather than turning into unknown.
    EXPECT_EQ(reset.value, ResetValue{});
    // The missing time is written as an explicit null, not left out.
    EXPECT_EQ(to_json(p.quotaWindows()[0].reset)["value"].dump(), R"({"resetsAt":null})");
}

TEST(TruthReaderTest, ArrayFormReadsLikeTheObjectForm) {
    // Positions stand for amountMinor, currency, period and semantic, in that order. The currency
    // goes through the same normalisation as in the object form, so "usd" equals "USD".
    const auto fromArray = read_ok(R"([100,"usd","oneTime","spend"])", read_money_value);
    EXPECT_EQ(fromArray, read_ok(R"({"amountMinor":100,"currency":"USD","period":"oneTime","semantic":"spend"})",
                                 read_money_value));
    // A provider may stop after its required positions; a tagged value puts its tag first.
    auto p = read_ok(R"(["p","2026-03-01T10:00:00Z",["partial",["auth"]]])", read_provider_truth);
    // The array stopped after the status, so the lists and the wallet took their defaults. Within
    // the status, "partial" is the tag and the nested list is its one field.
    EXPECT_TRUE(std::holds_alternative<ProviderTruthStatus::Partial>(p.status().state));
    // The tag takes the first position and the count the second, matching
    // {"state":"observed","count":3}.
    EXPECT_EQ(read_ok(R"(["observed",3])", read_banked_reset_count).state,
              BankedResetCount{BankedResetCount::Observed{3}}.state);
    EXPECT_EQ(read_ok(R"(["2026-03-01T10:00:00Z"])", read_reset_value).resetsAt, at("2026-03-01T10:00:00Z"));

    const char* wrongLength[] = {
        R"([100,"usd","oneTime"])",  // money value one short
        R"([100,"usd","oneTime","spend",1])",
    };
    // The money value has no optional tail, so one element too few and one too many are refused
    // alike.
    for (const char* text : wrongLength) EXPECT_EQ(read_error_kind(text, read_money_value), JsonErrorKind::WrongLength);
    EXPECT_EQ(read_error_kind(R"(["pool-1","purchased"])", read_credit_pool), JsonErrorKind::WrongLength);
    EXPECT_EQ(read_error_kind(R"(["observed"])", read_banked_reset_count), JsonErrorKind::WrongLength);
    // The complete state has no fields, so anything after its tag is one element too many.
    EXPECT_EQ(read_error_kind(R"(["complete",1])", read_provider_truth_status), JsonErrorKind::WrongLength);
    // Arrays are stricter than objects here: a reset object may hold just stableResetId, but the
    // array form needs its second position as well.
    EXPECT_EQ(read_error_kind(R"(["r1"])", read_banked_reset), JsonErrorKind::WrongLength);
    EXPECT_EQ(read_error_kind(R"([])", read_reset_value), JsonErrorKind::WrongLength);
    // With a tagged value an empty array lacks the tag itself, which counts as a missing key; the
    // untagged reset value above reports a wrong length instead.
    EXPECT_EQ(read_error_kind(R"([])", read_banked_reset_count), JsonErrorKind::MissingKey);
}

TEST(TruthReaderTest, EnumerationsAsStringsOrSingleKeyObjects) {
    // Names match by exact case. For the quota period an unfamiliar name is not an error:
    // "Rolling" and "weekly" read as Unknown. The object form needs exactly one key, so {} and two
    // keys are both a bad value, while a wrong value beside the single key is a wrong kind.
    struct Case {
        const char* text;
        int expected;  // -1: refused
        // Looked at only when expected is -1; the readable cases leave it at its default.
        JsonErrorKind kind;
    };
    // Quota period outside a tagged body: only null beside the name.
    const Case periods[] = {
        {R"("rolling")", static_cast<int>(QuotaPeriod::Rolling), {}},
        {R"("Rolling")", static_cast<int>(QuotaPeriod::Unknown), {}},
        {R"("unknown")", static_cast<int>(QuotaPeriod::Unknown), {}},
        {R"({"fixed":null})", static_cast<int>(QuotaPeriod::Fixed), {}},
        {R"({"weekly":null})", static_cast<int>(QuotaPeriod::Unknown), {}},
        {R"({"fixed":{}})", -1, JsonErrorKind::WrongKind},
        {R"({"fixed":1})", -1, JsonErrorKind::WrongKind},
        {R"({})", -1, JsonErrorKind::BadValue},
        {R"({"fixed":null,"rolling":null})", -1, JsonErrorKind::BadValue},
        {R"(3)", -1, JsonErrorKind::WrongKind},
    };
    for (const auto& c : periods) {
        // The cast to int lets one column hold either an enumerator or the -1 that marks a
        // refusal.
        if (c.expected >= 0)
            EXPECT_EQ(static_cast<int>(read_ok(c.text, read_quota_period)), c.expected) << c.text;
        else
            EXPECT_EQ(read_error_kind(c.text, read_quota_period), c.kind) << c.text;
    }
    // Inside a tagged body an empty object stands for null too.
    EXPECT_EQ(read_ok(R"({"auth":{}})", [](const nlohmann::json& v) { return read_truth_error_class(v, true); }),
              TruthErrorClass::Auth);
    // The status reader applies the in-body rule to its nested error class, so {"auth":{}} passes
    // here although {"fixed":{}} is refused in the table above.
    EXPECT_EQ(read_ok(R"({"state":"error","errorClass":{"auth":{}}})", read_provider_truth_status).state,
              ProviderTruthStatus{ProviderTruthStatus::Error{TruthErrorClass::Auth}}.state);
    // MoneySemantic has no catch-all.
    EXPECT_EQ(read_ok(R"({"price":null})", read_money_semantic), MoneySemantic::Price);
    // An unknown meaning of an amount is refused outright instead of being kept as Unknown, and so
    // is a known name in the wrong case.
    EXPECT_EQ(read_error_kind(R"("refund")", read_money_semantic), JsonErrorKind::UnknownVariant);
    EXPECT_EQ(read_error_kind(R"("Spend")", read_money_semantic), JsonErrorKind::UnknownVariant);
    // Origin, period and source do have a catch-all, so an unfamiliar name such as "gift" does not
    // fail the document around it.
    EXPECT_EQ(read_ok(R"("gift")", read_credit_origin), CreditOrigin::Unknown);
    EXPECT_EQ(read_ok(R"("fortnightly")", read_money_period), MoneyPeriod::Unknown);
    EXPECT_EQ(read_ok(R"("providerapi")", [](const nlohmann::json& v) { return read_truth_source(v); }),
              TruthSource::Unknown);
}

TEST(TruthReaderTest, RefusalsByKind) {
    struct Case {
        std::string text;
        JsonErrorKind kind;
        std::string messagePart;  // conversion texts must arrive unchanged
    };
    // Builds a quota window that is valid apart from the given used-percent text, so the error has
    // to come from that member.
    auto window = [](std::string used) {
        return std::string(R"({"stableWindowID":"w","providerWindowKey":"k","kind":"x","scope":"y","period":"fixed","usedPercent":)") +
               used + R"(,"reset":{"state":"unknown","reason":"notReported"}})";
    };
    // Takes the number as raw JSON text, so spellings such as 5000.0 reach the reader exactly as
    // written.
    auto usedWith = [](std::string bp) {
        return std::string(R"({"state":"known","value":{"basisPoints":)") + bp +
               R"(},"source":"providerApi","confidence":"official","providerReadAt":"2026-03-01T10:00:00Z"})";
    };
    // The first four cases fail at different stages. 65536 and -1 are refused as numbers by the
    // reader, 5000.0 has the wrong kind although it is whole, and 10001 gets through the reader
    // and is then refused by the conversion with its own text. The last case also lacks
    // usedPercent and reset, but stableWindowID is the one reported.
    const std::vector<Case> cases = {
        {window(usedWith("10001")), JsonErrorKind::ConversionFailure,
         "used percent basis points must be between 0 and 10000, got 10001"},
        {window(usedWith("65536")), JsonErrorKind::BadValue, ""},
        {window(usedWith("-1")), JsonErrorKind::BadValue, ""},
        {window(usedWith("5000.0")), JsonErrorKind::WrongKind, ""},
        {window(R"({"State":"known"})"), JsonErrorKind::MissingKey, "state"},
        {window(R"({"state":"Known"})"), JsonErrorKind::UnknownVariant, ""},
        {window(R"({"state":"pending"})"), JsonErrorKind::UnknownVariant, ""},
        {window(R"({"state":1})"), JsonErrorKind::WrongKind, ""},
        {window(R"("known")"), JsonErrorKind::WrongKind, ""},
        {window(R"({"state":"known"})"), JsonErrorKind::MissingKey, "value"},
        // stale carries lastKnown, not value; error's lastKnown is an observation.
        {window(R"({"state":"stale","value":{"basisPoints":1},"source":"derived","confidence":"derived","providerReadAt":"2026-03-01T10:00:00Z"})"),
         JsonErrorKind::MissingKey, "lastKnown"},
        {window(R"({"state":"error","lastKnown":{"basisPoints":1},"errorClass":"auth"})"), JsonErrorKind::MissingKey,
         "value"},
        {window(R"({"state":"error","lastKnown":{"value":{"basisPoints":10001},"source":"derived","confidence":"derived","providerReadAt":"2026-03-01T10:00:00Z"},"errorClass":"auth"})"),
         JsonErrorKind::ConversionFailure, "used percent basis points must be between 0 and 10000, got 10001"},
        {R"({"stableWindowId":"w","providerWindowKey":"k","kind":"x","scope":"y","period":"fixed"})",
         JsonErrorKind::MissingKey, "stableWindowID"},
    };
    for (const auto& c : cases) {
        const auto value = tree(c.text);
        // The readers return plain values, so read_document is what turns a refusal into a result
        // whose kind and message can be inspected.
        auto r = corvane_json::read_document([&] { return read_quota_window(value); });
        ASSERT_FALSE(r.ok()) << c.text;
        EXPECT_EQ(r.error().kind, c.kind) << c.text << " -> " << r.error().message;
        // Conversion messages are compared whole. For the other kinds it is enough that the
        // message contains the named key, and an empty part leaves just the kind to check.
        if (c.kind == JsonErrorKind::ConversionFailure) {
            EXPECT_EQ(r.error().message, c.messagePart);
        } else if (!c.messagePart.empty()) {
            EXPECT_NE(r.error().message.find(c.messagePart), std::string::npos) << r.error().message;
        }
    }
}

TEST(TruthReaderTest, NullAndDefaultRulesOfTheProvider) {
    const std::string base = R"("stableProviderId":"p","providerReadAt":"2026-03-01T10:00:00Z")";
    // Null is not the same as absent: these four members have defaults when left out, yet an
    // explicit null is refused. The wallet below differs, since its null reads as no wallet.
    for (const char* key : {"status", "quotaWindows", "spendRecords", "creditBalanceRecords"}) {
        EXPECT_EQ(read_error_kind("{" + base + ",\"" + key + "\":null}", read_provider_truth), JsonErrorKind::WrongKind)
            << key;
    }
    // Status is a tagged body, so the bare string that plain enumerations accept does not work
    // here.
    EXPECT_EQ(read_error_kind("{" + base + R"(,"status":"complete"})", read_provider_truth), JsonErrorKind::WrongKind);
    EXPECT_FALSE(provider("{" + base + R"(,"wallet":null})").wallet().has_value());
    // The partial state has no default for its errors. The list must be present, though it may be
    // empty, as the next case shows.
    EXPECT_EQ(read_error_kind("{" + base + R"(,"status":{"state":"partial"}})", read_provider_truth),
              JsonErrorKind::MissingKey);
    auto emptyPartial = provider("{" + base + R"(,"status":{"state":"partial","errors":[]}})");
    EXPECT_TRUE(std::get<ProviderTruthStatus::Partial>(emptyPartial.status().state).errors.empty());
    // A bad money value in a record fails the provider with the conversion text.
    EXPECT_EQ(read_error("{" + base + R"(,"spendRecords":[{"stableRecordId":"s","providerId":"p","amount":{"amountMinor":9007199254740992,"currency":"","period":"oneTime","semantic":"spend"},"observedAt":"2026-03-01T10:00:00Z"}]})",
                         read_provider_truth),
              "amountMinor must be within the I-JSON safe integer range, got 9007199254740992");
    EXPECT_EQ(read_error_kind(R"({"amountMinor":1.0,"currency":"USD","period":"oneTime","semantic":"spend"})",
                              read_money_value),
              JsonErrorKind::WrongKind);
    // 9223372036854775808 is 2^63, one more than a signed 64-bit integer can hold. It fails as a
    // bad value in the reader, before the narrower I-JSON range check could report it.
    EXPECT_EQ(read_error_kind(R"({"amountMinor":9223372036854775808,"currency":"USD","period":"oneTime","semantic":"spend"})",
                              read_money_value),
              JsonErrorKind::BadValue);  // above the i64 range
    // 4294967296 is 2^32, one more than an unsigned 32-bit count can hold.
    EXPECT_EQ(read_error_kind(R"({"state":"observed","count":4294967296})", read_banked_reset_count),
              JsonErrorKind::BadValue);
    // refreshedAt is required, and null does not stand in for it.
    EXPECT_EQ(read_error_kind(R"({"bankedResetCount":{"state":"unknown","reason":"x"},"resetDetails":{"state":"unavailable","reason":"x"},"refreshedAt":null})",
                              read_quota_wallet),
              JsonErrorKind::WrongKind);
    // The JSON itself is well formed; the wallet's own rule refuses it. Even an empty known list
    // needs an observed count, here of zero.
    EXPECT_EQ(read_error(R"({"bankedResetCount":{"state":"unknown","reason":"x"},"resetDetails":{"state":"known","resets":[]},"refreshedAt":"2026-03-01T10:00:00Z"})",
                         read_quota_wallet),
              "known or capped reset details require an observed reset count");
}

TEST(TruthWriterTest, AbsentMembersAndDatesAsWritten) {
    // The input mixes key order, an offset date, a short fraction, unfamiliar names and explicit
    // nulls, so one comparison covers how they are all normalised.
    auto w = read_ok(R"({"reset":{"state":"known","value":{"resetsAt":"2026-03-01T12:00:00+02:00"},"source":"x","confidence":"y","providerReadAt":"2026-03-01T10:00:00.1Z"},)"
                     R"("usedPercent":{"state":"error","errorClass":"auth","lastKnown":null},"period":"calendarWeek","scope":"s","kind":"k","providerWindowKey":"pk","stableWindowID":"w","durationSeconds":null})",
                     read_quota_window);
    EXPECT_FALSE(w.durationSeconds.has_value());
    // This writer sorts keys. 12:00 at +02:00 comes out as 10:00Z, .1 as .100, and source "x" and
    // confidence "y" as unknown. The null durationSeconds and lastKnown are left out altogether.
    EXPECT_EQ(corvane_json::write_json_tree(to_json(w)),
              R"({"kind":"k","period":"calendarWeek","providerWindowKey":"pk",)"
              R"("reset":{"confidence":"unknown","providerReadAt":"2026-03-01T10:00:00.100Z","source":"unknown","state":"known","value":{"resetsAt":"2026-03-01T10:00:00Z"}},)"
              R"("scope":"s","stableWindowID":"w","usedPercent":{"errorClass":"auth","state":"error"}})");

    auto pool = read_ok(R"({"stablePoolId":"p","origin":"gift","balance":{"amountMinor":-5,"currency":" eur ","period":"x","semantic":"balance"}})",
                        read_credit_pool);
    // Absent members do not share one rule: expiresAt is written as null, whereas durationSeconds
    // above is omitted. A negative balance is kept, and the currency is trimmed and upper-cased.
    EXPECT_EQ(corvane_json::write_json_tree(to_json(pool)),
              R"({"balance":{"amountMinor":-5,"currency":"EUR","period":"unknown","semantic":"balance"},"expiresAt":null,"origin":"unknown","stablePoolId":"p"})");
}

TEST(TruthDocumentTest, SchemaVersionProbeComesFirst) {
    struct Case {
        const char* text;
        TruthDocumentErrorKind kind;
    };
    // The table follows the stages of reading. Broken JSON, including trailing text, fails first.
    // Then the version: a number other than the integer 2 is unsupported, even 2.0, while a
    // string, a missing version or a non-object breaks the contract. Members are read after that,
    // so "not read" does no harm under version 3. A provider without its date is a read failure,
    // and a document that reads but carries a wrong contentID is rejected.
    const Case cases[] = {
        {R"({"schemaVersion":2.0,"providers":[{}]})", TruthDocumentErrorKind::UnsupportedSchema},
        {R"({"schemaVersion":3,"providers":"not read"})", TruthDocumentErrorKind::UnsupportedSchema},
        {R"({"schemaVersion":-2})", TruthDocumentErrorKind::UnsupportedSchema},
        {R"({"schemaVersion":"2"})", TruthDocumentErrorKind::InvalidContract},
        {R"({"providers":[]})", TruthDocumentErrorKind::InvalidContract},
        {R"([2])", TruthDocumentErrorKind::InvalidContract},
        {R"({"schemaVersion":2} x)", TruthDocumentErrorKind::MalformedJson},
        {R"({"schemaVersion":2,"contentID":"x","snapshotContentAt":"2026-03-01T10:00:00Z","snapshotTransportAt":"2026-03-01T10:00:00Z","providers":[{"stableProviderId":"p"}]})",
         TruthDocumentErrorKind::ReadFailure},
        {R"({"schemaVersion":2,"contentID":"x","snapshotContentAt":"2026-03-01T10:00:00Z","snapshotTransportAt":"2026-03-01T10:00:00Z","providers":[]})",
         TruthDocumentErrorKind::Rejected},
    };
    for (const auto& c : cases) {
        auto r = read_usage_truth_v2_document(c.text);
        ASSERT_FALSE(r.ok()) << c.text;
        EXPECT_EQ(r.error().kind, c.kind) << c.text << ": " << r.error().message;
    }
}

TEST(TruthDocumentTest, WrittenDocumentReadsBackInAnyKeyOrder) {
    auto e = SnapshotEnvelope::create(at("2026-03-01T10:00:00Z"), at("2026-03-01T10:00:00Z"),
                                      {provider(std::string(R"({"stableProviderId":"p","providerReadAt":"2026-03-01T10:00:00Z","quotaWindows":[)") +
                                                window_json("w") + "]}")});
    ASSERT_TRUE(e.ok());
    const std::string text = write_usage_truth_v2(*e);
    // rfind with position 0 is a prefix test. This writer puts schemaVersion and contentID first
    // instead of sorting the keys.
    EXPECT_EQ(text.rfind(R"({"schemaVersion":2,"contentID":")", 0), 0u);
    auto back = read_usage_truth_v2_document(text);
    ASSERT_TRUE(back.ok()) << back.error().message;
    EXPECT_EQ(*back, *e);
    // Writing again gives the same bytes, so a read and write cycle does not alter a stored
    // document.
    EXPECT_EQ(write_usage_truth_v2(*back), text);
    // Sorted keys (the state file's form) read the same.
    auto sorted = read_usage_truth_v2_document(corvane_json::write_json_tree(to_json(*e)));
    ASSERT_TRUE(sorted.ok());
    EXPECT_EQ(*sorted, *e);
}

}  // namespace
}  // namespace corvane_models::truth_v2
