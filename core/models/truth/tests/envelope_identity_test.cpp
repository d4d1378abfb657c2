// Content identity: canonical order, canonical bytes, contentID, re-stamping.
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "core/models/json/canonical_json.h"
#include "core/models/truth/tests/truth_test_support.h"
#include "core/models/truth/truth_ordering.h"
#include "testing/build_paths.h"

namespace corvane_models::truth_v2 {
namespace {

using namespace testing;

// Uses EXPECT because ASSERT cannot stand in a function that returns a value. If the file does not
// open, the failure is recorded and the caller carries on with an empty string.
std::string slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    EXPECT_TRUE(in.good()) << path;
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Strips trailing line ends, so the result equals the bare digest whether the file ends in LF,
// CRLF or nothing.
std::string committed_digest() {
    std::string text = slurp(std::string(::corvane::testing::buildPath("truth_fixtures")) + "/content_id_fixture.sha256");
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    return text;
}

// Keeps the raw JSON beside the parsed providers, so a test can alter a copy of the document and
// parse it again while the original models stay as they were.
struct Fixture {
    nlohmann::json doc;
    std::vector<ProviderTruth> providers;
    Instant contentAt;
    Instant transportAt;
};

// Yields the parts of an envelope, not an envelope: the tests pass them to create(), which
// computes contentID instead of taking it from the file.
Fixture load_fixture() {
    Fixture f;
    f.doc = tree(slurp(std::string(::corvane::testing::buildPath("truth_fixtures")) + "/content_id_fixture.json"));
    for (const auto& p : f.doc["providers"]) f.providers.push_back(read_ok(p.dump(), read_provider_truth));
    f.contentAt = at(f.doc["snapshotContentAt"].get<std::string>());
    f.transportAt = at(f.doc["snapshotTransportAt"].get<std::string>());
    return f;
}

TEST(ContentIdTest, MatchesTheIndependentlyComputedDigest) {
    const Fixture f = load_fixture();
    auto envelope = SnapshotEnvelope::create(f.contentAt, f.transportAt, f.providers);
    ASSERT_TRUE(envelope.ok()) << envelope.error().message();
    EXPECT_EQ(envelope->contentID(), committed_digest());
    EXPECT_TRUE(corvane_json::is_content_identifier(envelope->contentID()));

    // The same document with that identifier reads back as a valid envelope.
    nlohmann::json doc = f.doc;
    // The document reader checks the identifier against the content, so this covers the second
    // route to an envelope; the comparison below shows that both routes give the same model.
    doc["contentID"] = committed_digest();
    auto read = read_usage_truth_v2_document(doc.dump());
    ASSERT_TRUE(read.ok()) << read.error().message;
    EXPECT_EQ(*read, *envelope);
}

TEST(ContentIdTest, ProducerOrderAndTransportTimeDoNotChangeIt) {
    const Fixture f = load_fixture();
    auto original = SnapshotEnvelope::create(f.contentAt, f.transportAt, f.providers);
    ASSERT_TRUE(original.ok());

    // Reverse every list the canonical order covers, in the JSON itself.
    nlohmann::json doc = f.doc;
    // A reference into the copied document: the reversals below change doc, not the fixture.
    auto& providers = doc["providers"];
    std::reverse(providers.begin(), providers.end());
    for (auto& p : providers) {
        // On a mutable document, operator[] adds a null for a missing key, and the provider reader
        // refuses null for these lists. Fixture providers must therefore carry all three, even
        // when empty.
        for (const char* list : {"quotaWindows", "spendRecords", "creditBalanceRecords"})
            std::reverse(p[list].begin(), p[list].end());
        if (p["status"]["state"] == "partial") std::reverse(p["status"]["errors"].begin(), p["status"]["errors"].end());
        if (p.contains("wallet")) {
            auto& pools = p["wallet"]["creditPools"];
            std::reverse(pools.begin(), pools.end());
            auto& resets = p["wallet"]["resetDetails"]["resets"];
            std::reverse(resets.begin(), resets.end());
        }
    }
    std::vector<ProviderTruth> reordered;
    for (const auto& p : providers) reordered.push_back(read_ok(p.dump(), read_provider_truth));
    // Content time is kept while transport time moves by an hour, so equal identifiers and bytes
    // show that neither list order nor transport time is part of the identity.
    auto shuffled = SnapshotEnvelope::create(f.contentAt, f.transportAt + std::chrono::hours(1), reordered);
    ASSERT_TRUE(shuffled.ok());
    EXPECT_EQ(shuffled->contentID(), original->contentID());
    EXPECT_EQ(*shuffled->canonical_json_bytes(), *original->canonical_json_bytes());
    // The envelope keeps the order it was given, in the model and in its JSON form.
    EXPECT_EQ(shuffled->providers().front().stableProviderId(), "prov-a");
    EXPECT_EQ(to_json(*shuffled)["providers"][0]["stableProviderId"], "prov-a");

    // Any other member change shows.
    nlohmann::json changed = f.doc;
    // One string in one window is enough to change the identifier.
    changed["providers"][0]["quotaWindows"][0]["kind"] = "weekly-2";
    std::vector<ProviderTruth> changedProviders;
    for (const auto& p : changed["providers"]) changedProviders.push_back(read_ok(p.dump(), read_provider_truth));
    auto other = SnapshotEnvelope::create(f.contentAt, f.transportAt, changedProviders);
    EXPECT_NE(other->contentID(), original->contentID());
    // The identifier covers content time down to the nanosecond; rounding it to milliseconds would
    // make this case fail.
    auto laterContent = SnapshotEnvelope::create(f.contentAt + std::chrono::nanoseconds(1), f.transportAt, f.providers);
    EXPECT_NE(laterContent->contentID(), original->contentID());
}

TEST(ContentIdTest, CanonicalBytesLeaveOutTransportAndIdentifier) {
    auto e = SnapshotEnvelope::create(at("2026-03-01T10:00:00.5Z"), at("2026-03-01T10:00:01Z"),
                                      {simple_provider("p")});
    ASSERT_TRUE(e.ok());
    // Keys are sorted at each level, the default status and empty lists are written out, and the
    // absent wallet is omitted. Dates carry no fraction or three digits here: ".5Z" becomes
    // ".500Z", while a whole second stays bare.
    EXPECT_EQ(*e->canonical_json_bytes(),
              R"({"providers":[{"creditBalanceRecords":[],"providerReadAt":"2026-03-01T10:00:00Z",)"
              R"("quotaWindows":[],"spendRecords":[],"stableProviderId":"p","status":{"state":"complete"}}],)"
              R"("schemaVersion":2,"snapshotContentAt":"2026-03-01T10:00:00.500Z"})");
    // The identifier is the SHA-256 hex of exactly these bytes, so a change in date format, key
    // order or written defaults would change the contentID of existing envelopes.
    EXPECT_EQ(*e->recomputed_content_id(), corvane_json::sha256_hex(*e->canonical_json_bytes()));
}

TEST(ContentIdTest, UpperCaseIdentifierIsAMismatchNamingTheLowerCaseOneFirst) {
    auto e = SnapshotEnvelope::create(at("2026-03-01T10:00:00Z"), at("2026-03-01T10:00:00Z"), {simple_provider("p")});
    ASSERT_TRUE(e.ok());
    // Filled from a valid envelope, so letter case becomes the one thing wrong with it.
    SnapshotEnvelopeWire wire{2, e->contentID(), e->snapshotContentAt(), e->snapshotTransportAt(), e->providers()};
    // Identifiers are compared byte for byte: the same digest in capitals is refused, not folded
    // to lower case.
    std::transform(wire.contentID.begin(), wire.contentID.end(), wire.contentID.begin(), ::toupper);
    auto accepted = SnapshotEnvelope::from_wire(wire);
    ASSERT_FALSE(accepted.ok());
    EXPECT_EQ(accepted.error().kind, TruthModelErrorKind::ContentIdMismatch);
    EXPECT_EQ(accepted.error().message(), "contentID mismatch: expected " + e->contentID() + ", got " + wire.contentID);
}

TEST(TransportTest, RestampKeepsIdentityAndHeartbeatNeedsALaterTime) {
    auto e = SnapshotEnvelope::create(at("2026-03-01T10:00:00Z"), at("2026-03-01T10:00:05Z"), {simple_provider("p")});
    ASSERT_TRUE(e.ok());
    auto later = e->transported_at(at("2026-03-01T10:01:00Z"));
    ASSERT_TRUE(later.ok());
    EXPECT_EQ(later->contentID(), e->contentID());
    // A heartbeat is the same content with a strictly later transport time. 10:01:00 after
    // 10:00:05 qualifies; the reverse direction and equal times do not.
    EXPECT_TRUE(*later->is_transport_heartbeat_from(*e));
    EXPECT_FALSE(*e->is_transport_heartbeat_from(*later));
    EXPECT_FALSE(*e->is_transport_heartbeat_from(*e));  // equal transport times

    // An envelope whose stored identifier no longer fits its content is no heartbeat.
    auto otherContent = SnapshotEnvelope::create(at("2026-03-01T10:00:00Z"), at("2026-03-01T10:00:05Z"),
                                                 {simple_provider("q")});
    // Joins the identifier of the "p" envelope to the "q" provider, so from_wire finds that it
    // does not fit the content and refuses it.
    SnapshotEnvelopeWire staleWire{2, e->contentID(), at("2026-03-01T10:00:00Z"), at("2026-03-01T10:02:00Z"),
                                   otherContent->providers()};
    EXPECT_FALSE(SnapshotEnvelope::from_wire(staleWire).ok());
    // Here the identifier does fit its own content, but that content differs from e's, so a later
    // time alone is not enough.
    EXPECT_FALSE(*otherContent->transported_at(at("2026-03-01T10:02:00Z"))->is_transport_heartbeat_from(*e));
}

TEST(CanonicalOrderTest, Utf8ByteOrderDiffersFromUtf16KeyOrder) {
    // U+FF5E (UTF-8 EF BD 9E) against U+1F600 (UTF-8 F0 9F 98 80, UTF-16 D83D DE00).
    const std::string fullwidth = "\xEF\xBD\x9E";
    const std::string emoji = "\xF0\x9F\x98\x80";
    // EF is below F0, so the full-width character comes first by UTF-8 bytes; D83D is below FF5E,
    // so the emoji comes first by UTF-16 code units.
    EXPECT_TRUE(utf8_less(fullwidth, emoji));
    EXPECT_TRUE(corvane_json::utf16_less(emoji, fullwidth));

    // Lists follow UTF-8 bytes...
    auto sorted = canonicalize_providers({simple_provider(emoji), simple_provider(fullwidth)});
    EXPECT_EQ(sorted[0].stableProviderId(), fullwidth);
    // ...object keys of the canonical bytes follow UTF-16 code units.
    nlohmann::json object = {{fullwidth, 1}, {emoji, 2}};
    // The two orders meet in the same canonical bytes, so using one comparison for both lists and
    // keys would alter identifiers for text like this.
    EXPECT_EQ(*corvane_json::canonical_json_bytes(object), "{\"" + emoji + "\":2,\"" + fullwidth + "\":1}");
}

TEST(CanonicalOrderTest, OrdersEveryListAndLeavesTheInputAlone) {
    std::vector<ProviderTruth> input = {simple_provider("b"), simple_provider("B"), simple_provider("a"),
                                        simple_provider("ab")};
    auto sorted = canonicalize_providers(input);
    std::vector<std::string> ids;
    for (const auto& p : sorted) ids.push_back(p.stableProviderId());
    // Plain byte order without case folding: "B" (42) precedes "a" (61), and "a" precedes the
    // longer "ab".
    EXPECT_EQ(ids, (std::vector<std::string>{"B", "a", "ab", "b"}));
    // The function sorts a copy; callers may rely on their own order staying put.
    EXPECT_EQ(input[0].stableProviderId(), "b");

    auto partial = provider(
        R"({"stableProviderId":"p","providerReadAt":"2026-03-01T10:00:00Z","status":{"state":"partial","errors":["unknown","auth","unknown","network"]}})");
    auto out = canonicalize_providers({partial});
    const auto& errors = std::get<ProviderTruthStatus::Partial>(out[0].status().state).errors;
    // Errors are sorted but not merged: "unknown" was given twice and stays twice.
    EXPECT_EQ(errors, (std::vector<TruthErrorClass>{TruthErrorClass::Auth, TruthErrorClass::Network,
                                                    TruthErrorClass::Unknown, TruthErrorClass::Unknown}));
    EXPECT_TRUE(canonicalize_providers({}).empty());
}

}  // namespace
}  // namespace corvane_models::truth_v2
