/*
 * Checks trimming, blank detection, case mapping and currency codes on short UTF-8 samples spelled
 * as byte escapes. The two tests share no state.
 */
#include <gtest/gtest.h>

#include "core/models/json/unicode_text.h"

namespace corvane_json {
namespace {

TEST(CoreJsonUnicodeText, TrimAndBlank) {
    struct Case {
        const char* input;
        const char* trimmed;
    };
    const Case cases[] = {
        {"  usd\t\n", "usd"},
        {"\xC2\xA0\xE2\x80\x83" "EUR\xE3\x80\x80", "EUR"},  // NBSP, EM SPACE, IDEOGRAPHIC SPACE
        {"a b", "a b"},
        {"\xE2\x80\xA8x\xE2\x80\xA9", "x"},                  // line and paragraph separators
        {"", ""},
        {"\xF0\x9F\x98\x80 ", "\xF0\x9F\x98\x80"},
    };
    for (const auto& c : cases) EXPECT_EQ(trim_unicode_whitespace(c.input), c.trimmed) << c.input;
    EXPECT_TRUE(is_blank(""));
    EXPECT_TRUE(is_blank(" \t\xC2\xA0\xE3\x80\x80"));
    EXPECT_FALSE(is_blank(" x "));
    // Zero-width space is not white space.
    EXPECT_FALSE(is_blank("\xE2\x80\x8B"));
}

TEST(CoreJsonUnicodeText, CaseMapping) {
    // The literal is split after \x9F because a hex escape swallows the hex digits that follow,
    // and e is one. Full case mapping can lengthen text: six characters go in and seven come out.
    EXPECT_EQ(to_upper_unicode("stra\xC3\x9F" "e"), "STRASSE");
    EXPECT_EQ(to_upper_unicode("z\xC5\x82oty"), "Z\xC5\x81OTY");
    EXPECT_EQ(to_lower_unicode("Z\xC5\x81OTY"), "z\xC5\x82oty");
    EXPECT_EQ(normalize_currency_code(" usd "), "USD");
    EXPECT_EQ(normalize_currency_code("\xC2\xA0pln\n"), "PLN");
    EXPECT_EQ(normalize_currency_code(""), "");
}

}  // namespace
}  // namespace corvane_json
