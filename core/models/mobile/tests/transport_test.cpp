/*
 * Tests the function that gives a serialized snapshot a new transport time, using one fixed
 * document with content at 10:00:00Z and transport at 10:00:05Z. code_of() reduces a call to its
 * error code, or to nothing on success, for the two tables: one varies the clock values on a good
 * document, the other varies the document at a good time. The last test follows a successful call
 * through, reads the output back and advances it a second time.
 */
#include <gtest/gtest.h>

#include "core/models/json/json_writers.h"
#include "core/models/mobile/mobile_transport.h"
#include "mobile_test_support.h"

namespace corvane_models::mobile_snapshot_v3_transport {
namespace {

using namespace corvane_models::mobile_snapshot_v3::testing;
namespace mv = corvane_models::mobile_snapshot_v3;
using E = RawTransportAdvanceError;
using std::chrono::nanoseconds;
using std::chrono::seconds;

// Content at 10:00:00Z, stored transport at 10:00:05Z.
const std::string& document() {
    // Built on first use and then shared, so the tests start from the same bytes.
    static const std::string text = mv::write_mobile_snapshot_v3(json_sample());
    return text;
}
const Instant kContent = at("2026-03-01T10:00:00Z");
const Instant kStored = at("2026-03-01T10:00:05Z");

// Edits the parsed tree and writes it back without refreshing contentID.
std::string edited(const std::function<void(nlohmann::json&)>& edit) {
    auto value = tree(document());
    edit(value);
    return corvane_json::write_json_tree(value);
}

std::optional<E> code_of(std::string_view text, Instant newAt, Instant now) {
    auto r = advance_mobile_snapshot_v3_raw_transport(text, newAt, now);
    if (r) return std::nullopt;
    return r.error();
}

// With now at 10:00:05 the latest accepted time is 10:05:05 inclusive; one nanosecond more is
// FutureTransport. Rows that break two rules fix the order of the checks: a time before content is
// also before the stored time, yet it gives InvalidClockOrder. With now at Instant::max(), adding
// 300 seconds would leave the range of the type, and the expected answer is a refusal.
TEST(MobileTransport, ClockRules) {
    struct Case {
        const char* name;
        Instant newAt;
        Instant now;
        std::optional<E> code;
    };
    const Case cases[] = {
        {"new equals stored", kStored, kStored, E::NonMonotonicTransport},
        {"one nanosecond later", kStored + nanoseconds(1), kStored, std::nullopt},
        {"exactly now + 300 s", kStored + seconds(300), kStored, std::nullopt},
        {"now + 300 s + 1 ns", kStored + seconds(300) + nanoseconds(1), kStored, E::FutureTransport},
        {"stored beyond now + 300 s", kStored + seconds(1), kStored - seconds(301), E::FutureTransport},
        {"new before content", kContent - seconds(1), kStored, E::InvalidClockOrder},
        {"new equals content", kContent, kStored, E::NonMonotonicTransport},
        {"new before stored", kStored - seconds(1), kStored, E::NonMonotonicTransport},
        {"now at the end of time", kStored + seconds(1), Instant::max(), E::FutureTransport},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(code_of(document(), c.newAt, c.now), c.code);
    }
}

TEST(MobileTransport, AdmissionCodes) {
    // One second after the stored time is valid by the clock rules, so the code comes from the
    // text.
    const Instant newAt = kStored + seconds(1);
    struct Case {
        const char* name;
        std::string text;
        E code;
    };
    // A number that is not the integer 3, even 3.0, gives UnsupportedSchema, while a missing
    // member or the string "3" gives InvalidContract.
    const std::vector<Case> cases = {
        {"not JSON", "{\"schemaVersion\":", E::MalformedJson},
        {"trailing text", document() + "x", E::MalformedJson},
        {"array", "[]", E::InvalidContract},
        {"schemaVersion 2", edited([](auto& v) { v["schemaVersion"] = 2; }), E::UnsupportedSchema},
        {"schemaVersion 3.0", edited([](auto& v) { v["schemaVersion"] = 3.0; }), E::UnsupportedSchema},
        {"schemaVersion -3", edited([](auto& v) { v["schemaVersion"] = -3; }), E::UnsupportedSchema},
        {"schemaVersion missing", edited([](auto& v) { v.erase("schemaVersion"); }), E::InvalidContract},
        {"schemaVersion \"3\"", edited([](auto& v) { v["schemaVersion"] = "3"; }), E::InvalidContract},
        {"contentID mismatch", edited([](auto& v) { v["contentID"] = std::string(64, 'a'); }), E::InvalidContract},
        {"extra member", edited([](auto& v) { v["wireContract"] = nlohmann::json::object(); }), E::InvalidContract},
        {"stored before content",
         edited([](auto& v) { v["snapshotTransportAt"] = "2026-03-01T09:59:59Z"; }), E::InvalidContract},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(code_of(c.text, newAt, kStored), c.code);
    }
}

TEST(MobileTransport, RestampsOnlyTheTransportTime) {
    const Instant newAt = kStored + std::chrono::milliseconds(250);
    auto r = advance_mobile_snapshot_v3_raw_transport(document(), newAt, kStored);
    ASSERT_TRUE(r.ok());
    const auto before = mv::read_mobile_snapshot_v3_document(document()).value();
    EXPECT_EQ(r->contentId, before.contentID());
    EXPECT_EQ(r->snapshotTransportAt, newAt);
    // 10:00:05 plus 250 ms is written with three fraction digits, not nine, so the exact text is
    // checked as well as the instant.
    EXPECT_NE(r->rawJson.find(R"("snapshotTransportAt":"2026-03-01T10:00:05.250Z")"), std::string::npos);
    // Compact and key-sorted: the value tree writes it back byte for byte.
    EXPECT_EQ(corvane_json::write_json_tree(tree(r->rawJson)), r->rawJson);

    // Reading the output with the document reader shows that the restamped text is still a valid
    // snapshot with the same content.
    const auto after = mv::read_mobile_snapshot_v3_document(r->rawJson);
    ASSERT_TRUE(after.ok()) << after.error().message;
    EXPECT_EQ(after->contentID(), before.contentID());
    EXPECT_EQ(after->providers(), before.providers());
    EXPECT_EQ(after->changeLedger(), before.changeLedger());
    EXPECT_EQ(after->budget(), before.budget());
    EXPECT_TRUE(after->is_transport_heartbeat_from(before).value());

    // The output advances again; the raw text alone comes out of into_raw_json.
    auto again = advance_mobile_snapshot_v3_raw_transport(r->rawJson, newAt + nanoseconds(1), kStored);
    ASSERT_TRUE(again.ok());
    // The extra nanosecond needs all nine fraction digits. now is unchanged, as the new time is
    // still inside the 300-second allowance.
    EXPECT_NE(std::move(again).value().into_raw_json().find("10:00:05.250000001Z"), std::string::npos);
}

}  // namespace
}  // namespace corvane_models::mobile_snapshot_v3_transport
