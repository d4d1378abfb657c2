// The readers' failure texts, the positional and one-key forms, and the order
// in which a document's faults are found.
#include <gtest/gtest.h>

#include "core/models/json/json_writers.h"
#include "mobile_test_support.h"

namespace corvane_models::mobile_snapshot_v3 {
namespace {

using namespace testing;
using corvane_json::JsonErrorKind;

// Starts from a valid sample, applies one edit to its tree and reads the result back as text, so
// any failure comes from the edit. A document that still reads gives the marker (reads), which
// turns an unexpected success into a plain text mismatch.
std::string read_failure(const std::function<void(json&)>& edit) {
    auto value = to_json(json_sample());
    edit(value);
    auto r = read_mobile_snapshot_v3_document(corvane_json::write_json_tree(value));
    return r ? std::string("(reads)") : r.error().message;
}

// Does the same for a single record: the reader gets the parsed value directly, without a
// surrounding document or its contract check.
template <class F>
std::string record_failure(F&& reader, std::string_view text) {
    const auto value = tree(text);
    auto r = corvane_json::read_document([&] { return reader(value); });
    return r ? std::string("(reads)") : r.error().message;
}

// Returns a reference, so edits change the document itself. In the sample this is the five_hour
// window of claude-subscription, whose used percent and reset are both known.
json& window0(json& v) { return v["providers"][0]["windows"][0]; }

TEST(MobileReaders, FailureTexts) {
    struct Case {
        const char* name;
        std::function<void(json&)> edit;
        std::string message;
    };
    // Messages are compared in full, including the list of expected names. An unsigned 16-bit
    // field ends at 65535, so 70000 is out of range, while 5000.0 is refused for its type although
    // it is a whole number. Provider keys must be canonical here: the alias openai, which a
    // binding may use, is unsupported in a document. The last case has a well-formed contentID
    // that no longer fits the content, so the readers accept it and the contract check refuses it.
    const std::vector<Case> cases = {
        {"unknown window key", [](json& v) { window0(v)["label"] = "x"; },
         "unknown field `label`, expected one of `stableWindowID`, `windowKey`, `scopeModelDisplayName`, "
         "`durationSeconds`, `usedPercent`, `reset`"},
        {"ledger keyed with a lower-case d",
         [](json& v) {
             // Moves the ID under a key that differs only in the case of its last letter, which
             // shows that key matching is case-sensitive. The old key has to go as well, so that
             // the spelling is the only fault.
             v["changeLedger"]["usageTruthContentId"] = v["changeLedger"]["usageTruthContentID"];
             v["changeLedger"].erase("usageTruthContentID");
         },
         "unknown field `usageTruthContentId`, expected one of `usageTruthContentID`, `ledgerContentID`, `entries`"},
        {"unknown key in a one-key record", [](json& v) { window0(v)["reset"]["value"]["resetInstanceId"] = "r"; },
         "unknown field `resetInstanceId`, expected `resetsAt`"},
        {"windows null", [](json& v) { v["providers"][0]["windows"] = nullptr; },
         "invalid type: unit value, expected a sequence"},
        {"previous basis points -1", [](json& v) { v["changeLedger"]["entries"][0]["previousBasisPoints"] = -1; },
         "invalid value: integer `-1`, expected u16"},
        {"previous basis points 70000",
         [](json& v) { v["changeLedger"]["entries"][0]["previousBasisPoints"] = 70000; },
         "invalid value: integer `70000`, expected u16"},
        {"previous basis points 5000.0",
         [](json& v) { v["changeLedger"]["entries"][0]["previousBasisPoints"] = 5000.0; },
         "invalid type: floating point `5000.0`, expected u16"},
        {"duration -1", [](json& v) { window0(v)["durationSeconds"] = -1; },
         "invalid value: integer `-1`, expected u64"},
        {"missing contentID and providers",
         [](json& v) {
             // Two fields are missing but only one is reported: contentID, which stands before
             // providers in the field list.
             v.erase("contentID");
             v.erase("providers");
         },
         "missing field `contentID`"},
        {"unknown key beats missing key",
         [](json& v) {
             // An unknown key is reported before a missing one, even when it sorts last like zzz,
             // so absent fields are looked for only after the present keys have been examined.
             v.erase("contentID");
             v["zzz"] = 1;
         },
         "unknown field `zzz`, expected one of `schemaVersion`, `contentID`, `snapshotContentAt`, "
         "`snapshotTransportAt`, `providers`, `changeLedger`, `budget`"},
        {"keys examined in byte order",
         [](json& v) {
             // Both values have the wrong type. windowKey is set first, yet the error shows the 1
             // of stableWindowID, because s sorts before w.
             window0(v)["windowKey"] = 2;
             window0(v)["stableWindowID"] = 1;
         },
         "invalid type: integer `1`, expected a string"},
        {"integer timestamp", [](json& v) { v["providers"][0]["readAt"] = 5; },
         "invalid type: integer `5`, expected an RFC 3339 formatted date and time string"},
        {"provider key alias", [](json& v) { v["providers"][1]["providerKey"] = "openai"; }, kUnsupported},
        {"provider key capitalised", [](json& v) { v["providers"][0]["providerKey"] = "Claude-subscription"; },
         kUnsupported},
        {"availability offline", [](json& v) { v["providers"][0]["availability"] = "offline"; },
         "unknown variant `offline`, expected one of `active`, `neverFetched`, `stale`, `needsReauth`, "
         "`temporarilyUnavailable`"},
        {"event kind usage_changed", [](json& v) { v["changeLedger"]["entries"][0]["eventKind"] = "usage_changed"; },
         "unknown variant `usage_changed`, expected `usageChanged` or `reset`"},
        {"state Known", [](json& v) { window0(v)["usedPercent"]["state"] = "Known"; },
         "unknown variant `Known`, expected one of `known`, `unknown`, `stale`, `error`"},
        {"no state", [](json& v) { window0(v)["usedPercent"].erase("state"); }, "missing field `state`"},
        {"provider given as a string", [](json& v) { v["providers"][0] = "x"; },
         "invalid type: string \"x\", expected struct MobileProviderV3"},
        {"blank currency", [](json& v) { v["budget"]["currency"] = "  "; }, "currency must not be empty"},
        {"stale with value instead of lastKnown",
         [](json& v) {
             // The reading still sits under value, where the known state keeps it. The leftover
             // key is not the error, since a metric state tolerates extra keys; the absent
             // lastKnown is.
             auto& used = window0(v)["usedPercent"];
             used["state"] = "stale";
         },
         "missing field `lastKnown`"},
        {"extra key before a fractional amount", [](json& v) {
             // aaa sorts before budget, so the reader stops at the unknown key and never reaches
             // the fractional amount.
             v["budget"]["amountMinor"] = 1.5;
             v["aaa"] = 1;
         },
         "unknown field `aaa`, expected one of `schemaVersion`, `contentID`, `snapshotContentAt`, "
         "`snapshotTransportAt`, `providers`, `changeLedger`, `budget`"},
        {"clean read, bad contract", [](json& v) { v["contentID"] = std::string(64, '0'); }, kInvalid},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(read_failure(c.edit), c.message);
    }
}

// These edits change the form of the document but not its meaning, so reading must give back the
// unedited sample.
TEST(MobileReaders, ShapesThatStillRead) {
    const std::pair<const char*, std::function<void(json&)>> cases[] = {
        {"currency trimmed and upper-cased", [](json& v) { v["budget"]["currency"] = " usd "; }},
        {"extra key in a metric state body", [](json& v) { window0(v)["usedPercent"]["note"] = {1, 2}; }},
        {"availability in its one-key form", [](json& v) { v["providers"][0]["availability"] = {{"active", nullptr}}; }},
        {"window given positionally",
         [](json& v) {
             // The array follows the field order of the window record, with null for the absent
             // scopeModelDisplayName. It is built completely before the assignment replaces the
             // object it copies from.
             auto& w = window0(v);
             w = json::array({w["stableWindowID"], w["windowKey"], nullptr, w["durationSeconds"], w["usedPercent"],
                              w["reset"]});
         }},
        {"metric state given positionally",
         [](json& v) {
             // In positional form the state name comes first, and the fields of that state follow
             // in their order.
             auto& r = window0(v)["reset"];
             r = json::array({"known", r["value"], r["source"], r["confidence"], r["providerReadAt"]});
         }},
    };
    const auto expected = json_sample();
    for (const auto& [name, edit] : cases) {
        SCOPED_TRACE(name);
        auto value = to_json(expected);
        edit(value);
        auto r = read_mobile_snapshot_v3_document(corvane_json::write_json_tree(value));
        ASSERT_TRUE(r.ok()) << r.error().message;
        // The edits leave contentID alone, so the contract check passes only because the values
        // are normalised first, for example " usd " to USD.
        EXPECT_EQ(*r, expected);
    }
    // The tree keeps the last of a repeated key.
    std::string text = write_mobile_snapshot_v3(expected);
    // Position 1 is just after the opening brace, so the false ID comes before the real one. If
    // the first of the two counted, the contract check would refuse the document.
    text.insert(1, R"("contentID":"first",)");
    EXPECT_TRUE(read_mobile_snapshot_v3_document(text).ok());
}

TEST(MobileReaders, PositionalAndOneKeyForms) {
    const std::string window = corvane_json::write_json_tree(to_json(json_sample().providers()[0].windows[0]));
    const auto w = tree(window);
    // Holds everything but the reset, one element short of the six a window needs. The second
    // array adds the reset and one null, which makes seven.
    const json five = json::array({w["stableWindowID"], w["windowKey"], nullptr, w["durationSeconds"], w["usedPercent"]});
    json seven = five;
    seven.push_back(w["reset"]);
    seven.push_back(nullptr);
    // The two wrong lengths have different messages: a short array names the record and its
    // element count, a long one only asks for fewer elements.
    EXPECT_EQ(record_failure(read_mobile_quota_window, five.dump()),
              "invalid length 5, expected struct MobileQuotaWindowV3 with 6 elements");
    EXPECT_EQ(record_failure(read_mobile_quota_window, seven.dump()),
              "invalid length 7, expected fewer elements in array");

    // A banked reset given as [null] has no expiry; [] is too short.
    auto details = corvane_json::read_document([] { return read_mobile_reset_details(tree(R"(["known",[[null]]])")); });
    ASSERT_TRUE(details.ok()) << details.error().message;
    EXPECT_EQ(std::get<MobileResetDetailsV3::Known>(details->state).resets, std::vector<MobileBankedResetV3>{{}});
    EXPECT_EQ(corvane_json::read_document([] { return read_mobile_reset_details(tree(R"(["known",[[]]])")); })
                  .error()
                  .kind,
              JsonErrorKind::WrongLength);
    // An empty array has no first element to name the state, so the error is a missing field and
    // not a wrong length.
    EXPECT_EQ(record_failure(read_mobile_reset_details, "[]"), "missing field `state`");

    EXPECT_EQ(record_failure(read_event_kind, R"({"reset":null})"), "(reads)");
    // The one-key form allows exactly one key. Two variant names in one object are a bad value,
    // while a bare number, checked next, is the wrong kind of value.
    EXPECT_EQ(corvane_json::read_document([] { return read_availability(tree(R"({"active":null,"stale":null})")); })
                  .error()
                  .kind,
              JsonErrorKind::BadValue);
    EXPECT_EQ(corvane_json::read_document([] { return read_availability(tree("3")); }).error().kind,
              JsonErrorKind::WrongKind);
}

TEST(MobileReaders, RecordLevelRules) {
    // Money: the I-JSON bounds are inclusive.
    const std::string observed = R"(,"observedAt":"2026-03-01T10:00:00Z"})";
    // The amount is pasted in as JSON text, so a test can give an integer beyond the permitted
    // range, which the money helper might not build.
    auto costs = [&](std::string_view amount) {
        return record_failure(read_mobile_costs, R"({"spendMtd":{"amountMinor":)" + std::string(amount) +
                                                     R"(,"currency":"USD","period":"calendarMonth","semantic":"spend"})" +
                                                     observed);
    };
    // The limits are plus and minus 2^53 - 1. The lowest permitted amount reads, and 2^53, one
    // above the upper limit, is refused.
    EXPECT_EQ(costs("-9007199254740991"), "(reads)");
    EXPECT_EQ(costs("9007199254740992"), "amountMinor must be within the I-JSON safe integer range, got 9007199254740992");

    // An unlisted credit origin reads as unknown; an unlisted error class too.
    auto pool = corvane_json::read_document([] {
        return read_mobile_credit_pool(tree(
            R"({"origin":"gift","balance":{"amountMinor":1,"currency":"USD","period":"oneTime","semantic":"balance"}})"));
    });
    ASSERT_TRUE(pool.ok()) << pool.error().message;
    EXPECT_EQ(pool->origin, CreditOrigin::Unknown);
    // Here the key is left out entirely, which means the same as a null expiry.
    EXPECT_FALSE(pool->expiresAt);
    auto error = corvane_json::read_document(
        [] { return read_mobile_used_percent_state(tree(R"({"state":"error","errorClass":"throttled"})")); });
    ASSERT_TRUE(error.ok()) << error.error().message;
    // An unlisted class is tolerated, but the field itself is required, as the next check shows.
    EXPECT_EQ(std::get<MobileMetricStateV3<UsedPercent>::Error>(error->state).errorClass, TruthErrorClass::Unknown);
    EXPECT_EQ(record_failure(read_mobile_used_percent_state, R"({"state":"error"})"), "missing field `errorClass`");

    // The basis-point range check holds in every place a used percentage sits.
    const std::string tail = R"(,"source":"providerApi","confidence":"official","providerReadAt":"2026-03-01T10:00:00Z")";
    // 10001 is one above the limit of 10000 basis points, which is 100%. The tail has no closing
    // brace, because in the known and stale states it ends the state object, while in the error
    // state it belongs to the nested lastKnown and needs two braces after it.
    for (const std::string& state : {R"({"state":"known","value":{"basisPoints":10001})" + tail + "}",
                                    R"({"state":"stale","lastKnown":{"basisPoints":10001})" + tail + "}",
                                    R"({"state":"error","errorClass":"network","lastKnown":{"value":{"basisPoints":10001})" +
                                        tail + "}}"}) {
        SCOPED_TRACE(state);
        EXPECT_EQ(record_failure(read_mobile_used_percent_state, state),
                  "used percent basis points must be between 0 and 10000, got 10001");
    }
    // The limit itself is still accepted, so 100% used is a valid reading.
    EXPECT_EQ(record_failure(read_mobile_used_percent_state, R"({"state":"known","value":{"basisPoints":10000})" + tail + "}"),
              "(reads)");
}

}  // namespace
}  // namespace corvane_models::mobile_snapshot_v3
