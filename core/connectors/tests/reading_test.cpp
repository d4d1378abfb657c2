#include <gtest/gtest.h>

#include <limits>

#include "core/connectors/cost_buckets.h"
#include "core/connectors/record_reading.h"
#include "core/connectors/schema_drift.h"

using namespace corvane_connectors;

namespace {

constexpr auto i64max = std::numeric_limits<std::int64_t>::max();
constexpr auto i64min = std::numeric_limits<std::int64_t>::min();

Json j(const char* text) { return Json::parse(text); }

TEST(NumberRules, Table) {
    struct Row {
        const char* json;  // nullptr: absent
        double number;
        std::optional<double> optional;
    };
    const Row rows[] = {
        {R"("12.5")", 12.5, 12.5}, {R"("12.5 ")", 0, std::nullopt}, {R"("abc")", 0, std::nullopt},
        {R"("")", 0, std::nullopt}, {"7", 7.0, 7.0},               {"true", 0, std::nullopt},
        {"null", 0, std::nullopt}, {"[1]", 0, std::nullopt},       {nullptr, 0, std::nullopt},
        {R"("-.5")", -0.5, -0.5},  {R"("+1e3")", 1000, 1000},      {R"("5.")", 5, 5},
        {R"(".")", 0, std::nullopt}, {R"("1e")", 0, std::nullopt},
        // Non-finite readings are treated as unparsable.
        {R"("nan")", 0, std::nullopt}, {R"("-Infinity")", 0, std::nullopt}, {R"("inf")", 0, std::nullopt},
        {R"("1e400")", 0, std::nullopt}, {R"("0x10")", 0, std::nullopt},
    };
    for (const auto& r : rows) {
        Json v = r.json ? j(r.json) : Json();
        const Json* p = r.json ? &v : nullptr;
        EXPECT_EQ(read_number(p), r.number) << (r.json ? r.json : "absent");
        EXPECT_EQ(read_optional_number(p), r.optional) << (r.json ? r.json : "absent");
    }
}

TEST(IntegerRules, Table) {
    struct Row {
        const char* json;
        std::int64_t integer;
        std::optional<std::int64_t> optional;
    };
    const Row rows[] = {
        {R"("42")", 42, 42},
        {R"("42.5")", 43, 43},
        {R"("-42.5")", -43, -43},
        {"2.5", 3, 3},
        {"-2.5", -3, -3},
        {"1e30", i64max, i64max},
        {"-1e30", i64min, i64min},
        {"18446744073709551615", i64max, i64max},
        {"-9223372036854775808", i64min, i64min},
        {R"("+")", 0, std::nullopt},
        {R"("+17")", 17, 17},
        {R"("99999999999999999999")", i64max, i64max},
        {R"("-9223372036854775808")", i64min, i64min},
        {R"("nan")", 0, std::nullopt},
        {R"("inf")", 0, std::nullopt},
        {"true", 0, std::nullopt},
        {"null", 0, std::nullopt},
        {"{}", 0, std::nullopt},
    };
    for (const auto& r : rows) {
        Json v = j(r.json);
        EXPECT_EQ(read_integer(&v), r.integer) << r.json;
        EXPECT_EQ(read_optional_integer(&v), r.optional) << r.json;
    }
    EXPECT_EQ(read_integer(nullptr), 0);
    EXPECT_EQ(saturating_round_to_int64(std::numeric_limits<double>::quiet_NaN()), 0);
    EXPECT_EQ(saturating_round_to_int64(std::numeric_limits<double>::infinity()), i64max);
    EXPECT_EQ(saturating_round_to_int64(-std::numeric_limits<double>::infinity()), i64min);
    EXPECT_EQ(saturating_round_to_int64(9223372036854775807.0), i64max);
}

TEST(FlagRules, Table) {
    const std::pair<const char*, bool> rows[] = {
        {"1", true},          {"1.0", false},      {"-3", true},        {"0", false},
        {R"("TRUE")", true},  {R"("1")", true},    {R"("yes")", false}, {R"("0")", false},
        {R"("True ")", false}, {"null", false},    {"true", true},      {"false", false},
        {"18446744073709551615", false}, {"[true]", false},
    };
    for (const auto& [text, expected] : rows) {
        Json v = j(text);
        EXPECT_EQ(read_flag(&v), expected) << text;
    }
    EXPECT_FALSE(read_flag(nullptr));
}

TEST(TextRules, Table) {
    struct Row {
        const char* json;
        std::string text;
        std::optional<std::string> optional;
    };
    const Row rows[] = {
        {"5", "5", "5"},           {"2.5", "2.5", "2.5"},   {"false", "false", "false"},
        {"{}", "", std::nullopt},  {"null", "", std::nullopt}, {R"("hi")", "hi", "hi"},
        {"1.0", "1.0", "1.0"},     {"0.25", "0.25", "0.25"}, {"1e20", "1e20", "1e20"},
        {"-7", "-7", "-7"},        {"1e-7", "1e-7", "1e-7"},
    };
    for (const auto& r : rows) {
        Json v = j(r.json);
        EXPECT_EQ(read_text(&v), r.text) << r.json;
        EXPECT_EQ(read_optional_text(&v), r.optional) << r.json;
    }
}

const FieldSpec kWindowFields[] = {
    {"used_percent", {}, true},
    {"limit_window_seconds"},
    {"reset_after_seconds", "reset_after"},
    {"reset_at"},
};

TEST(RecordFields, ObjectByName) {
    auto tree = parse_provider_json(R"({"used_percent": 5, "zzz": [1,2], "reset_at": 9})");
    ASSERT_TRUE(tree.ok());
    auto r = read_record_fields(tree.value(), "RateLimitWindowSnapshot", kWindowFields);
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(*r.value()[0], 5);
    EXPECT_EQ(r.value()[1], nullptr);
    EXPECT_EQ(*r.value()[3], 9);

    auto repeated = parse_provider_json(R"({"used_percent": 1, "used_percent": 2})");
    auto last = read_record_fields(repeated.value(), "RateLimitWindowSnapshot", kWindowFields);
    ASSERT_TRUE(last.ok());
    EXPECT_EQ(*last.value()[0], 2);
}

TEST(RecordFields, Failures) {
    struct Row {
        const char* body;
        const char* message;
    };
    const Row rows[] = {
        {R"({"reset_at": 1})", "missing field `used_percent`"},
        {R"({"used_percent": 1, "reset_after": 2, "reset_after_seconds": 3})", "duplicate field `reset_after_seconds`"},
        {"[1, 2, 3, 4, 5]", "invalid length 5, expected fewer elements in array"},
        {"[]", "invalid length 0, expected struct RateLimitWindowSnapshot with 4 elements"},
        {"5", "invalid type: integer `5`, expected struct RateLimitWindowSnapshot"},
        {R"("x")", "invalid type: string \"x\", expected struct RateLimitWindowSnapshot"},
    };
    for (const auto& row : rows) {
        auto tree = parse_provider_json(row.body);
        ASSERT_TRUE(tree.ok()) << row.body;
        auto r = read_record_fields(tree.value(), "RateLimitWindowSnapshot", kWindowFields);
        ASSERT_FALSE(r.ok()) << row.body;
        EXPECT_EQ(r.error().kind(), ConnectorErrorKind::ResponseParse);
        EXPECT_EQ(r.error().text(), row.message);
    }
    auto positional = parse_provider_json("[7, null]");
    auto ok = read_record_fields(positional.value(), "RateLimitWindowSnapshot", kWindowFields);
    ASSERT_TRUE(ok.ok());
    EXPECT_EQ(*ok.value()[0], 7);
    EXPECT_EQ(ok.value()[2], nullptr);
}

std::string nested(int depth) { return std::string(static_cast<size_t>(depth), '[') + std::string(static_cast<size_t>(depth), ']'); }

TEST(ParseProviderJson, DepthLimitAndMessages) {
    EXPECT_TRUE(parse_provider_json(nested(128)).ok());
    auto deep = parse_provider_json(nested(129));
    ASSERT_FALSE(deep.ok());
    EXPECT_EQ(deep.error().kind(), ConnectorErrorKind::ResponseParse);
    EXPECT_EQ(deep.error().text(), "nesting deeper than 128 levels at line 1 column 129");

    // Far deeper documents fail the same way, without exhausting the stack.
    EXPECT_FALSE(parse_provider_json(nested(200000)).ok());

    for (const char* bad : {"", "{\"a\": 1} x", "{\"a\":\n  nope}"}) {
        auto r = parse_provider_json(bad);
        ASSERT_FALSE(r.ok()) << bad;
        EXPECT_EQ(r.error().kind(), ConnectorErrorKind::ResponseParse);
        EXPECT_NE(r.error().text().find(" at line "), std::string::npos) << r.error().text();
    }
    // A web page is never read as JSON, so none of it is quoted back.
    for (const char* page : {"<html>", " \r\n<!DOCTYPE html><title>Just a moment...</title>", "\xEF\xBB\xBF<?xml?>"}) {
        auto r = parse_provider_json(page);
        ASSERT_FALSE(r.ok()) << page;
        EXPECT_EQ(r.error(), html_body_error());
        EXPECT_EQ(r.error().display(), "response parse error: the service answered with a web page instead of JSON");
    }
    auto second = parse_provider_json("{\"a\":\n  nope}");
    EXPECT_NE(second.error().text().find("at line 2 column"), std::string::npos) << second.error().text();
    EXPECT_FALSE(parse_provider_json("1e400").ok());
}

TEST(OptionalRecordAndLists, FailuresAreDroppedOrFatalAsAsked) {
    auto readWindow = [](const Json& v) -> ConnectorResult<std::int64_t> {
        auto f = read_record_fields(v, "W", kWindowFields);
        if (!f) return f.error();
        return read_integer(f.value()[0]);
    };
    Json good = j(R"({"used_percent": 3})");
    Json bad = j(R"({"x": 1})");
    Json number = j("4");
    EXPECT_EQ(read_optional_record(&good, readWindow), 3);
    EXPECT_EQ(read_optional_record(&bad, readWindow), std::nullopt);
    EXPECT_EQ(read_optional_record(&number, readWindow), std::nullopt);
    EXPECT_EQ(read_optional_record(static_cast<const Json*>(nullptr), readWindow), std::nullopt);

    Json list = j(R"([{"used_percent": 1}, {"x": 0}, {"used_percent": 2}])");
    auto dropped = read_record_list(&list, readWindow, ListElements::DropUnreadable);
    ASSERT_TRUE(dropped.ok());
    EXPECT_EQ(dropped.value(), (std::vector<std::int64_t>{1, 2}));
    auto strict = read_record_list(&list, readWindow, ListElements::Strict);
    ASSERT_FALSE(strict.ok());
    EXPECT_EQ(strict.error().text(), "missing field `used_percent`");
    Json object = j("{}");
    EXPECT_TRUE(read_record_list(&object, readWindow, ListElements::Strict).value().empty());
}

// --- drift machinery ---

TEST(DriftNotes, UnknownMembersInNameOrder) {
    auto doc = read_json_document(R"({"zeta": 1, "data": {}, "alpha": 2})",
                                  [](const Json&) -> ConnectorResult<int> { return 0; });
    ASSERT_TRUE(doc.ok());
    DriftNotes notes;
    note_unknown_top_level_fields(doc->tree, notes, known_members_rule({"data"}));
    EXPECT_EQ(notes, (DriftNotes{"unknown top-level field: alpha", "unknown top-level field: zeta"}));

    DriftNotes none;
    note_unknown_top_level_fields(Json::parse("[1, 2]"), none, known_members_rule({}));
    EXPECT_TRUE(none.empty());
}

TEST(DriftNotes, MemberKindChecks) {
    Json obj = j(R"({"total_credits": null, "total_usage": 2, "object": 5, "n1": 3.5, "n2": -2, "n3": 1e3,
                    "flag": null})");
    DriftNotes notes;
    check_member_kind(obj, "total_credits", "data.total_credits", JsonKind::Number, "0", notes);
    check_member_kind(obj, "total_usage", "data.total_usage", JsonKind::Number, "0", notes);
    check_member_kind(obj, "object", "object", JsonKind::String, std::nullopt, notes);
    check_member_kind(obj, "absent", "absent", JsonKind::String, "x", notes);
    check_member_kind(obj, "flag", "flag", JsonKind::Boolean, std::nullopt, notes);
    for (const char* n : {"n1", "n2", "n3"}) check_member_kind(obj, n, n, JsonKind::Number, std::nullopt, notes);
    check_member_kind(obj, "Object", "Object", JsonKind::Number, std::nullopt, notes);  // names are case-sensitive
    EXPECT_EQ(notes, (DriftNotes{"data.total_credits: null coerced to 0", "object: expected string, got number"}));
}

TEST(DriftNotes, DocumentReaderFailures) {
    auto notJson = read_json_document("<html></html>", [](const Json&) -> ConnectorResult<int> { return 1; });
    ASSERT_FALSE(notJson.ok());
    EXPECT_EQ(notJson.error().kind(), ConnectorErrorKind::ResponseParse);

    auto badRecord = read_json_document("[]", [](const Json& v) -> ConnectorResult<int> {
        auto f = read_record_fields(v, "CreditsEnvelope", kWindowFields);
        if (!f) return f.error();
        return 1;
    });
    ASSERT_FALSE(badRecord.ok());
    EXPECT_EQ(badRecord.error().display(),
              "response parse error: invalid length 0, expected struct CreditsEnvelope with 4 elements");
}

TEST(DriftNotes, LabelsAndTemplates) {
    EXPECT_EQ(member_label(index_label(member_label("data", "results"), 2), "amount"), "data.results[2].amount");
    EXPECT_EQ(index_label("data", 0), "data[0]");
    EXPECT_EQ(missing_utilization_note("daily_foo"), "daily_foo.utilization: missing reading; window omitted");
    EXPECT_EQ(unavailable_reading_note("monthly_limit"), "extra_usage.monthly_limit: unavailable reading");
    EXPECT_EQ(missing_used_percent_note("rate_limit.primary_window"),
              "rate_limit.primary_window.used_percent: missing reading; window omitted");
    EXPECT_EQ(json_kind_name(JsonKind::Boolean), "boolean");
}

TEST(CostBuckets, UsdInAnyCaseOnly) {
    for (const char* yes : {"USD", "usd", "uSd"}) EXPECT_TRUE(is_usd(yes)) << yes;
    for (const char* no : {"", "US", "USDX", " usd", "EUR", "\xC3\xBCsd"}) EXPECT_FALSE(is_usd(no)) << no;
}

TEST(CostBuckets, DriftWalkVisitsEveryResultObject) {
    const Json tree = Json::parse(R"({"data":[
        {"start":1,"end":"x","results":[{"a":1},7,{"b":2}]},
        "not a bucket",
        {"start":2,"results":null},
        {"start":3,"results":{"a":1}}]})");
    DriftNotes notes;
    std::vector<std::string> visited;
    check_cost_buckets_drift(
        tree, "start", "end", JsonKind::Number,
        [&](const Json& line, const std::string& label, DriftNotes& out) {
            visited.push_back(label + "=" + line.dump());
            out.push_back("line " + label);
        },
        notes);
    EXPECT_EQ(visited, (std::vector<std::string>{R"(data[0].results[0]={"a":1})", R"(data[0].results[2]={"b":2})"}));
    EXPECT_EQ(notes, (DriftNotes{"data[0].end: expected number, got string", "line data[0].results[0]",
                                 "line data[0].results[2]", "data[2].results: null coerced to []",
                                 "data[3].results: expected array, got object"}));

    DriftNotes none;
    check_cost_buckets_drift(Json::parse(R"({"data":{}})"), "start", "end", JsonKind::Number,
                             [&](const Json&, const std::string&, DriftNotes&) { FAIL(); }, none);
    check_cost_buckets_drift(Json::parse("[]"), "start", "end", JsonKind::Number,
                             [&](const Json&, const std::string&, DriftNotes&) { FAIL(); }, none);
    EXPECT_TRUE(none.empty());
}

}  // namespace
