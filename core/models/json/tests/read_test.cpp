/*
 * Exercises the readers that turn a parsed JSON tree into typed values. Readers signal trouble by
 * throwing, and read_document runs one and turns the throw into a result with a kind, a message
 * and a path. A record reader is first told its fields, each with a callback that stores the
 * value, and then one read call fills them in. Two sample records, one plain and one chosen by a
 * tag, show this use, and the remaining tests cover integers, enumerations, lists, maps and dates.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "core/models/json/json_parse.h"
#include "core/models/json/json_read.h"

namespace corvane_json {
namespace {

// Only for text that parses; the failures wanted here come from the reading step. The tree is
// often a temporary, so a record must own what it keeps from it.
json tree(std::string_view text) { return parse_json_tree(text).value(); }

// A window-like record, read the way the model readers will read theirs.
struct Window {
    std::string stableWindowID;
    // Empty for a missing key and for null alike.
    std::optional<std::uint64_t> durationSeconds;
    // The type could hold 65535, but read_window refuses anything above 10000.
    std::uint16_t basisPoints = 0;
    std::vector<std::string> tags;  // defaulted to empty
};

// The callbacks hold a reference to the local record and run inside the final read call. The keys
// argument picks the unknown-key rule and also the record name that appears in messages.
Window read_window(const json& value, UnknownKeys keys) {
    Window w;
    RecordReader r(keys == UnknownKeys::Ignore ? "QuotaWindow" : "MobileQuotaWindowV3", keys);
    // The order of these declarations is also the order of the array form, as in ["w",60,7,["t"]].
    // Moving or inserting a field changes what each array position means.
    r.required("stableWindowID", [&](const json& v) { w.stableWindowID = read_string(v); });
    // A null counts as absent and does not reach the callback, where read_integer would refuse it.
    r.optional("durationSeconds", [&](const json& v) { w.durationSeconds = read_integer<std::uint64_t>(v); });
    r.required("basisPoints", [&](const json& v) {
        w.basisPoints = read_integer<std::uint16_t>(v);
        // Two limits apply in turn: 65536 already fails in read_integer as BadValue, while 10001
        // fits the type and fails here as ConversionFailure.
        if (w.basisPoints > 10000)
            throw ReadError::conversion("used percent basis points must be between 0 and 10000, got " +
                                        std::to_string(w.basisPoints));
    });
    // Unlike an optional field, a defaulted one may be missing but may not be null.
    r.defaulted("tags", [&](const json& v) { w.tags = read_list(v, read_string); });
    // Nothing is stored before this call, so it has to follow all the declarations.
    r.read(value);
    return w;
}

// Uses EXPECT because a fatal ASSERT cannot be used in a function that returns a value. If the
// read succeeds after all, a default error is returned so that error() is not asked of a good
// result.
JsonError window_error(std::string_view text, UnknownKeys keys = UnknownKeys::Ignore) {
    auto result = read_document([&] { return read_window(tree(text), keys); });
    EXPECT_FALSE(result.ok()) << text;
    return result.ok() ? JsonError{} : result.error();
}

TEST(CoreJsonRead, RecordFieldsPresenceAndDefaults) {
    auto w = read_window(tree(R"({"stableWindowID":"w1","basisPoints":10000,"durationSeconds":null})"),
                         UnknownKeys::Ignore);
    EXPECT_EQ(w.stableWindowID, "w1");
    EXPECT_FALSE(w.durationSeconds.has_value());
    EXPECT_TRUE(w.tags.empty());
    EXPECT_EQ(w.basisPoints, 10000);

    // Members stand in another order than the declarations, since objects are matched by name.
    auto full = read_window(tree(R"({"basisPoints":5,"durationSeconds":60,"stableWindowID":"w","tags":["a","b"]})"),
                            UnknownKeys::Ignore);
    EXPECT_EQ(full.durationSeconds, 60u);
    EXPECT_EQ(full.tags, (std::vector<std::string>{"a", "b"}));

    // A repeated key reads the later value without complaint.
    EXPECT_EQ(read_window(tree(R"({"stableWindowID":"a","stableWindowID":"b","basisPoints":1})"),
                          UnknownKeys::Ignore)
                  .stableWindowID,
              "b");
}

TEST(CoreJsonRead, RecordFailureClasses) {
    struct Case {
        const char* text;
        JsonErrorKind kind;
        // Steps from the root to the failing value, with array elements given by index: the 3 in
        // "tags":["a",3] is at {"tags", "1"}. The path is empty when the record itself is at
        // fault, as with a missing key.
        std::vector<std::string> path;
    };
    // WrongKind means the JSON type does not suit, as with 60.0 for an integer; BadValue means the
    // type suits but the value does not fit, as with -1. In array form three or four elements are
    // accepted, because only the last field is defaulted, so two and five fail.
    const Case cases[] = {
        {R"({"basisPoints":1})", JsonErrorKind::MissingKey, {}},
        // Key spelling is exact: stableWindowId is not stableWindowID.
        {R"({"stableWindowId":"w","basisPoints":1})", JsonErrorKind::MissingKey, {}},
        {R"({"stableWindowID":null,"basisPoints":1})", JsonErrorKind::WrongKind, {"stableWindowID"}},
        {R"({"stableWindowID":"w","basisPoints":1,"durationSeconds":-1})", JsonErrorKind::BadValue, {"durationSeconds"}},
        {R"({"stableWindowID":"w","basisPoints":1,"durationSeconds":60.0})", JsonErrorKind::WrongKind, {"durationSeconds"}},
        {R"({"stableWindowID":"w","basisPoints":65536})", JsonErrorKind::BadValue, {"basisPoints"}},
        {R"({"stableWindowID":"w","basisPoints":1,"tags":null})", JsonErrorKind::WrongKind, {"tags"}},
        {R"({"stableWindowID":"w","basisPoints":1,"tags":["a",3]})", JsonErrorKind::WrongKind, {"tags", "1"}},
        {R"({"stableWindowID":"w","basisPoints":10001})", JsonErrorKind::ConversionFailure, {"basisPoints"}},
        // A bad value wins over a missing key.
        {R"({"basisPoints":"x"})", JsonErrorKind::WrongKind, {"basisPoints"}},
        {R"("w")", JsonErrorKind::WrongKind, {}},
        {R"(["w",null,1,[],"extra"])", JsonErrorKind::WrongLength, {}},
        {R"(["w",null])", JsonErrorKind::WrongLength, {}},
    };
    for (const auto& c : cases) {
        const JsonError e = window_error(c.text);
        EXPECT_EQ(e.kind, c.kind) << c.text << ": " << e.describe();
        EXPECT_EQ(e.path, c.path) << c.text;
    }
    // The text thrown by the callback arrives unchanged.
    EXPECT_EQ(window_error(R"({"stableWindowID":"w","basisPoints":10001})").message,
              "used percent basis points must be between 0 and 10000, got 10001");
    EXPECT_EQ(window_error(R"({"basisPoints":1})").message, "missing key \"stableWindowID\" in QuotaWindow");
}

TEST(CoreJsonRead, UnknownKeysPerFamily) {
    // The same text succeeds or fails by the key rule alone; when ignored, the nested value is
    // skipped whole.
    const char* text = R"({"stableWindowID":"w","basisPoints":1,"extra":{"deep":[1,{"x":null}]}})";
    EXPECT_EQ(read_window(tree(text), UnknownKeys::Ignore).stableWindowID, "w");
    const JsonError e = window_error(text, UnknownKeys::Reject);
    EXPECT_EQ(e.kind, JsonErrorKind::UnknownKey);
    EXPECT_EQ(e.message, "unknown key \"extra\" in MobileQuotaWindowV3");
}

TEST(CoreJsonRead, ArrayFormReadsByPosition) {
    // Rejecting unknown keys does not hinder the array form, where positions stand in for names.
    auto w = read_window(tree(R"(["w",60,7,["t"]])"), UnknownKeys::Reject);
    EXPECT_EQ(w.stableWindowID, "w");
    EXPECT_EQ(w.durationSeconds, 60u);
    EXPECT_EQ(w.basisPoints, 7);
    EXPECT_EQ(w.tags, std::vector<std::string>{"t"});
    // The trailing defaulted field may be left off; optional positions may not.
    EXPECT_TRUE(read_window(tree(R"(["w",null,7])"), UnknownKeys::Ignore).tags.empty());

    // One optional field would match the one element of [1], so the refusal comes from the array
    // setting and not from the length.
    RecordReader objectsOnly("Legacy", UnknownKeys::Ignore, ArrayForm::Refuse);
    objectsOnly.optional("a", [](const json&) {});
    auto refused = read_document([&] { objectsOnly.read(tree("[1]")); return 0; });
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error().kind, JsonErrorKind::WrongKind);
}

TEST(CoreJsonRead, IntegerWidths) {
    EXPECT_EQ(read_integer<std::uint16_t>(tree("65535")), 65535);
    EXPECT_EQ(read_integer<std::uint8_t>(tree("255")), 255);
    EXPECT_EQ(read_integer<std::uint64_t>(tree("18446744073709551615")), 18446744073709551615ULL);
    EXPECT_EQ(read_integer<std::int64_t>(tree("-9223372036854775808")), INT64_MIN);
    EXPECT_EQ(read_integer<std::int64_t>(tree("9223372036854775807")), INT64_MAX);
    struct Case {
        const char* text;
        JsonErrorKind kind;
    };
    // 65536 and -1 are integers outside 0 to 65535. 5.0 is refused by kind although it is whole,
    // because the parser keeps it as a float.
    const Case u16Cases[] = {{"65536", JsonErrorKind::BadValue}, {"-1", JsonErrorKind::BadValue},
                             {"5.0", JsonErrorKind::WrongKind},  {"\"5\"", JsonErrorKind::WrongKind},
                             {"null", JsonErrorKind::WrongKind}, {"true", JsonErrorKind::WrongKind}};
    for (const auto& c : u16Cases) {
        auto r = read_document([&] { return read_integer<std::uint16_t>(tree(c.text)); });
        ASSERT_FALSE(r.ok()) << c.text;
        EXPECT_EQ(r.error().kind, c.kind) << c.text;
    }
    // One above the signed maximum. The parser holds it as unsigned, so it must be refused and not
    // wrap to a negative number.
    auto tooBig = read_document([] { return read_integer<std::int64_t>(tree("9223372036854775808")); });
    ASSERT_FALSE(tooBig.ok());
    EXPECT_EQ(tooBig.error().kind, JsonErrorKind::BadValue);
    // Integers of either sign are accepted where a double is wanted.
    EXPECT_DOUBLE_EQ(read_double(tree("2")), 2.0);
    EXPECT_DOUBLE_EQ(read_double(tree("-2")), -2.0);
}

// read_enum returns a position in such a table, so reordering entries changes results. With the
// catch-all option the last entry also receives names that match nothing.
constexpr std::string_view kSources[] = {"providerApi", "localLog", "unknown"};
constexpr std::string_view kSemantics[] = {"spend", "budget", "balance", "price"};

TEST(CoreJsonRead, PlainEnumerations) {
    const EnumOptions catchAll{CatchAll::LastVariant};
    EXPECT_EQ(read_enum(tree(R"("localLog")"), "TruthSource", kSources, catchAll), 1u);
    // Matching is exact in letter case, so "providerapi" falls to index 2. The literal "unknown"
    // gives 2 as well, so the result does not tell a listed name from a strange one.
    for (const char* text : {R"("Unknown")", R"("providerapi")", R"("")", R"("unknown")", R"("somethingNew")"})
        EXPECT_EQ(read_enum(tree(text), "TruthSource", kSources, catchAll), 2u) << text;
    // A variant may also be written as an object whose single key names it and whose value is
    // null.
    EXPECT_EQ(read_enum(tree(R"({"budget":null})"), "MoneySemantic", kSemantics), 1u);

    struct Case {
        const char* text;
        JsonErrorKind kind;
    };
    // Without the catch-all an unlisted name is an error. The object form needs exactly one key,
    // so none or two give BadValue, and by default its body must be null, not an empty object.
    const Case cases[] = {
        {R"("cost")", JsonErrorKind::UnknownVariant},      {R"("Spend")", JsonErrorKind::UnknownVariant},
        {R"({"spend":true})", JsonErrorKind::WrongKind},   {R"({"spend":null,"price":null})", JsonErrorKind::BadValue},
        {R"({})", JsonErrorKind::BadValue},                {"1", JsonErrorKind::WrongKind},
        {"null", JsonErrorKind::WrongKind},                {R"({"spend":{}})", JsonErrorKind::WrongKind},
    };
    for (const auto& c : cases) {
        auto r = read_document([&] { return read_enum(tree(c.text), "MoneySemantic", kSemantics); });
        ASSERT_FALSE(r.ok()) << c.text;
        EXPECT_EQ(r.error().kind, c.kind) << c.text;
    }
    auto cost = read_document([] { return read_enum(tree(R"("cost")"), "MoneySemantic", kSemantics); });
    EXPECT_EQ(cost.error().message, "unknown variant \"cost\" of MoneySemantic");
    EnumOptions inBody;
    // With this option {"price":{}} reads like {"price":null} and gives index 3.
    inBody.emptyObjectAsNull = true;
    EXPECT_EQ(read_enum(tree(R"({"price":{}})"), "MoneySemantic", kSemantics, inBody), 3u);
}

// A metric-state-like tagged variant.
struct Metric {
    std::string state;
    // Set only in the "known" state.
    std::optional<std::uint16_t> value;
    // Set only in the "unknown" state.
    std::optional<std::string> reason;
};

// Reads in two passes over the same value: the tag picks the variant, then a body reader set up
// for that variant takes the fields. The tag may therefore stand anywhere in an object, but comes
// first in an array.
Metric read_metric(const json& v) {
    static constexpr std::string_view kStates[] = {"known", "unknown", "complete"};
    Metric m;
    const auto tag = read_tag(v, "MetricState", kStates);
    m.state = kStates[tag];
    // The body reader gets the whole value, tag included. It ignores extra object members but
    // holds arrays to their exact length, so ["complete",1] fails.
    auto body = RecordReader::variant_body(m.state);
    // Only the chosen variant's field is declared; "complete" declares none and needs only its
    // tag.
    if (tag == 0) body.required("value", [&](const json& x) { m.value = read_integer<std::uint16_t>(x); });
    if (tag == 1) body.required("reason", [&](const json& x) { m.reason = read_string(x); });
    body.read(v);
    return m;
}

TEST(CoreJsonRead, TaggedVariants) {
    auto known = read_metric(tree(R"({"value":5,"extra":1,"state":"known"})"));
    EXPECT_EQ(known.state, "known");
    EXPECT_EQ(known.value, 5);
    EXPECT_EQ(read_metric(tree(R"({"state":"complete","anything":[1,2]})")).state, "complete");
    EXPECT_EQ(read_metric(tree(R"(["unknown","stale"])")).reason, "stale");

    struct Case {
        const char* text;
        JsonErrorKind kind;
    };
    // A missing tag is MissingKey in both forms, even for an empty array, but once the tag is read
    // a missing array element is WrongLength. A bare string is refused here, unlike for plain
    // enumerations.
    const Case cases[] = {
        {R"({"value":5})", JsonErrorKind::MissingKey},       {R"([])", JsonErrorKind::MissingKey},
        {R"({"state":1})", JsonErrorKind::WrongKind},        {R"({"state":"Known","value":1})", JsonErrorKind::UnknownVariant},
        {R"({"state":"pending"})", JsonErrorKind::UnknownVariant}, {R"("known")", JsonErrorKind::WrongKind},
        {R"({"state":"known"})", JsonErrorKind::MissingKey}, {R"(["known"])", JsonErrorKind::WrongLength},
        {R"(["known",1,2])", JsonErrorKind::WrongLength},    {R"(["complete",1])", JsonErrorKind::WrongLength},
    };
    for (const auto& c : cases) {
        auto r = read_document([&] { return read_metric(tree(c.text)); });
        ASSERT_FALSE(r.ok()) << c.text;
        EXPECT_EQ(r.error().kind, c.kind) << c.text << ": " << r.error().describe();
    }
    auto missing = read_document([] { return read_metric(tree(R"({"value":5})")); });
    // The name is the one handed to read_tag, since the failure comes before any body reader
    // exists.
    EXPECT_EQ(missing.error().message, "missing key \"state\" in MetricState");
}

TEST(CoreJsonRead, ListStopsAtFirstFailingConversion) {
    int converted = 0;
    auto element = [&](const json& v) {
        const auto id = read_string(v);
        if (id.empty()) throw ReadError::conversion("stableProviderId must not be blank");
        // Counted after the check, so only elements that converted are included.
        ++converted;
        return id;
    };
    auto r = read_document([&] { return read_list(tree(R"(["a","","c"])"), element); });
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().kind, JsonErrorKind::ConversionFailure);
    EXPECT_EQ(r.error().message, "stableProviderId must not be blank");
    EXPECT_EQ(r.error().path, std::vector<std::string>{"1"});
    // "a" converts, the blank throws and "c" is not reached. Reading on past the failure would
    // give 2.
    EXPECT_EQ(converted, 1);
}

TEST(CoreJsonRead, MapsAndDates) {
    // The element reader runs on each member value while the names stay as keys. 10:00 at +02:00
    // is 08:00 UTC, so both entries are the same instant.
    auto m = read_map(tree(R"({"b":"2026-04-01T10:00:00+02:00","a":"2026-04-01T08:00:00Z"})"), read_date);
    ASSERT_EQ(m.size(), 2u);
    EXPECT_EQ(m.at("a"), m.at("b"));
    auto bad = read_document([] { return read_map(tree(R"({"a":"2024-01-01"})"), read_date); });
    ASSERT_FALSE(bad.ok());
    EXPECT_EQ(bad.error().kind, JsonErrorKind::DateFailure);
    // For a map the path step is the member name.
    EXPECT_EQ(bad.error().path, std::vector<std::string>{"a"});
    auto number = read_document([] { return read_date(tree("5")); });
    // The JSON type is checked before the text is read as a date, so a number is WrongKind and not
    // DateFailure.
    EXPECT_EQ(number.error().kind, JsonErrorKind::WrongKind);
    // The record readers take an offset without its colon; the wire reader does not.
    EXPECT_NO_THROW(read_date(tree(R"("2026-04-01T10:00:00+0200")")));
    EXPECT_THROW(read_wire_date(tree(R"("2026-04-01T10:00:00+0200")")), ReadError);
}

}  // namespace
}  // namespace corvane_json
