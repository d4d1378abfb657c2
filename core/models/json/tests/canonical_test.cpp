/*
 * Pins the canonical JSON text byte for byte: number spelling, member order, string escapes, and
 * the digest taken over the result. Many cases send JSON text through the parser and then the
 * canonical writer by way of one helper. Others hand the writer trees built in code, which is how
 * NaN, infinities and ill-formed UTF-8 get there, since the parser refuses them. The writer
 * reports such values as a result with an error kind. The tests share no mutable state, so their
 * order does not matter.
 */
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "core/models/json/canonical_json.h"
#include "core/models/json/json_parse.h"
#include "core/models/json/json_text.h"

namespace corvane_json {
namespace {

using nlohmann::json;

// Unwraps both steps with value(), so it suits only text that must succeed. Tests of refusals call
// canonical_json_bytes themselves and look at the error.
std::string canonical(std::string_view text) {
    return canonical_json_bytes(parse_json_tree(text).value()).value();
}

// RFC 8785 Appendix B: IEEE-754 bit patterns and their canonical number text.
TEST(CoreJsonCanonical, Rfc8785NumberTable) {
    // Bit patterns name one exact double. The neighbours ending in af5, af6 and af7 differ by one
    // bit each and still need three different texts.
    struct Case {
        std::uint64_t bits;
        const char* text;
    };
    // Several rows sit on the switch between plain and exponent form. The pattern ending in ef4f
    // gives 999999999999999900000 and the next double gives 1e+21; at the small end 0.000001 stays
    // plain, while one bit lower gives 9.999999999999997e-7. Negative zero loses its sign.
    const Case cases[] = {
        {0x0000000000000000, "0"},
        {0x8000000000000000, "0"},
        {0x0000000000000001, "5e-324"},
        {0x8000000000000001, "-5e-324"},
        {0x7fefffffffffffff, "1.7976931348623157e+308"},
        {0xffefffffffffffff, "-1.7976931348623157e+308"},
        {0x4340000000000000, "9007199254740992"},
        {0xc340000000000000, "-9007199254740992"},
        {0x4430000000000000, "295147905179352830000"},
        {0x44b52d02c7e14af5, "9.999999999999997e+22"},
        {0x44b52d02c7e14af6, "1e+23"},
        {0x44b52d02c7e14af7, "1.0000000000000001e+23"},
        {0x444b1ae4d6e2ef4e, "999999999999999700000"},
        {0x444b1ae4d6e2ef4f, "999999999999999900000"},
        {0x444b1ae4d6e2ef50, "1e+21"},
        {0x3eb0c6f7a0b5ed8c, "9.999999999999997e-7"},
        {0x3eb0c6f7a0b5ed8d, "0.000001"},
        {0x41b3de4355555553, "333333333.3333332"},
        {0x41b3de4355555554, "333333333.33333325"},
        {0x41b3de4355555555, "333333333.3333333"},
        {0x41b3de4355555556, "333333333.3333334"},
        {0x41b3de4355555557, "333333333.33333343"},
        {0xbecbf647612f3696, "-0.0000033333333333333333"},
        {0x43143ff3c1cb0959, "1424953923781206.2"},
    };
    for (const auto& c : cases) {
        const double d = std::bit_cast<double>(c.bits);
        // The fallback text makes a refused number show up as an ordinary mismatch, and the loop
        // goes on to the remaining rows.
        EXPECT_EQ(ecmascript_number_text(d).value_or("<none>"), c.text) << std::hex << c.bits;
        // The same spelling must come out of the whole writer, not just the number function: 2^53
        // gives [9007199254740992].
        EXPECT_EQ(canonical_json_bytes(json::array({d})).value(), std::string("[") + c.text + "]");
    }
    // A NaN and both infinities have no JSON spelling. Each sits inside an object, so the failure
    // has to travel out from a member value.
    for (std::uint64_t bits : {0x7fffffffffffffffULL, 0x7ff0000000000000ULL, 0xfff0000000000000ULL}) {
        auto r = canonical_json_bytes(json{{"a", std::bit_cast<double>(bits)}});
        ASSERT_FALSE(r.ok());
        EXPECT_EQ(r.error().kind, JsonErrorKind::InvalidFloat);
        EXPECT_EQ(r.error().message, "invalid float value");
    }
}

TEST(CoreJsonCanonical, Rfc8785SortingExample) {
    // The raw literal leaves the backslash escapes for the JSON parser to decode instead of the
    // C++ compiler.
    const char* input = R"({
        "\u20ac": "Euro Sign",
        "\r": "Carriage Return",
        "\ufb33": "Hebrew Letter Dalet With Dagesh",
        "1": "One",
        "\ud83d\ude00": "Emoji: Grinning Face",
        "\u0080": "Control",
        "\u00f6": "Latin Small Letter O With Diaeresis"
    })";
    // Names follow their first UTF-16 unit: 000D, 0031, 0080, 00F6, 20AC, D83D, FB33. The carriage
    // return is written as an escape, but U+0080 stays as its two raw bytes.
    const std::string expected =
        "{\"\\r\":\"Carriage Return\",\"1\":\"One\",\"\xC2\x80\":\"Control\","
        "\"\xC3\xB6\":\"Latin Small Letter O With Diaeresis\",\"\xE2\x82\xAC\":\"Euro Sign\","
        "\"\xF0\x9F\x98\x80\":\"Emoji: Grinning Face\",\"\xEF\xAC\xB3\":\"Hebrew Letter Dalet With Dagesh\"}";
    EXPECT_EQ(canonical(input), expected);
}

TEST(CoreJsonCanonical, Rfc8785ValuesExample) {
    const char* input = R"({
        "numbers": [333333333.33333329, 1E30, 4.50, 2e-3, 0.000000000000000000000000001],
        "string": "\u20ac$\u000F\u000aA'\u0042\u0022\u005c\\\"\/",
        "literals": [null, true, false]
    })";
    const std::string expected =
        "{\"literals\":[null,true,false],\"numbers\":[333333333.3333333,1e+30,4.5,0.002,1e-27],"
        "\"string\":\"\xE2\x82\xAC$\\u000f\\nA'B\\\"\\\\\\\\\\\"/\"}";
    EXPECT_EQ(canonical(input), expected);
}

TEST(CoreJsonCanonical, Utf16OrderNotCodePointOrder) {
    // U+1F600 is D83D DE00 in UTF-16, so it sorts before U+FB33 although its code point is larger;
    // UTF-8 byte order would put it last.
    EXPECT_TRUE(utf16_less("\xF0\x9F\x98\x80", "\xEF\xAC\xB3"));
    // Asking the other way round rules out a comparison that says true for any unequal pair.
    EXPECT_FALSE(utf16_less("\xEF\xAC\xB3", "\xF0\x9F\x98\x80"));
    EXPECT_TRUE(utf16_less("ab", "abc"));  // a prefix first
    // Equal texts must compare false, because a sort needs a strict order.
    EXPECT_FALSE(utf16_less("abc", "abc"));
    EXPECT_TRUE(utf16_less("Z", "a"));     // capitals before small letters
    // The units are D7FF, D83D, E000 and FB33, so the values come out as 4, 2, 3, 1. The emoji
    // lands between the last code point below the surrogates and the first above them.
    EXPECT_EQ(canonical(R"({"\ufb33":1,"\ud83d\ude00":2,"\ue000":3,"\ud7ff":4})"),
              "{\"\xED\x9F\xBF\":4,\"\xF0\x9F\x98\x80\":2,\"\xEE\x80\x80\":3,\"\xEF\xAC\xB3\":1}");
}

TEST(CoreJsonCanonical, RecordShapes) {
    // Member order of a window and of a reset value; capital letters first.
    EXPECT_EQ(canonical(R"({"usedPercent":{"basisPoints":1},"stableWindowID":"w","kind":"k","durationSeconds":60,
                           "reset":{"resetsAt":null,"resetInstanceId":"r"}})"),
              R"({"durationSeconds":60,"kind":"k","reset":{"resetInstanceId":"r","resetsAt":null},"stableWindowID":"w","usedPercent":{"basisPoints":1}})");
    // Integers become doubles: the I-JSON bounds are exact, larger ones take the nearest double.
    EXPECT_EQ(canonical(R"([-5,9007199254740991,-9007199254740991,18446744073709551615,1.0,-0,-0.0,[],{}])"),
              "[-5,9007199254740991,-9007199254740991,18446744073709552000,1,0,0,[],{}]");
    // Escapes: U+001F as \u001f, the solidus and U+007F unchanged, non-ASCII as UTF-8.
    EXPECT_EQ(canonical(R"(["\u001f/\u007f\u00e9\b\t\n\f\r\u0000"])"),
              "[\"\\u001f/\x7f\xC3\xA9\\b\\t\\n\\f\\r\\u0000\"]");
    // An empty object has no inner space.
    EXPECT_EQ(canonical("{}"), "{}");
}

TEST(CoreJsonCanonical, EqualContentGivesEqualBytesAndDigest) {
    const auto a = canonical(R"({"b":[1,2,{"y":true,"x":null}],"a":"t"})");
    // Differs from the first text in member order, white space and number spelling; 2e0 and 2 are
    // both written as 2.
    const auto b = canonical("{ \"a\" : \"t\",\n \"b\" : [1.0, 2e0, {\"x\":null, \"y\":true}] }");
    EXPECT_EQ(a, b);
    const auto da = canonical_digest(parse_json_tree(R"({"b":[1,2,{"y":true,"x":null}],"a":"t"})").value());
    ASSERT_TRUE(da.ok());
    EXPECT_TRUE(is_content_identifier(*da));
    // The digest is the SHA-256 of the canonical bytes, so it can be recomputed from those bytes
    // alone.
    EXPECT_EQ(*da, sha256_hex(a));
    // Ordered trees (declaration order) canonicalise to the same bytes.
    nlohmann::ordered_json ordered;
    // Names go in against sorted order at both levels, so the writer has to sort by itself. The
    // inner braces form an object because every element is a pair that starts with a string; the
    // outer ones form an array.
    ordered["b"] = {1, 2, {{"y", true}, {"x", nullptr}}};
    ordered["a"] = "t";
    EXPECT_EQ(canonical_json_bytes(ordered).value(), a);
}

TEST(CoreJsonCanonical, Sha256Hex) {
    EXPECT_EQ(sha256_hex(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    EXPECT_EQ(sha256_hex("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    // This is the right digest of "abc" in capitals, so letter case alone causes the refusal.
    EXPECT_FALSE(is_content_identifier("BA7816BF8F01CFEA414140DE5DAE2223B00361A396177A9CB410FF61F20015AD"));
    EXPECT_FALSE(is_content_identifier("abc"));
}

TEST(CoreJsonCanonical, RefusesInvalidUtf8) {
    // Covers a value, a member name and an array element. In the first, C3 needs a continuation
    // byte from 80 to BF and 28 is not one.
    for (const json& value : {json{{"k", "\xC3\x28"}}, json{{"\xFF", 1}}, json::array({"\xED\xA0\x80"})}) {
        auto r = canonical_json_bytes(value);
        ASSERT_FALSE(r.ok());
        EXPECT_EQ(r.error().kind, JsonErrorKind::InvalidText);
    }
}

// Every byte that needs care, at every place of strings and names around the
// eight-byte steps: written as the escaping writer writes it, refused when not UTF-8.
TEST(CoreJsonCanonical, SpecialBytesAnywhereInStringsAndNames) {
    // The NUL entry is built by count, since a plain literal would end at the NUL and give an
    // empty string.
    const std::vector<std::string> specials{"\"", "\\", std::string(1, '\0'), "\x1f", "\n", "\x7f", "\xC3\xA9",
                                            "\xEE\x80\x80", "\xF0\x9F\x98\x80"};
    for (std::size_t length : {0u, 1u, 7u, 8u, 9u, 16u, 17u}) {
        // The upper bound is inclusive so that the special text also lands after the last letter;
        // length 8 gives nine places.
        for (std::size_t at = 0; at <= length; ++at) {
            for (const std::string& special : specials) {
                std::string text(length, 'a');
                text.insert(at, special);
                const std::string quoted = json_string(text);
                // Parentheses matter here: with braces, some compilers build a one-element array
                // instead of a string.
                EXPECT_EQ(canonical_json_bytes(json(text)).value(), quoted) << quoted;
                EXPECT_EQ(canonical_json_bytes(json{{text, 1}}).value(), "{" + quoted + ":1}") << quoted;
            }
            std::string broken(length, 'a');
            // A lone lead byte is cut off when it lands at the end and is followed by a wrong byte
            // elsewhere; both must be refused.
            broken.insert(at, "\xC3");
            EXPECT_EQ(canonical_json_bytes(json(broken)).error().kind, JsonErrorKind::InvalidText);
            EXPECT_EQ(canonical_json_bytes(json{{broken, 1}}).error().kind, JsonErrorKind::InvalidText);
        }
    }
}

}  // namespace
}  // namespace corvane_json
