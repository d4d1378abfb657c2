// Price, usage-truth and mobile-snapshot operations through their exported
// entry points.
#include <chrono>
#include <cmath>

#include <date/date.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "core/ffi/ffi_mobile_records.h"
#include "core/ffi/ffi_truth_records.h"
#include "core/ffi/tests/ops_abi_support.h"
#include "testing/resident_memory.h"

using namespace corvane_ffi;
using namespace ops_test;

namespace {

// Wraps the export so that an unknown model arrives as an empty optional. EXPECT_EQ of the result
// against a plain double then fails for an empty value as well as for a different one.
std::optional<double> estimate(std::string_view model, std::uint32_t in, std::uint32_t out) {
    CallStatus s = fresh_status();
    return decoded<std::optional<double>>(corvane_ffi_fn_func_estimate_cost(text_arg(model), in, out, &s), s);
}

// Costs are compared with exact equality, not with a tolerance, so a change in the order of
// multiplying, dividing or adding inside the estimate can fail this test although the prices stay
// the same. The expected figures agree with 0.15 and 0.60 per million input and output tokens for
// the first model, and 1 and 5 for the second: 1000 in and 500 out give 0.001 + 0.0025 = 0.0035.
TEST(OpsPrices, EstimatesAreTheExactDoublesOfTheTable) {
    EXPECT_EQ(estimate("gpt-4o-mini", 7, 0), 1.05e-06);
    EXPECT_EQ(estimate("gpt-4o-mini", 3, 7), 4.6499999999999995e-06);
    EXPECT_EQ(estimate("gpt-4o-mini", 1000000, 1000000), 0.75);
    EXPECT_EQ(estimate("claude-haiku-4-5", 1000, 500), 0.0035);
    // The largest 32-bit counts: 4294967295 tokens each way at 1 + 5 per million come to about
    // 25769.80377. A token sum or product kept in 32 bits would wrap and give a far smaller
    // figure.
    EXPECT_EQ(estimate("claude-haiku-4-5", 4294967295u, 4294967295u), 25769.803770000006);
    EXPECT_EQ(estimate("claude-haiku-4-5", 0, 0), 0.0);
    // Names match exactly: a different case, a trailing space, a mere prefix of a known name and
    // the empty text are all unknown. Being unknown is an ordinary answer, so the status code
    // stays 0.
    for (const char* unknown : {"GPT-4o-mini", "gpt-4o-mini ", "gpt-4o", ""}) {
        EXPECT_FALSE(estimate(unknown, 1, 1).has_value()) << unknown;
        CallStatus s = fresh_status();
        EXPECT_EQ(corvane_ffi_fn_func_is_known_model(text_arg(unknown), &s), 0) << unknown;
        EXPECT_EQ(s.code, 0);
    }
    CallStatus s = fresh_status();
    EXPECT_EQ(corvane_ffi_fn_func_is_known_model(text_arg("claude-haiku-4-5"), &s), 1);
    EXPECT_EQ(decoded_text(corvane_ffi_fn_func_library_version(&s), s), "0.1.0");
}

// ----- usage truth v2 -----

std::string iso_at(std::chrono::system_clock::time_point t) {
    // Flooring to seconds matters for the text too: %T prints fractional digits when the time
    // point is finer than a second. Truncation also means the written time can lie up to a second
    // before `t`.
    return date::format("%FT%TZ", date::floor<std::chrono::seconds>(t));
}

// `content` and `transport` are ISO texts passed on unparsed, so tests can also hand in texts that
// are not times at all.
UsageTruthV2BuildResult build(const std::string& state, const std::string& content, const std::string& transport) {
    CallStatus s = fresh_status();
    return decoded<UsageTruthV2BuildResult>(corvane_ffi_fn_func_build_usage_truth_v2_from_legacy_state_json(
                                                text_arg(state), text_arg(content), text_arg(transport), &s),
                                            s);
}

// An envelope without providers, content time a minute ago.
std::string empty_envelope() {
    // The same instant serves as content and transport time. Being a minute old, it leaves room
    // for callers to advance the transport to a later time, including the present.
    const auto at = iso_at(std::chrono::system_clock::now() - std::chrono::minutes(1));
    auto r = build(R"({"providers":[]})", at, at);
    auto* built = std::get_if<UsageTruthV2BuildResult::Built>(&r.value);
    EXPECT_NE(built, nullptr);
    // EXPECT_NE does not stop the function, so the pointer is tested again here. After a failed
    // build the caller gets an empty string.
    return built ? built->rawJson : std::string();
}

UsageTruthV2TransportResult advance_transport(const std::string& raw, const std::string& at) {
    CallStatus s = fresh_status();
    return decoded<UsageTruthV2TransportResult>(
        corvane_ffi_fn_func_advance_usage_truth_v2_transport(text_arg(raw), text_arg(at), &s), s);
}

// Empty means the result held some other alternative than Rejected. Comparing it with an expected
// code then fails cleanly, with no need to unpack the variant first.
std::optional<UsageTruthV2OperationErrorCode> rejection(const UsageTruthV2TransportResult& r) {
    if (auto* x = std::get_if<UsageTruthV2TransportResult::Rejected>(&r.value)) return x->code;
    return std::nullopt;
}

// The bridge allows a transport time up to 300 s past its own clock, read
// during the call. A time written `ahead` whole seconds past a clock read
// before the call is past that only while the call comes less than
// ahead - 300 s later (less the truncation): a try that a slow run made
// later than that proves nothing and is made again.
template <class Call>
auto past_the_tolerance(std::chrono::seconds ahead, Call call) {
    // No exit condition stands in the loop header: the return inside ends it, on the 20th try at
    // the latest.
    for (int attempt = 1;; ++attempt) {
        // Flooring eats into the margin. With `ahead` = 301 and a clock at 10.9 s, the time
        // written is 311 s while the tolerance ends at 310.9 s, so only 0.1 s is left for the
        // call. With 302 the margin is between one and two seconds.
        const auto transport = date::floor<std::chrono::seconds>(std::chrono::system_clock::now() + ahead);
        auto result = call(iso_at(transport));
        // The clock is read again after the call. If the transport time is still beyond the
        // tolerance now, it was so at the earlier moment when the bridge read its clock, and the
        // result counts. The 20th result is returned whatever the clock says, so a persistently
        // slow machine ends in a failed expectation, not an endless loop.
        if (transport > std::chrono::system_clock::now() + std::chrono::seconds(300) || attempt == 20) return result;
    }
}

TEST(OpsUsageTruth, BuildFromLegacyStateChecksInputsInOrder) {
    const auto now = std::chrono::system_clock::now();
    const auto at = iso_at(now);
    auto built = build(R"({"providers":[]})", at, at);  // equal clocks build
    auto* b = std::get_if<UsageTruthV2BuildResult::Built>(&built.value);
    ASSERT_NE(b, nullptr);
    // rfind with position 0 can match only at the start, so this is a prefix check. It pins the
    // order of the first two members as well as their names.
    EXPECT_EQ(b->rawJson.rfind(R"({"schemaVersion":2,"contentID":")", 0), 0u) << b->rawJson;
    EXPECT_EQ(b->contentId.size(), 64u);
    using C = UsageTruthV2OperationErrorCode;
    struct Case {
        std::string state, content, transport;
        C code;
    };
    // The first row is wrong in all three arguments and still reports MalformedJson, which shows
    // that the state is parsed before the times are judged. The second row is valid JSON but an
    // array, not an object. In the last row both times are readable and the transport lies exactly
    // one second before the content.
    const std::vector<Case> cases = {
        {"{", "nope", "nope", C::MalformedJson},
        {"[]", at, at, C::InvalidContract},
        {R"({"providers":[]})", "nope", at, C::InvalidTimestamp},
        {R"({"providers":[]})", at, iso_at(now - std::chrono::seconds(1)), C::InvalidClockOrder},
    };
    for (const auto& c : cases) {
        auto r = build(c.state, c.content, c.transport);
        auto* inv = std::get_if<UsageTruthV2BuildResult::Invalid>(&r.value);
        // ASSERT_NE, not EXPECT_NE, because the next line dereferences the pointer. It ends the
        // whole test, so later rows are not run after a row of the wrong kind.
        ASSERT_NE(inv, nullptr) << c.state << " " << c.transport;
        EXPECT_EQ(inv->code, c.code) << c.state << " " << c.transport;
    }
    // 301 s ahead of the call's clock is past the tolerance.
    auto future = past_the_tolerance(std::chrono::seconds(301),
                                     [&](const std::string& transport) { return build(R"({"providers":[]})", at, transport); });
    auto* inv = std::get_if<UsageTruthV2BuildResult::Invalid>(&future.value);
    ASSERT_NE(inv, nullptr);
    EXPECT_EQ(inv->code, C::FutureTransport);
}

TEST(OpsUsageTruth, AdvanceAcceptsUpToThreeHundredSecondsAheadAndOnlyForward) {
    const std::string raw = empty_envelope();
    auto doc = nlohmann::json::parse(raw);
    // The transport time is read out of the envelope itself, so the next check repeats the instant
    // in the spelling the builder wrote.
    const std::string stored = doc["snapshotTransportAt"];
    // The same instant again does not advance.
    EXPECT_EQ(rejection(advance_transport(raw, stored)), UsageTruthV2OperationErrorCode::NonMonotonicTransport);
    EXPECT_EQ(rejection(advance_transport(raw, "yesterday")), UsageTruthV2OperationErrorCode::InvalidTimestamp);
    EXPECT_EQ(rejection(advance_transport("{", iso_at(std::chrono::system_clock::now()))),
              UsageTruthV2OperationErrorCode::MalformedJson);
    // Whole seconds ahead of a clock read before the call: +302 s is past the
    // tolerance (tried again if the call came too late to show it), +299 s
    // always within it.
    const auto now = std::chrono::system_clock::now();
    EXPECT_EQ(rejection(past_the_tolerance(std::chrono::seconds(302),
                                           [&](const std::string& at) { return advance_transport(raw, at); })),
              UsageTruthV2OperationErrorCode::FutureTransport);
    // `now` was read before the retries above. Time spent there only brings this instant closer to
    // the bridge's clock, so the distance at the call is 299 s or less.
    auto ok = advance_transport(raw, iso_at(now + std::chrono::seconds(299)));
    auto* a = std::get_if<UsageTruthV2TransportResult::Advanced>(&ok.value);
    ASSERT_NE(a, nullptr);
    // Advancing moves the transport time but leaves the content identity as it was in the input
    // envelope.
    EXPECT_EQ(a->contentId, doc["contentID"]);
    // The time went in with a "Z" suffix and comes back with a numeric offset, so comparing the
    // two texts directly would not work. The last six characters are exactly "+00:00".
    EXPECT_EQ(a->snapshotTransportAtIso.substr(a->snapshotTransportAtIso.size() - 6), "+00:00");
}

UsageTruthV2Validation validate(const std::optional<std::string>& raw) {
    CallStatus s = fresh_status();
    return decoded<UsageTruthV2Validation>(corvane_ffi_fn_func_validate_usage_truth_v2_json(value_arg(raw), &s), s);
}

TEST(OpsUsageTruth, ValidationCodes) {
    const std::string raw = empty_envelope();
    EXPECT_TRUE(std::holds_alternative<UsageTruthV2Validation::Absent>(validate(std::nullopt).value));
    auto valid = validate(raw);
    auto* v = std::get_if<UsageTruthV2Validation::Valid>(&valid.value);
    ASSERT_NE(v, nullptr);
    // The accepted text comes back byte for byte, not reserialized.
    EXPECT_EQ(v->rawJson, raw);

    // Each call parses `raw` anew, so a case differs from the valid envelope in one member and
    // changes do not pile up. dump() also writes the keys in sorted order, which is not the order
    // the builder uses.
    auto with = [&](const char* member, nlohmann::json value) {
        auto doc = nlohmann::json::parse(raw);
        doc[member] = value;
        return doc.dump();
    };
    using C = UsageTruthV2ValidationErrorCode;
    // The kind of the version value decides the code: 2.0 and 3 are numbers but not the integer 2,
    // hence UnsupportedSchema, while the string "2" has the wrong type and breaks the contract.
    // The last row has a contentID of the right length that does not belong to the content.
    const std::vector<std::pair<std::string, C>> cases = {
        {"not json", C::MalformedJson},
        {with("schemaVersion", 2.0), C::UnsupportedSchema},
        {with("schemaVersion", 3), C::UnsupportedSchema},
        {with("schemaVersion", "2"), C::InvalidContract},
        {"[2]", C::InvalidContract},
        {with("contentID", std::string(64, 'a')), C::ContentIdentity},
    };
    for (const auto& [text, code] : cases) {
        auto r = validate(text);
        auto* inv = std::get_if<UsageTruthV2Validation::Invalid>(&r.value);
        ASSERT_NE(inv, nullptr) << text;
        EXPECT_EQ(inv->code, code) << text;
    }
    // One value only: a NUL byte and more after the document are no longer taken
    // for the end of the text (nor handed back inside it).
    for (const std::string& tail : {std::string("\0", 1), std::string("\0garbage", 8), std::string("\0{}", 3)}) {
        // The tails are built with explicit lengths because a std::string made from a plain
        // literal would stop at the NUL and be empty. "\0garbage" is one NUL plus seven letters,
        // hence 8.
        auto r = validate(raw + tail);
        auto* inv = std::get_if<UsageTruthV2Validation::Invalid>(&r.value);
        ASSERT_NE(inv, nullptr) << tail.size();
        EXPECT_EQ(inv->code, C::MalformedJson);
    }
    CallStatus s = fresh_status();
    auto projected = decoded<UsageTruthV2AppleProjection>(
        corvane_ffi_fn_func_project_usage_truth_v2_for_apple(value_arg(std::optional<std::string>(raw)), &s), s);
    auto* p = std::get_if<UsageTruthV2AppleProjection::Valid>(&projected.value);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->snapshot.schemaVersion, 2u);
    EXPECT_TRUE(p->snapshot.providers.empty());
}

// ----- mobile snapshot v3 -----

std::vector<MobileChangeLedgerEntryV1Input> ledger(std::size_t n) {
    std::vector<MobileChangeLedgerEntryV1Input> out;
    for (std::size_t i = 0; i < n; ++i) {
        MobileChangeLedgerEntryV1Input e;
        e.providerKey = "claude-subscription";
        e.stableWindowId = "claude-subscription:five_hour:18000";
        e.eventKind = MobileChangeLedgerEventKindV1Input::UsageChanged;
        e.currentBasisPoints = 100;
        // A fixed base keeps the entries independent of the run's clock: 480000 hours are 20000
        // days after the epoch, in October 2024.
        e.observedAtIso = iso_at(std::chrono::system_clock::time_point{} + std::chrono::hours(480000) +
                                 std::chrono::seconds(i));
        out.push_back(e);
    }
    return out;
}

// The helper takes the entries before the bindings, whereas the export takes the bindings first;
// the call below swaps them. By default there are no bindings and the privacy settings are
// default-built.
MobileSnapshotV3BuildResult build_v3(const std::string& raw, const std::vector<MobileChangeLedgerEntryV1Input>& entries,
                                     const MobileSnapshotV3PrivacyInput& privacy = {},
                                     const std::vector<MobileProviderBindingV3Input>& bindings = {}) {
    CallStatus s = fresh_status();
    return decoded<MobileSnapshotV3BuildResult>(
        corvane_ffi_fn_func_build_mobile_snapshot_v3_from_usage_truth_v2_with_policy(
            text_arg(raw), value_arg(bindings), value_arg(entries), value_arg(privacy), &s),
        s);
}

std::optional<MobileSnapshotV3OperationErrorCode> refused(const MobileSnapshotV3BuildResult& r) {
    if (auto* x = std::get_if<MobileSnapshotV3BuildResult::Rejected>(&r.value)) return x->code;
    return std::nullopt;
}

MobileSnapshotV3AppleProjection project_v3(const std::string& raw) {
    CallStatus s = fresh_status();
    return decoded<MobileSnapshotV3AppleProjection>(
        corvane_ffi_fn_func_project_mobile_snapshot_v3_for_apple(value_arg(std::optional<std::string>(raw)), &s), s);
}

// The envelope here has no provider and no binding is given, so the refusal of 129 entries does
// not by itself isolate the count. The test with one bound provider does that.
TEST(OpsMobileSnapshot, ALedgerPastTheLimitIsRefusedAndABuildReadsBack) {
    const std::string raw = empty_envelope();
    EXPECT_EQ(refused(build_v3(raw, ledger(129))), MobileSnapshotV3OperationErrorCode::InvalidContract);
    auto built = build_v3(raw, {});
    auto* b = std::get_if<MobileSnapshotV3BuildResult::Built>(&built.value);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->providerCount, 0u);
    EXPECT_EQ(b->ledgerContentId.size(), 64u);

    // The projection reads back what was built, ledger in canonical order.
    auto projected = project_v3(b->rawJson);
    auto* p = std::get_if<MobileSnapshotV3AppleProjection::Valid>(&projected.value);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->snapshot.contentId, b->contentId);
    EXPECT_EQ(p->snapshot.ledgerContentId, b->ledgerContentId);
    EXPECT_TRUE(p->snapshot.ledgerEntries.empty());
}

// One subscription provider "p1" with the five-hour window the ledger() entries name.
std::string one_window_envelope() {
    const auto now = std::chrono::system_clock::now();
    const std::string at = iso_at(now - std::chrono::minutes(1));
    // The reading is two minutes old and the content one minute, so the window was read before the
    // content time. limitWindowSeconds 18000 and the key five_hour are the parts that the ledger's
    // stableWindowId repeats.
    const std::string state =
        R"({"providers":[{"id":"p1","kind":"subscription","displayName":"Claude","slug":"claude",)"
        R"("windowStates":{"five_hour":{"current":40,"lastReadAt":")" +
        iso_at(now - std::chrono::minutes(2)) +
        R"(","confidence":"Official","directPercent":40,"windowKey":"five_hour","limitWindowSeconds":18000}}}]})";
    auto r = build(state, at, at);
    auto* built = std::get_if<UsageTruthV2BuildResult::Built>(&r.value);
    EXPECT_NE(built, nullptr) << "variant " << r.value.index();
    return built ? built->rawJson : std::string();
}

TEST(OpsMobileSnapshot, ALedgerOfExactly128EntriesBuildsAnd129AreRefused) {
    const std::string raw = one_window_envelope();
    ASSERT_FALSE(raw.empty());
    // Ties the envelope's own id "p1" to the key "claude-subscription" that the ledger entries
    // carry. Both sides have to keep using the same key for the entries to belong to this
    // provider.
    const std::vector<MobileProviderBindingV3Input> bindings = {{"p1", "claude-subscription", std::nullopt}};

    auto built = build_v3(raw, ledger(128), {}, bindings);
    auto* b = std::get_if<MobileSnapshotV3BuildResult::Built>(&built.value);
    // value_or supplies a default code, so that the message can be printed even when the result is
    // not a refusal.
    ASSERT_NE(b, nullptr) << static_cast<int>(refused(built).value_or(MobileSnapshotV3OperationErrorCode{}));
    EXPECT_EQ(b->providerCount, 1u);
    auto projected = project_v3(b->rawJson);
    auto* p = std::get_if<MobileSnapshotV3AppleProjection::Valid>(&projected.value);
    ASSERT_NE(p, nullptr);
    // All 128 entries survive the round trip, although they differ only in time: none is merged or
    // dropped.
    EXPECT_EQ(p->snapshot.ledgerEntries.size(), 128u);

    // Same provider, same window: only the count differs.
    EXPECT_EQ(refused(build_v3(raw, ledger(129), {}, bindings)), MobileSnapshotV3OperationErrorCode::InvalidContract);
}

// Order is shown by giving inputs with two things wrong and seeing which code wins, so each pair
// of neighbouring checks belongs together.
TEST(OpsMobileSnapshot, RefusalsInTheirOrder) {
    const std::string raw = empty_envelope();
    using C = MobileSnapshotV3OperationErrorCode;
    MobileSnapshotV3PrivacyInput blankBudget;
    blankBudget.shareCosts = true;
    // The budget's text is three blanks, present but without content, and costs are shared.
    blankBudget.budget = MobileSnapshotV3BudgetInput{100, "   ", UsageTruthV2AppleMoneyPeriod::CalendarMonth};
    // The budget is judged before the envelope text.
    EXPECT_EQ(refused(build_v3("not json", {}, blankBudget)), C::InvalidContract);
    // The same unreadable envelope without the budget gives MalformedJson, so the InvalidContract
    // above came from the budget.
    EXPECT_EQ(refused(build_v3("not json", {})), C::MalformedJson);
    auto badKey = ledger(1);
    badKey[0].providerKey = "no-such-provider";
    EXPECT_EQ(refused(build_v3(raw, badKey)), C::UnsupportedCatalogKey);
    // Copied from `badKey`, so this entry has both an unknown key and an unreadable time.
    // InvalidContract wins over UnsupportedCatalogKey, which shows that the time is judged first.
    auto badTime = badKey;
    badTime[0].observedAtIso = "later";
    EXPECT_EQ(refused(build_v3(raw, badTime)), C::InvalidContract);

    auto built = build_v3(raw, {});
    auto* b = std::get_if<MobileSnapshotV3BuildResult::Built>(&built.value);
    ASSERT_NE(b, nullptr);
    auto doc = nlohmann::json::parse(b->rawJson);
    doc["contentID"] = std::string(64, 'b');
    struct Case {
        std::string text;
        C code;
    };
    // Takes a json value so that the type can vary: "3" becomes a JSON string and breaks the
    // contract, while the integer 2 is well typed but names another schema.
    auto with_version = [&](nlohmann::json v) {
        auto d = nlohmann::json::parse(b->rawJson);
        d["schemaVersion"] = v;
        return d.dump();
    };
    // A foreign contentID is reported here as InvalidContract, unlike usage truth validation,
    // which has a ContentIdentity code of its own for it.
    for (const Case& c : {Case{doc.dump(), C::InvalidContract}, Case{"{", C::MalformedJson},
                          Case{with_version("3"), C::InvalidContract}, Case{with_version(2), C::UnsupportedSchema}}) {
        auto r = project_v3(c.text);
        auto* inv = std::get_if<MobileSnapshotV3AppleProjection::Invalid>(&r.value);
        ASSERT_NE(inv, nullptr) << c.text;
        EXPECT_EQ(inv->code, c.code) << c.text;
    }
}

TEST(OpsMobileSnapshot, AHugeAnnouncedCountIsRefusedWithoutGrowingTheProcess) {
    // 16 MiB of zeros under a count of 2^31-1: every nine zero bytes would read
    // as one empty binding, so the bytes cannot hold what the count announces.
    constexpr std::uint64_t size = 16 * corvane::testing::kMiB;
    CallStatus s = fresh_status();
    ByteBuffer bindings = ffi_corvane_ffi_buffer_alloc(size, &s);
    ASSERT_EQ(s.code, 0);
    // The count is read big-endian from the first four bytes, so 7F FF FF FF is 2147483647, the
    // largest positive 32-bit value.
    bindings.data[0] = 0x7F;
    bindings.data[1] = bindings.data[2] = bindings.data[3] = 0xFF;
    ByteBuffer out = corvane_ffi_fn_func_build_mobile_snapshot_v3_from_usage_truth_v2(
        text_arg(empty_envelope()), bindings, 0, 0, 0, &s);
    EXPECT_EQ(out.data, nullptr);
    ASSERT_EQ(s.code, 2);
    // 1864134 empty bindings fit; the next one runs out inside its second text.
    EXPECT_EQ(error_text(s), "Failed to convert arg 'provider_bindings': not enough bytes remaining in buffer (2 < 4)");
    // The skip comes last so that the refusal itself is checked on every platform; only the memory
    // ceiling depends on the build.
    if (!corvane::testing::kResidentCeilingsHold) GTEST_SKIP() << corvane::testing::kResidentCeilingSkipped;
    // The ceiling leaves room for the 16 MiB buffer and the rest of the process. Storing the
    // announced number of bindings would take about 2 GiB even at one byte each. A peak covers the
    // whole life of the process, so memory used by earlier tests in the same run counts too.
    EXPECT_LT(corvane::testing::peakResidentBytes(), 100 * corvane::testing::kMiB);
}

MobileCarrierBackfillResult backfill(const std::string& raw) {
    CallStatus s = fresh_status();
    return decoded<MobileCarrierBackfillResult>(corvane_ffi_fn_func_backfill_carrier_mobile_snapshot_v3(text_arg(raw), &s),
                                                s);
}

TEST(OpsMobileSnapshot, BackfillOutcomes) {
    auto malformed = backfill("{");
    auto* m = std::get_if<MobileCarrierBackfillResult::Unavailable>(&malformed.value);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->refusal, MobileCarrierBackfillRefusal::MalformedCarrier);
    // Any object under the key is enough here: {"x":1} is no valid snapshot, yet it counts as
    // present and is left alone.
    EXPECT_TRUE(std::holds_alternative<MobileCarrierBackfillResult::AlreadyPresent>(
        backfill(R"({"mobileSnapshotV3":{"x":1}})").value));
    // A null member counts as absent, so the back-fill goes on to look for the committed usage
    // truth, finds none in this carrier and reports the missing clock.
    auto noClock = backfill(R"({"mobileSnapshotV3":null})");
    auto* n = std::get_if<MobileCarrierBackfillResult::Unavailable>(&noClock.value);
    ASSERT_NE(n, nullptr);
    EXPECT_EQ(n->refusal, MobileCarrierBackfillRefusal::NoCommittedTruthClock);
    EXPECT_TRUE(n->narrowing.empty());

    // A carrier whose committed sidecar is the envelope of its own state.
    const auto at = iso_at(std::chrono::system_clock::now() - std::chrono::minutes(1));
    nlohmann::json carrier = nlohmann::json::parse(R"({"providers":[]})");
    auto built = build(R"({"providers":[]})", at, at);
    auto* b = std::get_if<UsageTruthV2BuildResult::Built>(&built.value);
    ASSERT_NE(b, nullptr);
    // The sidecar is embedded as a JSON object, not as a string holding JSON text.
    carrier["usageTruthV2"] = nlohmann::json::parse(b->rawJson);
    // The two-space indentation puts line breaks into the input, which gives the later check for
    // '\n' its meaning: the output has to be written anew, not patched into the given text.
    auto r = backfill(carrier.dump(2));  // pretty input
    if (auto* done = std::get_if<MobileCarrierBackfillResult::Backfilled>(&r.value)) {
        // Compact, keys sorted, the sidecar inserted.
        auto back = nlohmann::json::parse(done->rawJson);
        EXPECT_TRUE(back.contains("mobileSnapshotV3"));
        EXPECT_EQ(done->rawJson, back.dump());  // nlohmann dumps compact with sorted keys
        EXPECT_EQ(done->rawJson.find('\n'), std::string::npos);
    } else {
        // Reached only when nothing was back-filled. The assertion separates a refusal from
        // AlreadyPresent, and ADD_FAILURE then fails the test with the refusal's number in the
        // message.
        auto* u = std::get_if<MobileCarrierBackfillResult::Unavailable>(&r.value);
        ASSERT_NE(u, nullptr);
        ADD_FAILURE() << "back-fill refused with " << static_cast<int>(u->refusal);
    }
}

}  // namespace
