// Byte encoding of the bridge: golden vectors, refused reads and their
// reason texts, and the derived fields of the connector records.
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/connectors/connector_error.h"
#include "core/ffi/ffi_codec.h"
#include "core/ffi/ffi_connector_records.h"
#include "core/ffi/ffi_frame.h"
#include "core/ffi/ffi_mobile_records.h"
#include "core/ffi/ffi_truth_records.h"

namespace corvane_ffi {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Gives the characters alone, without the four-byte length that precedes an encoded text; rows
// that need the length write it out themselves.
Bytes text_bytes(std::string_view s) { return Bytes(s.begin(), s.end()); }
Bytes cat(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Turns a refused read into its reason text, so that tables can compare plain strings. A read that
// succeeds yields "<no failure>", which matches no expected reason. Only ReadFailure is caught;
// any other exception type escapes and fails the test.
template <class T>
std::string read_failure(const Bytes& b) {
    try {
        (void)decode_exact<T>(b.data(), b.size());
    } catch (const ReadFailure& e) {
        return e.what();
    }
    return "<no failure>";
}

struct Golden {
    const char* what;
    Bytes encoded;
    Bytes expected;
};

TEST(FfiEncoding, GoldenVectors) {
    SyncDaemonStatus stopped;
    // Numbers are big-endian. A sequence or text starts with a four-byte count, an optional with
    // one tag byte, and an enum with a four-byte variant number counted from 1. So {92, 95, 100}
    // is count 3 followed by 0x005C, 0x005F and 0x0064, and port 7642 is 0x1DDA. The empty cost
    // total is negative zero, hence the lone 0x80 for the sign bit.
    const Golden table[] = {
        {"u16 sequence 92 95 100", encode(std::vector<std::uint16_t>{92, 95, 100}),
         {0, 0, 0, 3, 0x00, 0x5C, 0x00, 0x5F, 0x00, 0x64}},
        {"empty sequence", encode(std::vector<std::uint16_t>{}), {0, 0, 0, 0}},
        {"f64 1.5", encode(1.5), {0x3F, 0xF8, 0, 0, 0, 0, 0, 0}},
        {"optional f64 1.5", encode(std::optional<double>(1.5)), {1, 0x3F, 0xF8, 0, 0, 0, 0, 0, 0}},
        {"absent optional", encode(std::optional<std::string>()), {0}},
        {"present empty text", encode(std::optional<std::string>("")), {1, 0, 0, 0, 0}},
        {"empty text", encode(std::string()), {0, 0, 0, 0}},
        {"optional text 1.2.3", encode(std::optional<std::string>("1.2.3")), {1, 0, 0, 0, 5, '1', '.', '2', '.', '3'}},
        {"first fieldless variant", encode(UsageTruthV2AppleMoneyPeriod::OneTime), {0, 0, 0, 1}},
        {"AlreadyRunning", encode(SyncDaemonFfiError(SyncDaemonFfiError::AlreadyRunning{})), {0, 0, 0, 1}},
        {"StartFailed(x)", encode(SyncDaemonFfiError(SyncDaemonFfiError::StartFailed{"x"})),
         {0, 0, 0, 3, 0, 0, 0, 1, 0x78}},
        {"StartFailed(abc)", encode(SyncDaemonFfiError(SyncDaemonFfiError::StartFailed{"abc"})),
         {0, 0, 0, 3, 0, 0, 0, 3, 'a', 'b', 'c'}},
        {"stopped daemon status", encode(stopped), Bytes(54, 0)},
        {"empty cost total", encode(cost_total_usd({})), {0x80, 0, 0, 0, 0, 0, 0, 0}},
        {"i64 -2", encode(std::int64_t{-2}), {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFE}},
        {"u32 port", encode(std::uint32_t{7642}), {0, 0, 0x1D, 0xDA}},
        {"version gate Supported", encode(DesktopVersionGate(DesktopVersionGate::Supported{"0.8.0"})),
         cat({0, 0, 0, 1, 0, 0, 0, 5}, text_bytes("0.8.0"))},
        {"build result Rejected(UnsupportedCatalogKey)",
         encode(MobileSnapshotV3BuildResult(
             MobileSnapshotV3BuildResult::Rejected{MobileSnapshotV3OperationErrorCode::UnsupportedCatalogKey})),
         {0, 0, 0, 2, 0, 0, 0, 5}},
    };
    for (const auto& row : table) EXPECT_EQ(row.encoded, row.expected) << row.what;
}

TEST(FfiEncoding, FloatsTravelBitForBit) {
    // These values are easily changed by a conversion through text or arithmetic: negative zero,
    // both infinities, a NaN with payload bits and 1e-310, which is too small for a normal double.
    const double values[] = {-0.0, std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
                             std::bit_cast<double>(std::uint64_t{0x7FF800000000BEEFull}), 1e-310};
    for (double v : values) {
        const Bytes b = encode(v);
        const double back = decode_exact<double>(b.data(), b.size());
        // The bit patterns are compared because == would not do: a NaN is unequal to itself, and
        // -0.0 equals 0.0 even if the sign was lost.
        EXPECT_EQ(std::bit_cast<std::uint64_t>(back), std::bit_cast<std::uint64_t>(v));
    }
}

TEST(FfiEncoding, RefusedReadsGiveTheirReasonTexts) {
    struct Case {
        const char* what;
        std::string reason;
        std::string expected;
    };
    // The first number in a "not enough bytes" reason is what remains at the failing read, not the
    // size of the input: with length 10 and four characters, the length is already consumed, so it
    // says 4 < 10. In the text rows the index counts from the start of the text. E2 82 at the end
    // is incomplete, E2 82 41 has two invalid bytes, and ED A0 80 only one, since A0 may not
    // follow ED.
    const Case cases[] = {
        {"one byte too many", read_failure<std::optional<std::string>>({0, 9}),
         "junk data left in buffer after lifting (count: 1)"},
        {"one byte too few", read_failure<std::optional<std::string>>({1, 0, 0, 0, 2, 'a'}),
         "not enough bytes remaining in buffer (1 < 2)"},
        {"length 10 with 4 left", read_failure<std::string>({0, 0, 0, 10, 'a', 'b', 'c', 'd'}),
         "not enough bytes remaining in buffer (4 < 10)"},
        {"too few for the length", read_failure<std::string>({0, 0}), "not enough bytes remaining in buffer (2 < 4)"},
        {"negative text length", read_failure<std::string>({0xFF, 0xFF, 0xFF, 0xFF}),
         "out of range integral type conversion attempted"},
        {"negative count", read_failure<std::vector<std::uint16_t>>({0x80, 0, 0, 0}),
         "out of range integral type conversion attempted"},
        {"boolean 2", read_failure<bool>({2}), "unexpected byte for Boolean"},
        {"option tag 2", read_failure<std::optional<std::string>>({2}), "unexpected tag byte for Option"},
        {"invalid utf-8", read_failure<std::string>({0, 0, 0, 1, 0xFF}), "invalid utf-8 sequence of 1 bytes from index 0"},
        {"cut-off utf-8", read_failure<std::string>({0, 0, 0, 3, 'a', 0xE2, 0x82}),
         "incomplete utf-8 byte sequence from index 1"},
        {"bad third byte", read_failure<std::string>({0, 0, 0, 4, 'a', 'b', 0xE2, 0x41}),
         "invalid utf-8 sequence of 1 bytes from index 2"},
        {"bad continuation after two", read_failure<std::string>({0, 0, 0, 3, 0xE2, 0x82, 0x41}),
         "invalid utf-8 sequence of 2 bytes from index 0"},
        {"surrogate", read_failure<std::string>({0, 0, 0, 3, 0xED, 0xA0, 0x80}),
         "invalid utf-8 sequence of 1 bytes from index 0"},
        {"ledger event kind 3",
         read_failure<MobileChangeLedgerEventKindV1Input>({0, 0, 0, 3}),
         "Invalid MobileChangeLedgerEventKindV1Input enum value: 3"},
        {"money period 8", read_failure<MobileSnapshotV3MoneyInput>(cat(cat({0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 3},
                                                                            text_bytes("USD")),
                                                                        {0, 0, 0, 8})),
         "Invalid UsageTruthV2AppleMoneyPeriod enum value: 8"},
        {"money period 0", read_failure<UsageTruthV2AppleMoneyPeriod>({0, 0, 0, 0}),
         "Invalid UsageTruthV2AppleMoneyPeriod enum value: 0"},
        {"money period -1", read_failure<UsageTruthV2AppleMoneyPeriod>({0xFF, 0xFF, 0xFF, 0xFF}),
         "Invalid UsageTruthV2AppleMoneyPeriod enum value: -1"},
        {"privacy hide_costs 2", read_failure<MobileSnapshotV3PrivacyInput>({1, 2, 0, 0}), "unexpected byte for Boolean"},
    };
    // The failures were collected while the table was built, so a wrong reason does not stop the
    // remaining rows from being checked.
    for (const auto& c : cases) EXPECT_EQ(c.reason, c.expected) << c.what;
}

TEST(FfiEncoding, AHugeCountDoesNotReserveBeyondTheBytesLeft) {
    // 2^31-1 entries announced, three bytes present: refused at once.
    const Bytes b = {0x7F, 0xFF, 0xFF, 0xFF, 0, 0, 0};
    // The first field of an entry is a text, whose length needs 4 bytes where 3 are left; a u64
    // needs 8. The refusal must come from the first element. Reserving by the announced count
    // would ask for about 16 GiB for the u64 list alone before a single element was read.
    EXPECT_EQ(read_failure<std::vector<MobileChangeLedgerEntryV1Input>>(b), "not enough bytes remaining in buffer (3 < 4)");
    EXPECT_EQ(read_failure<std::vector<std::uint64_t>>(b), "not enough bytes remaining in buffer (3 < 8)");
}

TEST(FfiEncoding, InputRecordsRoundTrip) {
    // Has both a present and an absent optional, and a time with the offset +02:00. The codec must
    // carry texts as they are, without converting the time to UTC.
    MobileChangeLedgerEntryV1Input entry{"claude", "claude:five_hour", MobileChangeLedgerEventKindV1Input::Reset,
                                         std::uint16_t{9200}, std::nullopt, "2026-04-01T11:30:00+02:00",
                                         std::string("2026-04-01T14:00:00Z")};
    // The blanks and lower case in " usd " must survive, since tidying a currency is not the
    // codec's work. The negative amount is -(2^53-1) and checks that sign and all 64 bits are
    // kept.
    MobileProviderBindingV3Input binding{
        "prov-1", "claude",
        MobileProviderCostsV3Input{MobileSnapshotV3MoneyInput{1250, " usd ", UsageTruthV2AppleMoneyPeriod::CalendarMonth},
                                   std::nullopt,
                                   MobileSnapshotV3MoneyInput{-9007199254740991, "EUR", UsageTruthV2AppleMoneyPeriod::BillingCycle}}};
    MobileSnapshotV3PrivacyInput privacy{true, false, true,
                                         MobileSnapshotV3BudgetInput{5000, "USD", UsageTruthV2AppleMoneyPeriod::Rolling}};
    // Two entries in one list show that reading the first stops exactly where the second begins;
    // an error of one byte would spoil the second.
    const Bytes e = encode(std::vector<MobileChangeLedgerEntryV1Input>{entry, entry});
    EXPECT_EQ((decode_exact<std::vector<MobileChangeLedgerEntryV1Input>>(e.data(), e.size())),
              (std::vector<MobileChangeLedgerEntryV1Input>{entry, entry}));
    // These bytes serve twice: for the round trip and, in the loop below, cut at each possible
    // length. The reason depends on where the cut falls, so the loop only demands that there is
    // one.
    const Bytes b = encode(binding);
    EXPECT_EQ(decode_exact<MobileProviderBindingV3Input>(b.data(), b.size()), binding);
    const Bytes p = encode(privacy);
    EXPECT_EQ(decode_exact<MobileSnapshotV3PrivacyInput>(p.data(), p.size()), privacy);
    // Every proper prefix is refused, never read as a shorter value.
    for (std::size_t n = 0; n < b.size(); ++n)
        EXPECT_NE(read_failure<MobileProviderBindingV3Input>(Bytes(b.begin(), b.begin() + n)), "<no failure>") << n;
}

TEST(FfiEncoding, NestedProjectionRecordsKeepFieldOrder) {
    UsageTruthV2AppleQuotaWindow window;
    window.stableWindowId = "w";
    window.providerWindowKey = "k";
    window.kind = "";
    window.scope = "";
    window.period = UsageTruthV2AppleQuotaPeriod::Rolling;
    // 18000 is 0x4650, so with the present tag the field becomes 1, six zero bytes, 0x46 and 0x50.
    window.durationSeconds = 18000;
    // A variant writes its number first and then its own fields in order. Here that is 4 for
    // Error, a single 0 for the absent last known value, and 3 for RateLimited. A reordering of
    // the variants or fields would change these bytes and break existing readers.
    window.usedPercent = UsageTruthV2AppleUsedPercentState::Error{std::nullopt, UsageTruthV2AppleErrorClass::RateLimited};
    window.reset = UsageTruthV2AppleResetState::Unknown{UsageTruthV2AppleUnknownReason::Redacted};
    const Bytes expected = {0, 0, 0, 1, 'w', 0, 0, 0, 1, 'k', 0, 0, 0, 0, 0, 0, 0, 0,  // texts
                            0, 0, 0, 2,                                                // Rolling
                            1, 0, 0, 0, 0, 0, 0, 0x46, 0x50,                           // 18000
                            0, 0, 0, 4, 0, 0, 0, 0, 3,                                 // Error, no last known, RateLimited
                            0, 0, 0, 2, 0, 0, 0, 5};                                   // Unknown, Redacted
    EXPECT_EQ(encode(window), expected);
}

TEST(FfiFrame, LiftFailuresNameTheArgument) {
    CallStatus status{0, {0, 0, nullptr}};
    // Runs a body through guarded and returns the failure text. The status is reset on each run,
    // and the text is copied before its buffer is released. Afterwards only status.code may still
    // be read, because the error buffer in it is already gone.
    auto run = [&](auto body) {
        status = CallStatus{0, {0, 0, nullptr}};
        guarded(&status, body);
        std::string msg(reinterpret_cast<const char*>(status.error_buf.data), status.error_buf.len);
        release_buffer(status.error_buf);
        return msg;
    };
    // The boolean arrives as a plain number rather than a buffer, yet a value other than 0 or 1 is
    // refused with the same wording as a bad encoded one.
    EXPECT_EQ(run([] { return lift_bool("share_costs", 2); }),
              "Failed to convert arg 'share_costs': unexpected byte for Boolean");
    EXPECT_EQ(status.code, 2);

    // The first bad argument is the one named; every buffer is still freed (ASan checks).
    const std::uint8_t junk[] = {0, 0, 0, 0, 7};
    const std::uint8_t kind3[] = {0, 0, 0, 3};
    // All three arguments are bad, but the first lift throws and the later one is not reached.
    // Both buffers are wrapped before anything is lifted, so unwinding releases the ledger too.
    // Wrapping each one only just before its own lift would leak those that follow a failure.
    EXPECT_EQ(run([&] {
                  ArgBuffer bindings(buffer_from(junk, sizeof junk));
                  ArgBuffer ledger(buffer_from(kind3, sizeof kind3));
                  (void)lift<std::vector<MobileProviderBindingV3Input>>("provider_bindings", bindings);
                  (void)lift_bool("share_costs", 2);
                  return 0;
              }),
              "Failed to convert arg 'provider_bindings': junk data left in buffer after lifting (count: 1)");
    EXPECT_EQ(run([&] {
                  ArgBuffer ledger(buffer_from(kind3, sizeof kind3));
                  return lift<MobileChangeLedgerEventKindV1Input>("ledger_entries", ledger);
              }),
              "Failed to convert arg 'ledger_entries': Invalid MobileChangeLedgerEventKindV1Input enum value: 3");
    // An exception with an empty text, or one that is no std::exception such as the 42 below,
    // still has to give a readable message. A Panic keeps its own text.
    EXPECT_EQ(run([] { throw std::runtime_error(""); }), "Unknown panic!");
    EXPECT_EQ(run([] { throw 42; }), "Unknown panic!");
    EXPECT_EQ(run([] { throw Panic("assertion failed: boom"); }), "assertion failed: boom");
}

TEST(FfiFrame, DeclaredErrorIsStatusOneWithTheEncodedValue) {
    CallStatus status{0, {0, 0, nullptr}};
    // The return type is written out because the body only throws: it would otherwise be deduced
    // as void, and there would be no result to compare with the empty buffer.
    const ByteBuffer result = guarded(&status, []() -> ByteBuffer {
        throw_declared(SyncDaemonFfiError(SyncDaemonFfiError::AlreadyRunning{}));
    });
    EXPECT_EQ(result.data, nullptr);
    EXPECT_EQ(status.code, 1);
    // A fatal check, as the next line reads four bytes and must not run on a shorter buffer. A
    // declared error carries its encoded value here, not a message: the variant number 1, with no
    // fields after it.
    ASSERT_EQ(status.error_buf.len, 4u);
    EXPECT_EQ(Bytes(status.error_buf.data, status.error_buf.data + 4), (Bytes{0, 0, 0, 1}));
    release_buffer(status.error_buf);
}

TEST(FfiFrame, EveryTextLeavesTheCoreAsUtf8) {
    // Whatever bytes reach a core text (a quoted input byte, a cut character),
    // the bindings must be able to read it: inside records, as a text result
    // and as a failure message.
    const std::string bad = "last read: 'tru\xC3' \xED\xA0\x80 \xFF";
    // An encoded surrogate is three maximal invalid parts, each its own U+FFFD.
    const std::string repaired =
        "last read: 'tru\xEF\xBF\xBD' \xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD \xEF\xBF\xBD";
    CostFetchAttempt attempt;
    attempt.errorKind = "parse";
    attempt.message = bad;
    // The message is repaired while encoding. Decoding it again also proves the result valid,
    // because the reader refuses invalid UTF-8. The quote after the cut-off \xC3 is kept, as only
    // the lead byte is replaced.
    const Bytes e = encode(attempt);
    EXPECT_EQ(decode_exact<CostFetchAttempt>(e.data(), e.size()).message, repaired);

    ByteBuffer text = lower_text(bad);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(text.data), text.len), repaired);
    release_buffer(text);

    CallStatus status{0, {0, 0, nullptr}};
    // The failure path has to repair too, since a message may quote the very input that was
    // refused.
    guarded(&status, [&] { throw Panic(bad); });
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(status.error_buf.data), status.error_buf.len), repaired);
    release_buffer(status.error_buf);

    // Valid text passes unchanged, NUL bytes included.
    const std::string fine("\xC5\x82\0x", 4);
    // The length 4 given for the source text covers two bytes for one letter, the NUL and the x.
    // Without it the string would end at the NUL, and the test would miss a text cut off there.
    ByteBuffer same = lower_text(fine);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(same.data), same.len), fine);
    release_buffer(same);
}

TEST(FfiFrame, AnOversizedTextCannotBeLowered) {
    Writer w;
    // Counts travel as signed 32-bit numbers, so 2^31 is the first that does not fit, and writing
    // it anyway would give a negative length. Passing the bare count tests the limit without
    // building a text of two gigabytes.
    EXPECT_THROW(w.put_count(std::size_t{1} << 31), Panic);
    EXPECT_NO_THROW(w.put_count(std::numeric_limits<std::int32_t>::max()));
}

TEST(FfiRecords, WindowLabels) {
    // Lengths without an hour or day label are given in minutes, rounded up: 61 seconds is (61 +
    // 59) / 60 = 2, and 1 second is 1m. 7200 stays 120m, so not every whole number of hours gets
    // an h. Zero and negative lengths give "?".
    const std::pair<std::int64_t, const char*> table[] = {
        {300, "5m"}, {3600, "1h"}, {18000, "5h"}, {86400, "1d"}, {604800, "7d"}, {1800, "30m"}, {61, "2m"},
        {60, "1m"}, {7200, "120m"}, {1, "1m"}, {0, "?"}, {-60, "?"},
        {std::numeric_limits<std::int64_t>::min(), "?"},
        // (s + 59) / 60 would overflow here.
        {std::numeric_limits<std::int64_t>::max(), "153722867280912931m"},
    };
    for (const auto& [s, label] : table) EXPECT_EQ(window_label(s), label) << s;
}

TEST(FfiRecords, OriginHints) {
    using O = std::optional<std::string>;
    // Both texts are searched without regard to case, and either may be absent. "Reward" counts as
    // promo.
    EXPECT_EQ(origin_hint(O("Referral bonus"), O()), "referral");
    EXPECT_EQ(origin_hint(O(), O("PROMO credit")), "promo");
    EXPECT_EQ(origin_hint(O("Weekly Reward"), O()), "promo");
    EXPECT_EQ(origin_hint(O(), O()), "unknown");
    // Referral wins even though promo stands in the earlier text, so the order of the tests
    // decides, not the order of the words.
    EXPECT_EQ(origin_hint(O("promo"), O("via referral")), "referral");
    // The join puts a blank between the two, so the halves never form a word.
    EXPECT_EQ(origin_hint(O("pro"), O("mo")), "unknown");
}

TEST(FfiRecords, MinorUnitsRoundHalfAwayAndClamp) {
    // Ties move away from zero in both directions: 1234.5 becomes 1235 and -0.5 becomes -1.
    EXPECT_EQ(round_minor_units(1234.5), 1235);
    EXPECT_EQ(round_minor_units(1234.4), 1234);
    EXPECT_EQ(round_minor_units(-0.5), -1);
    EXPECT_EQ(round_minor_units(std::nan("")), 0);
    EXPECT_EQ(round_minor_units(1e300), std::numeric_limits<std::int64_t>::max());
    // This is exactly 2^63, one more than the largest 64-bit integer. That integer has no exact
    // double and rounds up to this value, so a limit check using > alone would let it through to a
    // conversion whose result is undefined.
    EXPECT_EQ(round_minor_units(9223372036854775808.0), std::numeric_limits<std::int64_t>::max());
    EXPECT_EQ(round_minor_units(-1e300), std::numeric_limits<std::int64_t>::min());
    EXPECT_EQ(round_minor_units(-std::numeric_limits<double>::infinity()), std::numeric_limits<std::int64_t>::min());
}

TEST(FfiRecords, ErrorKindsAndCostTotal) {
    using corvane_connectors::ConnectorError;
    // Several errors share one kind: expired and insufficient authorisation are both "auth", while
    // a rate limit, an unavailable provider and a missing implementation all fall under
    // "provider".
    EXPECT_EQ(error_kind(ConnectorError::missingCredential("k")), "missing_credential");
    EXPECT_EQ(error_kind(ConnectorError::providerError("x")), "provider");
    EXPECT_EQ(error_kind(ConnectorError::responseParse("x")), "parse");
    EXPECT_EQ(error_kind(ConnectorError::network("x")), "network");
    EXPECT_EQ(error_kind(ConnectorError::authExpired("x")), "auth");
    EXPECT_EQ(error_kind(ConnectorError::authInsufficient("x")), "auth");
    EXPECT_EQ(error_kind(ConnectorError::rateLimited("x")), "provider");
    EXPECT_EQ(error_kind(ConnectorError::providerUnavailable("x")), "provider");
    EXPECT_EQ(error_kind(ConnectorError::notImplemented("no connector ships for this provider")), "provider");

    // The sign is tested directly because -0.0 == 0.0 holds. An empty list keeps the negative
    // zero, while one entry of 0.0 is enough to make the sum positive, as -0.0 + 0.0 is +0.0.
    EXPECT_TRUE(std::signbit(cost_total_usd({})));
    // 1.25, 0.5 and 1.75 are exact in binary, so plain equality is enough here.
    EXPECT_EQ(cost_total_usd({{"2026-04-01", 1.25}, {"2026-04-02", 0.5}}), 1.75);
    EXPECT_FALSE(std::signbit(cost_total_usd({{"2026-04-01", 0.0}})));
}

TEST(FfiRecords, BridgeInstantsEndInPlusZero) {
    using namespace std::chrono;
    const BridgeInstant base = sys_days(2026y / 4 / 1) + 9h + 30min;
    EXPECT_EQ(format_bridge_instant(base), "2026-04-01T09:30:00+00:00");
    // The fraction has no digits, or 3, 6 or 9, whichever is the shortest that loses nothing: 250
    // ms gives .250 with its trailing zero, 1 us gives six digits and 1 ns nine.
    EXPECT_EQ(format_bridge_instant(base + 250ms), "2026-04-01T09:30:00.250+00:00");
    EXPECT_EQ(format_bridge_instant(base + 1us), "2026-04-01T09:30:00.000001+00:00");
    EXPECT_EQ(format_bridge_instant(base + 1ns), "2026-04-01T09:30:00.000000001+00:00");
}

TEST(FfiRecords, DesktopVersionGate) {
    auto gate = [](std::optional<std::string> v) { return evaluate_desktop_version(v); };
    // Every refusal has this same answer, so the caller learns the minimum but not whether the
    // version was absent, malformed or too old.
    const DesktopVersionGate upgrade = DesktopVersionGate::UpgradeRequired{"0.7.9"};
    EXPECT_EQ(gate(std::nullopt), upgrade);
    for (const char* v : {"", "0.7", "0.7.8", "0.7.9.1", "a.b.c", "0..9", "1.0.65536", "-1.0.0", " 1.0.0", "1.0.0 "})
        EXPECT_EQ(gate(std::string(v)), upgrade) << v;
    EXPECT_EQ(gate(std::string("0.7.9")), (DesktopVersionGate(DesktopVersionGate::Supported{"0.7.9"})));
    EXPECT_EQ(gate(std::string("1.0.0")), (DesktopVersionGate(DesktopVersionGate::Supported{"1.0.0"})));
    EXPECT_EQ(gate(std::string("00.08.000")), (DesktopVersionGate(DesktopVersionGate::Supported{"0.8.0"})));
    EXPECT_EQ(gate(std::string("65535.65535.65535")),
              (DesktopVersionGate(DesktopVersionGate::Supported{"65535.65535.65535"})));
    // The last part is judged by its value, not its number of digits: the zeros drop away and
    // leave 10. As a number 10 is above the 9 of the minimum, whereas a comparison as text would
    // put it below.
    EXPECT_EQ(gate(std::string("0.7.0000000000000000000000010")),
              (DesktopVersionGate(DesktopVersionGate::Supported{"0.7.10"})));
}

}  // namespace
}  // namespace corvane_ffi
