#include <gtest/gtest.h>

#include <string>

#include "core/models/json/json_parse.h"
#include "core/models/json/json_text.h"

namespace corvane_json {
namespace {

using nlohmann::json;

TEST(CoreJsonParse, NumberKindsStayApart) {
    auto tree = parse_json_tree(R"({"u":18446744073709551615,"i":-1,"f":1.0,"e":2e0,"z":-0,"fz":-0.0,)"
                                R"("big":18446744073709551616,"neg":-9223372036854775809,"zero":0})");
    ASSERT_TRUE(tree.ok()) << tree.error().describe();
    const json& t = *tree;
    EXPECT_TRUE(t["u"].is_number_unsigned());
    EXPECT_EQ(t["u"].get<std::uint64_t>(), 18446744073709551615ULL);
    EXPECT_TRUE(t["i"].is_number_integer() && !t["i"].is_number_unsigned());
    EXPECT_EQ(t["i"].get<std::int64_t>(), -1);
    EXPECT_TRUE(t["f"].is_number_float());
    EXPECT_TRUE(t["e"].is_number_float());
    // "-0" is a negative integer literal that fits: signed integer zero, not a float.
    EXPECT_TRUE(t["z"].is_number_integer() && !t["z"].is_number_unsigned());
    EXPECT_EQ(t["z"].get<std::int64_t>(), 0);
    EXPECT_TRUE(t["fz"].is_number_float());
    EXPECT_TRUE(std::signbit(t["fz"].get<double>()));
    // Integers beyond 64 bits become floats, not errors.
    EXPECT_TRUE(t["big"].is_number_float());
    EXPECT_TRUE(t["neg"].is_number_float());
    EXPECT_TRUE(t["zero"].is_number_unsigned());
}

TEST(CoreJsonParse, SignedZeroWhereverItStands) {
    for (const char* text : {"-0", "[-0]", "[1,-0]", "{\"a\":[ -0 ]}", "{\"a\":-0}"}) {
        auto tree = parse_json_tree(text);
        ASSERT_TRUE(tree.ok()) << text;
        const json* v = &*tree;
        while (!v->is_number()) v = v->is_array() ? &v->back() : &(*v)["a"];
        EXPECT_TRUE(v->is_number_integer() && !v->is_number_unsigned()) << text;
    }
    // "-0" inside texts (dates, words) is no number; the zero beside them stays unsigned.
    auto tree = parse_json_tree(R"({"d":"2026-04-01T08:00:00-05:00","s":"x -0 y","n":0,"m":-10,"f":-0.5})");
    ASSERT_TRUE(tree.ok());
    EXPECT_EQ((*tree)["d"], "2026-04-01T08:00:00-05:00");
    EXPECT_EQ((*tree)["s"], "x -0 y");
    EXPECT_TRUE((*tree)["n"].is_number_unsigned());
    EXPECT_EQ((*tree)["m"].get<std::int64_t>(), -10);
    EXPECT_EQ((*tree)["f"].get<double>(), -0.5);
}

TEST(CoreJsonParse, DuplicateKeysLastWinsOrRejected) {
    auto tree = parse_json_tree(R"({"a":1,"b":{"x":[1,2]},"a":2,"b":true})");
    ASSERT_TRUE(tree.ok());
    EXPECT_EQ(*tree, json::parse(R"({"a":2,"b":true})"));

    ParseOptions reject;
    reject.duplicateKeys = DuplicateKeys::Reject;
    auto refused = parse_json_tree("{\"a\":1,\n \"a\":2}", reject);
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error().kind, JsonErrorKind::Syntax);
    EXPECT_EQ(refused.error().message, "duplicate key \"a\"");
    EXPECT_EQ(refused.error().line, 2u);
    EXPECT_TRUE(parse_json_tree(R"({"a":{"a":1},"b":{"a":2}})", reject).ok());
}

TEST(CoreJsonParse, DepthLimit) {
    auto nested = [](std::size_t levels) { return std::string(levels, '[') + std::string(levels, ']'); };
    EXPECT_TRUE(parse_json_tree(nested(kMaxNestingDepth)).ok());
    auto deeper = parse_json_tree(nested(kMaxNestingDepth + 1));
    ASSERT_FALSE(deeper.ok());
    EXPECT_EQ(deeper.error().kind, JsonErrorKind::Syntax);
    EXPECT_EQ(deeper.error().message, "nesting deeper than 127 levels");
    EXPECT_EQ(deeper.error().line, 1u);
    EXPECT_EQ(deeper.error().column, 128u);

    // Objects count too, mixed with arrays.
    std::string mixed;
    for (int i = 0; i < 64; ++i) mixed += "{\"k\":[";
    mixed += "1";
    for (int i = 0; i < 64; ++i) mixed += "]}";
    EXPECT_FALSE(parse_json_tree(mixed).ok());

    // A megabyte of open brackets fails cleanly instead of exhausting the stack.
    auto huge = parse_json_tree(std::string(1 << 20, '['));
    ASSERT_FALSE(huge.ok());
    EXPECT_EQ(huge.error().message, "nesting deeper than 127 levels");
    auto hugeBalanced = parse_json_tree(nested(512 * 1024));
    EXPECT_FALSE(hugeBalanced.ok());
}

TEST(CoreJsonParse, SyntaxFailuresArePlaced) {
    struct Case {
        const char* text;
        std::size_t line;
        std::size_t column;
    };
    const Case cases[] = {
        {"{}x", 1, 3},                 // stray letter after the value
        {"", 1, 1},                    // empty text
        {"   \n ", 2, 1},              // white space only
        {"{\"a\":1,\n\"b\":}", 2, 5},  // missing value
        {"[1,]", 1, 4},
        {"{'a':1}", 1, 2},
        {"\"tab\there\"", 1, 5},   // raw control character in a string
        {"\"\\ud800\"", 1, 8},      // lone surrogate escape
        {"1e400", 1, 5},            // outside the double range
        {"[1] // c", 1, 5},         // no comments
        {"\xEF\xBB\xBF{}", 1, 1},   // no byte-order mark
        {"\"\xC3\x28\"", 1, 3},     // invalid UTF-8
        {"01", 1, 2},
        {"NaN", 1, 1},
    };
    for (const auto& c : cases) {
        auto result = parse_json_tree(c.text);
        ASSERT_FALSE(result.ok()) << c.text;
        EXPECT_EQ(result.error().kind, JsonErrorKind::Syntax) << c.text;
        EXPECT_FALSE(result.error().message.empty());
        EXPECT_EQ(result.error().line, c.line) << c.text << ": " << result.error().describe();
        EXPECT_EQ(result.error().column, c.column) << c.text << ": " << result.error().describe();
    }
}

TEST(CoreJsonParse, AcceptsSurroundingWhiteSpaceAndScalars) {
    EXPECT_TRUE(parse_json_tree(" \t\r\n{\"a\":[true,false,null]}  \n").ok());
    auto s = parse_json_tree(R"("\u00e9\ud83d\ude00\/")");
    ASSERT_TRUE(s.ok());
    EXPECT_EQ(s->get<std::string>(), "\xC3\xA9\xF0\x9F\x98\x80/");
    EXPECT_TRUE(parse_json_tree("42")->is_number_unsigned());
    // Vertical tab and form feed are not JSON white space.
    EXPECT_FALSE(parse_json_tree("\f1").ok());
}

TEST(CoreJsonParse, ANulByteNeverEndsTheText) {
    struct Case {
        std::string text;
        std::size_t column;
    };
    const Case cases[] = {
        {std::string("{}\0garbage", 10), 3},
        {std::string("{}\0", 3), 3},
        {std::string("\0", 1), 1},
        {std::string("[1,\0]", 5), 4},
        {std::string("\"a\0\"", 4), 3},
    };
    for (const auto& c : cases) {
        auto result = parse_json_tree(c.text);
        ASSERT_FALSE(result.ok()) << c.text.size();
        EXPECT_EQ(result.error().kind, JsonErrorKind::Syntax);
        EXPECT_EQ(result.error().line, 1u);
        EXPECT_EQ(result.error().column, c.column) << result.error().describe();
    }
}

TEST(CoreJsonParse, FailureMessagesAreUtf8WhateverTheBytes) {
    // The parser quotes what it last read; these stop it inside or after
    // ill-formed UTF-8, overlong forms, surrogates and cut sequences.
    const char* texts[] = {
        "tru\xC3\xA9",          // a literal broken off inside a two-byte character
        "[\xFF]",               // a byte that never starts UTF-8
        "\"\xC0\xAF\"",         // overlong solidus
        "\"\xE0\x80\xAF\"",     // overlong, three bytes
        "\"\xED\xA0\x80\"",     // encoded surrogate
        "\"\xF4\x90\x80\x80\"",  // beyond U+10FFFF
        "{\"\xF8\x88\x80\x80\x80\":1}",
        "\"abc\xE2\x82",        // cut at the end
        "nul\xE2\x82\xAC",
    };
    for (const char* text : texts) {
        auto result = parse_json_tree(text);
        ASSERT_FALSE(result.ok()) << text;
        EXPECT_TRUE(is_valid_utf8(result.error().message)) << result.error().message;
        EXPECT_TRUE(is_valid_utf8(result.error().describe())) << result.error().describe();
    }
}

}  // namespace
}  // namespace corvane_json
