/*
 * Pins the JSON form of a mobile snapshot by writing, altering and rereading whole documents. Most
 * refusal tests take a valid sample as a value tree, change one spot, serialise it and pass the
 * text to the document reader, so the failure can be put down to that one change. Others project a
 * snapshot from a small envelope to check which members are written or left out. Reader errors are
 * looked at in layers: the document-level kind, the message text and, for read failures, the JSON
 * error underneath.
 */
#include <gtest/gtest.h>

#include "core/models/json/json_writers.h"
#include "mobile_test_support.h"

namespace corvane_models::mobile_snapshot_v3 {
namespace {

using namespace testing;
using corvane_json::JsonErrorKind;

MobileSnapshotV3 json_form_sample() { return json_sample(); }

TEST(MobileJson, WrittenDocumentReadsBackEqual) {
    const auto s = json_form_sample();
    const std::string text = write_mobile_snapshot_v3(s);
    // rfind with start position 0 can match only at the very beginning, so this is a prefix test:
    // schemaVersion and contentID must be the first two members.
    EXPECT_EQ(text.rfind(R"({"schemaVersion":3,"contentID":")", 0), 0u) << text;
    auto back = read_mobile_snapshot_v3_document(text);
    ASSERT_TRUE(back.ok()) << back.error().message;
    EXPECT_EQ(*back, s);
    // The carrier's value tree and the published bytes read back the same.
    EXPECT_EQ(*read_mobile_snapshot_v3_document(corvane_json::write_json_tree(to_json(s))), s);
    // The canonical bytes need not match the written text; what counts is that both read back to
    // an equal snapshot.
    EXPECT_EQ(*read_mobile_snapshot_v3_document(s.published_canonical_json_bytes().value()), s);
    // A half second is written with three fraction digits, .500 and not .5, while whole seconds
    // elsewhere carry no fraction at all.
    EXPECT_NE(text.find(R"("refreshedAt":"2026-03-01T10:00:00.500Z")"), std::string::npos);
    // An unknown expiry is spelled out as null. That differs from members such as budget and
    // lastKnown, which are dropped from the text when they have no value.
    EXPECT_NE(text.find(R"("resets":[{"expiresAt":null}])"), std::string::npos);
    EXPECT_NE(text.find(R"("origin":"purchased","expiresAt":null)"), std::string::npos);
}

// Edits the written sample's tree, then reads it as a document.
template <class F>
Expected<MobileSnapshotV3, MobileDocumentError> read_edited(F&& edit) {
    // A fresh sample is built on every call, so edits made for one case never carry over into the
    // next. Going back through text makes the edited tree pass the same parser as a received
    // document.
    auto value = to_json(json_form_sample());
    edit(value);
    return read_mobile_snapshot_v3_document(corvane_json::write_json_tree(value));
}

TEST(MobileJson, ClosedRecordsAndOpenBodies) {
    struct Case {
        const char* name;
        std::function<void(json&)> edit;
        std::optional<JsonErrorKind> error;  // nullopt: reads
    };
    // Extra keys are refused in the document, provider, window, ledger entry and reset value, but
    // tolerated inside a metric state body and a money value. The remaining rows cover wrong
    // kinds, unknown variants, missing members, out-of-range numbers and keys the catalogue does
    // not list. Adding a member to a closed record makes readers with these rules refuse the
    // document.
    const std::vector<Case> cases = {
        {"extra top-level key", [](json& v) { v["wireContract"] = json::object(); }, JsonErrorKind::UnknownKey},
        {"extra provider key", [](json& v) { v["providers"][0]["slug"] = "x"; }, JsonErrorKind::UnknownKey},
        {"extra window key", [](json& v) { v["providers"][0]["windows"][0]["kind"] = 1; }, JsonErrorKind::UnknownKey},
        {"extra ledger entry key", [](json& v) { v["changeLedger"]["entries"][0]["x"] = 1; }, JsonErrorKind::UnknownKey},
        {"extra key in metric state body",
         [](json& v) { v["providers"][0]["windows"][0]["usedPercent"]["note"] = 1; }, std::nullopt},
        {"extra key in money value", [](json& v) { v["budget"]["note"] = 1; }, std::nullopt},
        {"extra key in reset value",
         [](json& v) { v["providers"][0]["windows"][0]["reset"]["value"]["resetInstanceId"] = "r"; },
         JsonErrorKind::UnknownKey},
        {"bare used percent", [](json& v) { v["providers"][0]["windows"][0]["usedPercent"]["value"] = 4200; },
         JsonErrorKind::WrongKind},
        {"availability paused", [](json& v) { v["providers"][0]["availability"] = "paused"; },
         JsonErrorKind::UnknownVariant},
        {"missing readAt and windows",
         [](json& v) {
             // Two required members go at once; the case checks only the kind of error, so it does
             // not fix which of them is reported.
             v["providers"][0].erase("readAt");
             v["providers"][0].erase("windows");
         },
         JsonErrorKind::MissingKey},
        {"duration 3600.0", [](json& v) { v["providers"][0]["windows"][0]["durationSeconds"] = 3600.0; },
         JsonErrorKind::WrongKind},
        {"previous basis points 70000",
         [](json& v) { v["changeLedger"]["entries"][0]["previousBasisPoints"] = 70000; }, JsonErrorKind::BadValue},
        {"state as number", [](json& v) { v["providers"][0]["windows"][0]["reset"]["state"] = 1; },
         JsonErrorKind::WrongKind},
        {"no state", [](json& v) { v["providers"][0]["windows"][0]["reset"].erase("state"); },
         JsonErrorKind::MissingKey},
        {"provider key outside catalogue", [](json& v) { v["providers"][0]["providerKey"] = "claude-max"; },
         JsonErrorKind::ConversionFailure},
        {"observation holding a bare value",
         [](json& v) { v["providers"][0]["windows"][1]["usedPercent"]["lastKnown"] = {{"basisPoints", 1}}; },
         JsonErrorKind::UnknownKey},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto r = read_edited(c.edit);
        if (!c.error) {
            // The streamed message is evaluated only when the expectation fails, so error() is not
            // called on a successful result.
            EXPECT_TRUE(r.ok()) << r.error().message;
            continue;
        }
        ASSERT_FALSE(r.ok());
        // This must be an ASSERT: the next line dereferences the nested JSON error, which is
        // relied on only for a ReadFailure. A failed ASSERT also leaves the whole test, so later
        // cases do not run.
        ASSERT_EQ(r.error().kind, MobileDocumentErrorKind::ReadFailure) << r.error().message;
        EXPECT_EQ(r.error().json->kind, *c.error) << r.error().message;
    }
}

TEST(MobileJson, UsedPercentAboveTenThousandFailsWithItsText) {
    // 10001 is the first value past the limit of 10000 basis points (100 percent). The model's own
    // message must come through unchanged, with no path or prefix added.
    auto r = read_edited([](json& v) { v["providers"][0]["windows"][0]["usedPercent"]["value"]["basisPoints"] = 10001; });
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().message, "used percent basis points must be between 0 and 10000, got 10001");
    // 9007199254740992 is 2^53, one more than the largest integer that I-JSON counts as exactly
    // interchangeable, 2^53 - 1. The LL suffix keeps the literal an integer, so the range check is
    // reached and not a kind check.
    auto unsafe = read_edited([](json& v) { v["budget"]["amountMinor"] = 9007199254740992LL; });
    ASSERT_FALSE(unsafe.ok());
    EXPECT_EQ(unsafe.error().message,
              "amountMinor must be within the I-JSON safe integer range, got 9007199254740992");
}

TEST(MobileJson, OptionalMembersReadTheSameAbsentOrNull) {
    const char* error = R"({"state":"error","errorClass":"network"})";
    auto env = envelope({truth_provider("c", truth_window("x", "weekly", "604800", error))});
    auto s = MobileSnapshotV3::project(env, {{"c", "claude-subscription", {}}}, ledger_for(env.contentID()),
                                       share_all())
                 .value();
    // The projected snapshot has no budget, wallet or last reading, so setting these to null must
    // leave its meaning as it was, and equality with the original proves it.
    auto value = to_json(s);
    value["budget"] = nullptr;
    value["providers"][0]["windows"][0]["usedPercent"]["lastKnown"] = nullptr;
    value["providers"][0]["wallet"] = nullptr;
    auto back = read_mobile_snapshot_v3_document(corvane_json::write_json_tree(value));
    ASSERT_TRUE(back.ok()) << back.error().message;
    EXPECT_EQ(*back, s);
    // Null is not remembered: once read, it is the same as absent, and writing the snapshot again
    // leaves the members out.
    const std::string text = write_mobile_snapshot_v3(*back);
    EXPECT_EQ(text.find("budget"), std::string::npos);
    EXPECT_EQ(text.find("lastKnown"), std::string::npos);
}

TEST(MobileJson, WriterForms) {
    const char* error = R"({"state":"error","errorClass":"network"})";
    auto env = envelope({truth_provider("c", truth_window("x", "weekly", "604800", error))});
    MobileProviderCostsInputV3 none;
    auto s = MobileSnapshotV3::project(env, {{"c", "claude-subscription", none}}, ledger_for(env.contentID()),
                                       share_all())
                 .value();
    const std::string text = write_mobile_snapshot_v3(s);
    // Declaration order, "state" first, an error without a reading keeps two keys.
    EXPECT_NE(text.find(R"({"stableWindowID":"claude-subscription:weekly:604800","windowKey":"weekly",)"
                        R"("durationSeconds":604800,"usedPercent":{"state":"error","errorClass":"network"},)"
                        R"("reset":{"state":"known","value":{"resetsAt":"2026-03-01T15:00:00Z"},)"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find(R"("changeLedger":{"usageTruthContentID":")"), std::string::npos);

    // Costs holding only their time are one key; a reset value without a time is null.
    MobileCostsV3 costs;
    // With just observedAt set, the exact text shows that unset cost members are skipped and not
    // written as null.
    costs.observedAt = at("2026-03-01T10:00:00Z");
    EXPECT_EQ(corvane_json::write_json_tree(to_json(costs)), R"({"observedAt":"2026-03-01T10:00:00Z"})");
    // An empty lastKnown object is accepted for a stale reset: the state still holds a value, but
    // that value has no reset time.
    auto reset = corvane_json::read_document(
        [] { return read_mobile_reset_state(tree(R"({"state":"stale","lastKnown":{},"source":"providerApi",)"
                                                 R"("confidence":"official","providerReadAt":"2026-03-01T10:00:00Z"})")); });
    ASSERT_TRUE(reset.ok()) << reset.error().message;
    EXPECT_FALSE(std::get<MobileMetricStateV3<MobileResetValueV3>::Stale>(reset->state).lastKnown.resetsAt);
}

// The offset is applied and not stored: 12:00 at +02:00 becomes 10:00Z, and writing it out again
// always gives the Z form.
TEST(MobileJson, OffsetsAreReadAsUtc) {
    const auto value = tree(R"({"resetsAt":"2025-03-01T12:00:00+02:00"})");
    auto state = corvane_json::read_document([&] {
        return read_mobile_reset_state(tree(R"({"state":"known","value":{"resetsAt":"2025-03-01T12:00:00+02:00"},)"
                                            R"("source":"providerApi","confidence":"official",)"
                                            R"("providerReadAt":"2025-03-01T10:00:00Z"})"));
    });
    ASSERT_TRUE(state.ok()) << state.error().describe();
    const auto& k = std::get<MobileMetricStateV3<MobileResetValueV3>::Known>(state->state);
    EXPECT_EQ(corvane_json::format_rfc3339(*k.value.resetsAt), "2025-03-01T10:00:00Z");
    (void)value;
}

TEST(MobileJson, DocumentLevelRefusals) {
    // The version is settled before the record is read. Broken text is MalformedJson, but "[]" is
    // well-formed JSON without a schema version and so counts as UnsupportedSchema, as does 3.0,
    // because the version must be the integer 3 and not an equal number in another form.
    EXPECT_EQ(read_mobile_snapshot_v3_document("{").error().kind, MobileDocumentErrorKind::MalformedJson);
    EXPECT_EQ(read_mobile_snapshot_v3_document("[]").error().kind, MobileDocumentErrorKind::UnsupportedSchema);
    EXPECT_EQ(read_mobile_snapshot_v3_document(R"({"schemaVersion":2})").error().kind,
              MobileDocumentErrorKind::UnsupportedSchema);
    EXPECT_EQ(read_mobile_snapshot_v3_document(R"({"schemaVersion":3.0})").error().kind,
              MobileDocumentErrorKind::UnsupportedSchema);

    // Providers listed b before a are refused, never re-sorted; a, b reads.
    auto swapped = read_edited([](json& v) { std::swap(v["providers"][0], v["providers"][1]); });
    // Both providers are still valid in themselves after the swap, so their order is the sole
    // reason for the refusal.
    ASSERT_FALSE(swapped.ok());
    EXPECT_EQ(swapped.error().message, kInvalid);
    auto twice = read_edited([](json& v) { v["providers"][1] = v["providers"][0]; });
    ASSERT_FALSE(twice.ok());
    // A repeated provider fails with the same message as a wrong order: keys must strictly ascend,
    // and equal neighbours do not.
    EXPECT_EQ(twice.error().message, kInvalid);
}

}  // namespace
}  // namespace corvane_models::mobile_snapshot_v3
