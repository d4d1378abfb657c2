/*
 * Tests how change ledgers are ordered, validated and identified by digest. from_entries checks
 * the usage-truth identifier, sorts the entries into canonical order, validates them and derives
 * ledgerContentID; validate_ledger_entries judges entries as they stand and never reorders them.
 * Digests are compared with fixture files and with a direct OpenSSL hash, so a mistake in the
 * core's own hashing cannot confirm itself. Changing the sort keys or the hashed text changes the
 * identifiers and makes the fixtures fail.
 */
#include <gtest/gtest.h>

#include <openssl/evp.h>

#include "core/models/json/json_read.h"
#include "core/models/mobile/change_ledger.h"
#include "core/models/mobile/mobile_json.h"
#include "mobile_test_support.h"
#include "testing/build_paths.h"

namespace corvane_models::mobile_snapshot_v3 {
namespace {

using namespace testing;
using K = ChangeLedgerEventKindV1;

// Fixtures come from the build directory and not the source tree, so they must be in place there
// before the tests run.
std::string fixture(const std::string& name) {
    return read_text_file(std::string(::corvane::testing::buildPath("mobile_fixtures")) + "/" + name);
}

// Digest files may end in a line break, LF or CRLF, which would otherwise make the comparison with
// a bare hex string fail.
std::string trimmed(std::string s) {
    while (!s.empty() && (s.back() == '\n' || s.back() == '\r')) s.pop_back();
    return s;
}

TEST(ChangeLedger, EmptyLedgerIdentifierMatchesIndependentDigest) {
    auto ledger = ChangeLedgerV1::from_entries(kTruthId, {});
    ASSERT_TRUE(ledger.ok());
    EXPECT_EQ(ledger->ledgerContentID, trimmed(fixture("empty_ledger.sha256")));
    EXPECT_EQ(ledger->usageTruthContentID, kTruthId);
    EXPECT_TRUE(ledger->entries.empty());
}

TEST(ChangeLedger, FixtureLedgersReadAndHashToTheIndependentDigests) {
    for (const std::string name : {"empty_ledger", "two_entry_ledger"}) {
        SCOPED_TRACE(name);
        const auto value = tree(fixture(name + ".json"));
        auto read = corvane_json::read_document([&] {
            auto v = value;
            // The stored identifier is overwritten in a copy before reading, so the digest
            // compared below has to be worked out from the remaining members and cannot be echoed
            // from the fixture.
            v["ledgerContentID"] = "";
            return read_change_ledger(v);
        });
        ASSERT_TRUE(read.ok()) << read.error().describe();
        auto id = read->recomputed_content_id();
        ASSERT_TRUE(id.ok());
        EXPECT_EQ(*id, trimmed(fixture(name + ".sha256")));
        // Built from the same entries in reverse order, the ledger sorts them back.
        auto entries = read->entries;
        // For the empty ledger this does nothing; for the two-entry one it puts the entries in the
        // wrong order, so matching identifiers show that the producer's order has no influence on
        // the digest.
        std::reverse(entries.begin(), entries.end());
        auto built = ChangeLedgerV1::from_entries(read->usageTruthContentID, entries);
        ASSERT_TRUE(built.ok()) << built.error().message();
        EXPECT_EQ(built->ledgerContentID, *id);
        EXPECT_EQ(built->entries, read->entries);
    }
}

// The keys rank as provider, window identifier, observation time, then event kind. Window outranks
// time: the w7 entry from 09:00 sorts after the w5 entries from 12:00, as "five_hour" precedes
// "seven_day". Time outranks kind: the Reset at 2 ns follows both entries at 1 ns, and within that
// nanosecond UsageChanged precedes Reset.
TEST(ChangeLedger, CanonicalOrderUsesAllFourKeys) {
    const std::string w5 = "claude-subscription:five_hour:18000";
    const std::string w7 = "claude-subscription:seven_day:604800";
    std::vector<ChangeLedgerEntryV1> entries = {
        entry("openai-api", "openai-api:monthly:unspecified", K::UsageChanged, "2026-03-01T09:00:00Z"),
        entry("claude-subscription", w7, K::UsageChanged, "2026-03-01T09:00:00Z"),
        entry("claude-subscription", w5, K::Reset, "2026-03-01T12:00:00.000000002Z"),
        entry("claude-subscription", w5, K::Reset, "2026-03-01T12:00:00.000000001Z"),
        entry("claude-subscription", w5, K::UsageChanged, "2026-03-01T12:00:00.000000001Z"),
    };
    canonicalize_ledger_entries(entries);
    ASSERT_EQ(entries.size(), 5u);
    EXPECT_EQ(entries[0].eventKind, K::UsageChanged);
    EXPECT_EQ(entries[0].observedAt, at("2026-03-01T12:00:00.000000001Z"));
    EXPECT_EQ(entries[1].eventKind, K::Reset);
    EXPECT_EQ(entries[1].observedAt, at("2026-03-01T12:00:00.000000001Z"));
    EXPECT_EQ(entries[2].observedAt, at("2026-03-01T12:00:00.000000002Z"));
    EXPECT_EQ(entries[3].stableWindowID, w7);
    EXPECT_EQ(entries[4].providerKey.text(), "openai-api");
    // Sorting and validation must use the same order, or a ledger that was just sorted would be
    // refused.
    EXPECT_TRUE(validate_ledger_entries(entries).ok());
}

// Basis points are not part of the sort key, so these two entries tie and a stable sort leaves 700
// ahead of 100. As they agree on all four keys they count as a repeat, even though their readings
// differ.
TEST(ChangeLedger, EntriesDifferingOnlyInBasisPointsKeepOrderThenFailAsRepeat) {
    auto a = entry("claude-subscription", "claude-subscription:daily:86400", K::UsageChanged, "2026-03-01T09:00:00Z");
    auto b = a;
    a.previousBasisPoints = 700;
    b.previousBasisPoints = 100;
    std::vector<ChangeLedgerEntryV1> entries = {a, b};
    canonicalize_ledger_entries(entries);
    EXPECT_EQ(entries[0].previousBasisPoints, 700);
    EXPECT_EQ(entries[1].previousBasisPoints, 100);
    auto built = ChangeLedgerV1::from_entries(kTruthId, {a, b});
    ASSERT_FALSE(built.ok());
    EXPECT_EQ(built.error().message(), kInvalid);
}

// An identifier is provider, window key and duration joined by colons, and its provider must be
// the entry's own, claude-subscription throughout. The duration is "unspecified" or a plain
// positive decimal that fits 64 unsigned bits: 18446744073709551615 passes and one more fails.
// Signs, zero and leading zeros are refused, which leaves one spelling per number. A window key
// outside the strict form gets the unsupported message; other faults get the invalid one.
TEST(ChangeLedger, WindowIdentifierRules) {
    const std::pair<std::string, const std::string*> cases[] = {
        {"claude-subscription:five_hour:18000", nullptr},
        {"claude-subscription:weekly:unspecified", nullptr},
        {"claude-subscription:weekly:18446744073709551615", nullptr},
        {"claude-subscription:weekly:18446744073709551616", &kInvalid},
        {"claude-subscription:weekly:99999999999999999999", &kInvalid},
        {"claude-subscription:weekly:0", &kInvalid},
        {"claude-subscription:weekly:+5", &kInvalid},
        {"claude-subscription:weekly:05", &kInvalid},
        {"claude-subscription:weekly:01", &kInvalid},
        {"claude-subscription:weekly:+1", &kInvalid},
        {"claude-subscription:weekly:-1", &kInvalid},
        {"claude-subscription:weekly:1", nullptr},
        {"claude-subscription:weekly:1x", &kInvalid},
        {"claude-subscription:weekly:", &kInvalid},
        {"claude-subscription:weekly:5:6", &kInvalid},
        {"claude-subscription:weekly", &kInvalid},
        {"claude-subscription:Weekly:5", &kUnsupported},
        {"claude-subscription:weekly-scoped:5", &kUnsupported},
        {"openai-api:weekly:5", &kInvalid},
        {"claude-subscriptionx:weekly:5", &kInvalid},
        {"claude-subscription", &kInvalid},
    };
    for (const auto& [id, error] : cases) {
        SCOPED_TRACE(id);
        auto check = validate_ledger_entries({entry("claude-subscription", id, K::Reset, "2026-03-01T09:00:00Z")});
        // The null pointer stands for success, so this compares the outcome first and the message
        // is read only from a failed check.
        ASSERT_EQ(check.ok(), error == nullptr);
        if (error) {
            EXPECT_EQ(check.error().message(), *error);
        }
    }
}

// Both ends of the range are valid, 0 and 10000, and 10001 is the first value refused.
TEST(ChangeLedger, BasisPointsAtMostTenThousand) {
    auto e = entry("openai-api", "openai-api:monthly:unspecified", K::UsageChanged, "2026-03-01T09:00:00Z");
    e.previousBasisPoints = 10000;
    e.currentBasisPoints = 0;
    EXPECT_TRUE(validate_ledger_entries({e}).ok());
    e.currentBasisPoints = 10001;
    EXPECT_FALSE(validate_ledger_entries({e}).ok());
}

// The two entries share provider, window and time, so event kind alone sets their order.
// Neighbours must strictly ascend: the reversed pair and the doubled entry both fail, while an
// empty list has nothing to compare and passes.
TEST(ChangeLedger, UnsortedOrRepeatedEntriesFailValidation) {
    auto first = entry("claude-subscription", "claude-subscription:daily:86400", K::UsageChanged, "2026-03-01T09:00:00Z");
    auto second = entry("claude-subscription", "claude-subscription:daily:86400", K::Reset, "2026-03-01T09:00:00Z");
    EXPECT_TRUE(validate_ledger_entries({first, second}).ok());
    EXPECT_FALSE(validate_ledger_entries({second, first}).ok());
    EXPECT_FALSE(validate_ledger_entries({first, first}).ok());
    EXPECT_TRUE(validate_ledger_entries({}).ok());
}

TEST(ChangeLedger, FromEntriesRefusesBadTruthIdentifierAndTooManyEntries) {
    std::string upper = kTruthId;
    // Uppercase hex digits are refused even at the right length, since identifiers are compared as
    // text and must have a single spelling.
    upper[0] = 'F';
    upper[1] = 'A';
    EXPECT_FALSE(ChangeLedgerV1::from_entries(upper, {}).ok());
    EXPECT_FALSE(ChangeLedgerV1::from_entries(kTruthId.substr(1), {}).ok());

    std::vector<ChangeLedgerEntryV1> many;
    for (int i = 0; i < 129; ++i) {
        many.push_back(entry("openai-api", "openai-api:monthly:unspecified", K::UsageChanged, "2026-03-01T09:00:00Z"));
        // One second between entries keeps them distinct and already in order, so their number is
        // the sole fault: 129 is refused, and dropping the last one leaves the permitted 128.
        many.back().observedAt += std::chrono::seconds(i);
    }
    auto tooMany = ChangeLedgerV1::from_entries(kTruthId, many);
    ASSERT_FALSE(tooMany.ok());
    EXPECT_EQ(tooMany.error().message(), kInvalid);
    many.pop_back();
    EXPECT_TRUE(ChangeLedgerV1::from_entries(kTruthId, many).ok());
}

// SHA-256 straight from OpenSSL, apart from the core's digest helpers.
std::string openssl_sha256_hex(std::string_view bytes) {
    // EVP_MAX_MD_SIZE has room for any digest OpenSSL offers; length then reports the bytes really
    // written, 32 for SHA-256, which become 64 characters.
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EXPECT_EQ(EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_sha256(), nullptr), 1);
    static const char* hex = "0123456789abcdef";
    std::string out;
    for (unsigned int i = 0; i < length; ++i) {
        // High four bits first, then the low four: a byte 0xAF gives "af", in the lowercase form
        // that identifiers use.
        out += hex[digest[i] >> 4];
        out += hex[digest[i] & 0xf];
    }
    return out;
}

TEST(ChangeLedger, EmptyLedgerHashesItsHundredAndThreeByteText) {
    // The hashed text is compact, with members in ascending key order, and spells its key
    // usageTruthContentId, whereas the written document uses usageTruthContentID. Hashing the
    // document form would therefore give another identifier. The 103 bytes are 39 of fixed text
    // plus the 64 of the identifier.
    const std::string text = R"({"entries":[],"usageTruthContentId":")" + kTruthId + R"("})";
    ASSERT_EQ(text.size(), 103u);
    auto ledger = ChangeLedgerV1::from_entries(kTruthId, {});
    ASSERT_TRUE(ledger.ok());
    EXPECT_EQ(ledger->ledgerContentID, openssl_sha256_hex(text));
    EXPECT_EQ(ledger->recomputed_content_id().value(), ledger->ledgerContentID);
}

TEST(ChangeLedger, FromEntriesTestsTheIdentifierFormFirst) {
    const std::string too_short = kTruthId.substr(0, 63), too_long = kTruthId + "0";
    std::string upper = kTruthId;
    upper[10] = 'A';
    // Even with 129 entries the identifier decides (and nothing is sorted).
    std::vector<ChangeLedgerEntryV1> many(129, entry("openai-api", "openai-api:monthly:unspecified", K::UsageChanged,
                                                     "2026-03-01T09:00:00Z"));
    // The four forms are 63 characters, 65 characters, an uppercase digit in the middle and a
    // letter outside the hex range. is_sha256_hex must agree with from_entries on each of them.
    for (const auto& id : {too_short, too_long, upper, std::string("g") + kTruthId.substr(1)}) {
        SCOPED_TRACE(id);
        auto l = ChangeLedgerV1::from_entries(id, {});
        ASSERT_FALSE(l.ok());
        EXPECT_EQ(l.error().message(), kInvalid);
        EXPECT_FALSE(is_sha256_hex(id));
        EXPECT_EQ(ChangeLedgerV1::from_entries(id, many).error().message(), kInvalid);
    }
    EXPECT_TRUE(is_sha256_hex(kTruthId));
}

TEST(ChangeLedger, FromEntriesSortsEntriesGivenOutOfOrder) {
    const auto late = entry("openai-api", "openai-api:monthly:unspecified", K::UsageChanged, "2026-03-01T12:00:00.000000002Z");
    const auto early = entry("openai-api", "openai-api:monthly:unspecified", K::UsageChanged, "2026-03-01T12:00:00.000000001Z");
    const auto reset = entry("openai-api", "openai-api:monthly:unspecified", K::Reset, "2026-03-01T12:00:00.000000001Z");
    const auto claude = entry("claude-subscription", "claude-subscription:weekly:604800", K::Reset, "2026-03-01T13:00:00Z");
    auto l = ChangeLedgerV1::from_entries(kTruthId, {late, reset, early, claude});
    ASSERT_TRUE(l.ok()) << l.error().message();
    // The claude entry has the latest time but leads because provider ranks first. Next come the
    // two entries at 1 ns, UsageChanged before Reset, and the one at 2 ns closes the list.
    EXPECT_EQ(l->entries, (std::vector<ChangeLedgerEntryV1>{claude, early, reset, late}));
    // A ledger read with the same entries unsorted fails validation; it is never re-sorted.
    EXPECT_FALSE(validate_ledger_entries({late, reset, early, claude}).ok());
}

// Both ledgers are empty, so the usage-truth identifier is the one input that differs. Because it
// is part of the hashed text, a ledger cannot be moved to another envelope and keep its
// identifier.
TEST(ChangeLedger, IdentifierBindsTheUsageTruthIdentifier) {
    auto a = ChangeLedgerV1::from_entries(kTruthId, {});
    std::string other = kTruthId;
    other.back() = '0';
    auto b = ChangeLedgerV1::from_entries(other, {});
    ASSERT_TRUE(a.ok() && b.ok());
    EXPECT_NE(a->ledgerContentID, b->ledgerContentID);
}

}  // namespace
}  // namespace corvane_models::mobile_snapshot_v3
