// Re-stamping the transport time of a raw usage-truth document.
#include <gtest/gtest.h>

#include "core/models/truth/tests/truth_test_support.h"

namespace corvane_models::truth_v2 {
namespace {

using namespace testing;
using E = RawTransportAdvanceError;

// A valid document (content 10:00:00, transport 10:00:05) with extra members.
nlohmann::json valid_document() {
    // create() works out contentID before the two extra members below are added. When a test then
    // accepts this document, it also shows that unknown members, at the root or inside a provider,
    // do not enter the ID.
    auto e = SnapshotEnvelope::create(at("2026-03-01T10:00:00Z"), at("2026-03-01T10:00:05Z"), {simple_provider("p")});
    EXPECT_TRUE(e.ok());
    auto doc = to_json(*e);
    // A whole number, a fraction and a non-ASCII string with a slash, so that a rewrite which
    // rounds or escapes values shows up. The slash also ends the \xA9 escape; a hex digit in its
    // place would be read as part of it.
    doc["zExtra"] = {{"keep", {1, 2.5, "\xC3\xA9/"}}};
    doc["providers"][0]["vendorNote"] = "kept";
    return doc;
}

// Several rows break more than one rule at once, and the expected code shows which check comes
// first. For instance, a request for 09:59:00 is before both the content time (10:00:00) and the
// stored transport (10:00:05), and the answer is InvalidClockOrder, not NonMonotonicTransport.
TEST(RawTransportTest, EveryFailureCodeInItsOrder) {
    const Instant now = at("2026-03-01T10:00:10Z");
    const Instant next = at("2026-03-01T10:00:06Z");
    auto doc = valid_document();

    // Takes a JSON value, not an int, so the number's form survives into the text: 2.0 is dumped
    // as a float and must be refused even though it equals 2, while the string "2" is a contract
    // error.
    auto schema = [&](nlohmann::json v) {
        auto d = doc;
        d["schemaVersion"] = v;
        return d.dump();
    };
    auto transport = [&](const char* t) {
        auto d = doc;
        d["snapshotTransportAt"] = t;
        return d;
    };
    // Has the 64 characters of a SHA-256 hex digest, so the row tests the comparison of IDs and
    // not their length.
    auto badId = doc;
    badId["contentID"] = std::string(64, '0');
    // contentID is left alone here, yet InvalidContract is expected: a provider has to be readable
    // before an ID can be recomputed from it.
    auto badProvider = doc;
    badProvider["providers"][0]["status"] = "complete";
    // A re-stamped document with a stale identifier: transport moved, ID kept (still valid, ID ignores transport).
    auto farFuture = transport("2026-03-01T10:05:11Z");
    auto beforeContent = transport("2026-03-01T09:59:59Z");

    struct Case {
        std::string text;
        Instant requested;
        E expected;
    };
    // With now at 10:00:10, the latest accepted transport is five minutes later, 10:05:10. One
    // nanosecond past that is already the future, and a request equal to the stored 10:00:05 does
    // not count as an advance.
    const std::vector<Case> cases = {
        {"{not json", next, E::MalformedJson},
        {doc.dump() + " x", next, E::MalformedJson},
        {schema(2.0), next, E::UnsupportedSchema},
        {schema(3), next, E::UnsupportedSchema},
        {schema("2"), next, E::InvalidContract},
        {R"({"contentID":"x"})", next, E::InvalidContract},
        {badProvider.dump(), next, E::InvalidContract},
        {badId.dump(), next, E::ContentIdentity},
        {doc.dump(), at("2026-03-01T09:59:00Z"), E::InvalidClockOrder},
        // The stored transport before the content time is reported before any future check.
        {beforeContent.dump(), at("2026-03-01T11:00:00Z"), E::InvalidClockOrder},
        {farFuture.dump(), at("2026-03-01T10:05:12Z"), E::FutureTransport},
        {doc.dump(), at("2026-03-01T10:05:10.000000001Z"), E::FutureTransport},
        {doc.dump(), at("2026-03-01T10:00:05Z"), E::NonMonotonicTransport},
    };
    for (const auto& c : cases) {
        auto r = advance_usage_truth_v2_raw_transport(c.text, c.requested, now);
        // Stops at the first input that is wrongly accepted, because error() below needs a failed
        // result.
        ASSERT_FALSE(r.ok()) << c.text;
        EXPECT_EQ(r.error(), c.expected) << c.text << " -> " << message_of(r.error());
    }
    // Five minutes cannot be added to the largest Instant without overflow, so this pins the
    // result at that edge: the request is refused.
    EXPECT_EQ(advance_usage_truth_v2_raw_transport(doc.dump(), next, Instant::max()).error(), E::FutureTransport);
}

// EXPECT_STREQ compares the characters; EXPECT_EQ on two C strings would compare their addresses.
TEST(RawTransportTest, FailureTextsAreFixed) {
    EXPECT_STREQ(message_of(E::MalformedJson), "malformed JSON");
    EXPECT_STREQ(message_of(E::UnsupportedSchema), "unsupported schema");
    EXPECT_STREQ(message_of(E::ContentIdentity), "content identity mismatch");
    EXPECT_STREQ(message_of(E::InvalidContract), "invalid Usage Truth v2 contract");
    EXPECT_STREQ(message_of(E::InvalidClockOrder), "snapshot transport precedes snapshot content");
    EXPECT_STREQ(message_of(E::NonMonotonicTransport), "snapshot transport did not advance");
    EXPECT_STREQ(message_of(E::FutureTransport), "snapshot transport is in the future");
}

TEST(RawTransportTest, AdvanceKeepsUnknownMembersAndTheContentId) {
    auto doc = valid_document();
    const Instant now = at("2026-03-01T10:00:10Z");
    // One nanosecond past the stored time is an advance; the limit itself is not the future.
    auto tiny = advance_usage_truth_v2_raw_transport(doc.dump(2), at("2026-03-01T10:00:05.000000001Z"), now);
    ASSERT_TRUE(tiny.ok()) << message_of(tiny.error());
    auto atLimit = advance_usage_truth_v2_raw_transport(doc.dump(), at("2026-03-01T10:05:10Z"), now);
    ASSERT_TRUE(atLimit.ok());

    EXPECT_EQ(tiny->contentId, doc["contentID"]);
    EXPECT_EQ(tiny->snapshotTransportAt, at("2026-03-01T10:00:05.000000001Z"));
    auto out = tree(tiny->rawJson);
    EXPECT_EQ(out["snapshotTransportAt"], "2026-03-01T10:00:05.000000001Z");
    EXPECT_EQ(out["zExtra"], doc["zExtra"]);
    EXPECT_EQ(out["providers"][0]["vendorNote"], "kept");
    // The input was dumped with an indent of 2, so compact output proves that the text was written
    // anew. The check relies on no string in the fixture holding a space or newline.
    EXPECT_EQ(tiny->rawJson.find_first_of(" \n"), std::string::npos);
    // Searching backwards from position 0 can match only at the very start, which makes this a
    // prefix test.
    EXPECT_EQ(tiny->rawJson.rfind(R"({"contentID":)", 0), 0u);  // members sorted by name
    EXPECT_NE(tiny->rawJson.find("\"\xC3\xA9/\""), std::string::npos);
    EXPECT_NE(tiny->rawJson.find("2.5"), std::string::npos);

    // The output advances again and reads as a document.
    auto again = advance_usage_truth_v2_raw_transport(tiny->rawJson, at("2026-03-01T10:00:07Z"), now);
    ASSERT_TRUE(again.ok());
    // into_raw_json() is called on the moved-out value, so "again" must not be used after this
    // line.
    auto read = read_usage_truth_v2_document(std::move(again).value().into_raw_json());
    ASSERT_TRUE(read.ok());
    EXPECT_EQ(read->contentID(), doc["contentID"]);
}

}  // namespace
}  // namespace corvane_models::truth_v2
