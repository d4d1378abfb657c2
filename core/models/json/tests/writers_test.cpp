/*
 * Pins the exact bytes the JSON writers produce, from single numbers and strings up to whole trees
 * and the streaming writer. Several tests also parse the output again, so the text must both match
 * and read back. Each test builds its own values, and no state passes between them.
 */
#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <limits>
#include <string>

#include "core/models/json/json_parse.h"
#include "core/models/json/json_text.h"
#include "core/models/json/json_writers.h"

namespace corvane_json {
namespace {

using nlohmann::json;
using namespace std::chrono;

TEST(CoreJsonWriters, ExactDoubleText) {
    struct Case {
        double value;
        const char* text;
    };
    // The rows around 0.00001 and 1e16 pin where plain decimals give way to an exponent: 0.00001
    // stays plain while 0.000001 becomes 1e-6, and 1e15 stays plain while 1e16 does not. Whole
    // values keep a .0 so that they read back as floating point.
    const Case cases[] = {
        {100.0, "100.0"},
        {0.5, "0.5"},
        {2.5, "2.5"},
        {0.00015, "0.00015"},
        {0.00001, "0.00001"},
        {0.000001, "1e-6"},
        {0.00000015, "1.5e-7"},
        {1e16, "1e16"},
        {1e15, "1000000000000000.0"},
        {1.2345e20, "1.2345e20"},
        {123456.789, "123456.789"},
        {-1.5, "-1.5"},
        {0.0, "0.0"},
        {-0.0, "-0.0"},
        {0.1 + 0.2, "0.30000000000000004"},
        {std::numeric_limits<double>::max(), "1.7976931348623157e308"},
        {5e-324, "5e-324"},
        {std::nan(""), "null"},
        {std::numeric_limits<double>::infinity(), "null"},
        {-std::numeric_limits<double>::infinity(), "null"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(double_text(c.value), c.text);
        // Every finite text reads back as the same double (read without the
        // process locale: under pl_PL strtod stops at the point).
        if (std::isfinite(c.value)) {
            const std::string text = c.text;
            double back = std::nan("");
            // from_chars leaves back untouched when it finds no number, and the initial NaN equals
            // nothing, so an unreadable text fails the comparison below. Zero and minus zero
            // compare equal, so the sign of -0.0 is pinned by the text comparison alone.
            std::from_chars(text.data(), text.data() + text.size(), back);
            EXPECT_EQ(back, c.value) << c.text;
        }
    }
}

TEST(CoreJsonWriters, StringEscapes) {
    EXPECT_EQ(json_string("tab\t\x01\x1f\xC3\xA9/\x7f\"\\\b\f\n\r"),
              "\"tab\\t\\u0001\\u001f\xC3\xA9/\x7f\\\"\\\\\\b\\f\\n\\r\"");
    // The explicit length of 3 keeps the NUL and the b; built from the bare literal, the string
    // would end after a.
    EXPECT_EQ(json_string(std::string("a\0b", 3)), "\"a\\u0000b\"");
    // Broken UTF-8 is written as U+FFFD so the text always reads back.
    const std::string repaired = json_string("ok\xC3(\xFF");
    // \xC3 opens a two-byte sequence, but the bracket cannot continue it, so that byte alone is
    // replaced and the bracket stays. \xFF can never occur in UTF-8 and gets its own replacement.
    EXPECT_EQ(repaired, "\"ok\xEF\xBF\xBD(\xEF\xBF\xBD\"");
    EXPECT_TRUE(parse_json_tree(repaired).ok());
}

TEST(CoreJsonWriters, TreeWriterSortsKeysAndKeepsNumberKinds) {
    const std::string input = "{ \"b\" : [1, -1, 1.0, 1e16, null, true],\n \"a\" : {\"z\":\"\\/\", \"B\":{}},"
                              " \"\xC3\xA9\":0.5, \"A\":18446744073709551615 }";
    auto tree = parse_json_tree(input);
    ASSERT_TRUE(tree.ok());
    const std::string out = write_json_tree(*tree);
    // Keys sort by byte value at each level: A (0x41), a (0x61), b (0x62), then the two-byte key
    // starting with 0xC3. The escaped slash comes out as a plain one.
    EXPECT_EQ(out, "{\"A\":18446744073709551615,\"a\":{\"B\":{},\"z\":\"/\"},\"b\":[1,-1,1.0,1e16,null,true],"
                   "\"\xC3\xA9\":0.5}");
    // Written text reads back to the same tree, number kinds included.
    auto again = parse_json_tree(out);
    ASSERT_TRUE(again.ok());
    EXPECT_EQ(*again, *tree);
    EXPECT_TRUE((*again)["b"][2].is_number_float());
    EXPECT_TRUE((*again)["A"].is_number_unsigned());
    EXPECT_EQ(write_json_tree(json{{"n", std::nan("")}}), "{\"n\":null}");
    EXPECT_EQ(write_json_tree(json::array()), "[]");
}

TEST(CoreJsonWriters, OrderedTreeKeepsDeclarationOrder) {
    nlohmann::ordered_json record;
    record["schemaVersion"] = 2;
    record["contentID"] = "c";
    record["providers"] = nlohmann::ordered_json::array();
    record["budget"] = nullptr;
    record["contentID"] = "d";  // inserting a key again replaces its value in place
    EXPECT_EQ(write_compact_json(record), R"({"schemaVersion":2,"contentID":"d","providers":[],"budget":null})");
}

TEST(CoreJsonWriters, StreamingWriterMembers) {
    // The 250 ms part tells the two date forms apart: the default form writes .250Z and the Wire
    // form drops the fraction.
    const Instant at = sys_days{2024y / May / 1} + 10h + 20min + 30s + 250ms;
    CompactWriter w;
    w.begin_object()
        .member("state", "known")
        .member("value", std::uint16_t{5})
        .member("delta", -3)
        .member("share", 0.25)
        .member("ok", true)
        .member_date("providerReadAt", at)
        .member_date("lastReadAt", at, DateForm::Wire)
        .member("wallet", std::optional<std::string>{}, WhenAbsent::Omit)
        .member("expiresAt", std::optional<std::string>{}, WhenAbsent::Null)
        .member_date("resetAt", std::optional<Instant>{}, WhenAbsent::Null)
        .member("note", std::optional<std::string>{"n"}, WhenAbsent::Omit)
        .key("windows")
        .begin_array()
        .begin_object()
        .end_object()
        .value(json{{"b", 1}, {"a", 2}})
        .value(std::numeric_limits<double>::infinity())
        .end_array()
        .key("empty")
        .begin_array()
        .end_array()
        .end_object();
    // The absent wallet leaves no key at all, while the absent expiresAt and resetAt appear as
    // null. The embedded tree comes out with a before b, although it was built the other way
    // round.
    EXPECT_EQ(w.take(),
              "{\"state\":\"known\",\"value\":5,\"delta\":-3,\"share\":0.25,\"ok\":true,"
              "\"providerReadAt\":\"2024-05-01T10:20:30.250Z\",\"lastReadAt\":\"2024-05-01T10:20:30Z\","
              "\"expiresAt\":null,\"resetAt\":null,\"note\":\"n\",\"windows\":[{},{\"a\":2,\"b\":1},null],"
              "\"empty\":[]}");
    EXPECT_TRUE(w.text().empty());
}

}  // namespace
}  // namespace corvane_json
