/*
 * Pins down the two input checks behind the paste sheets: what passes for an access token, counted
 * in perceived characters, and what passes for a lowercase UUID. Both trim the ends of the text
 * before judging it.
 */
#include <gtest/gtest.h>

#include "shared/connect/TokenChecks.h"

namespace corvane {
namespace {

TEST(TokenChecks, LikelyAccessToken) {
    // One short of the 80 needed, so a single added character decides a case. "{" + a79 does reach
    // 80, which shows that the brace itself is refused.
    const QString a79(79, QLatin1Char('a'));
    struct Case {
        QString text;
        bool likely;
    };
    const Case cases[] = {
        {a79, false},
        {a79 + "b", true},
        {" \n\t" + a79 + "b\r\n ", true},
        {QString(40, 'a') + " " + QString(40, 'a'), false},
        {QString(40, 'a') + "\n" + QString(40, 'a'), false},
        {QString(40, 'a') + "\t" + QString(40, 'a'), true},  // only space and line feed reject
        {"{" + a79, false},
        {"\"" + a79 + "\"", false},
        // Perceived characters: "e" with a combining accent counts once.
        {QString(78, 'a') + QString::fromUtf8("e\u0301"), false},
        {QString(79, 'a') + QString::fromUtf8("e\u0301"), true},
        {QString(), false},
    };
    for (const auto& c : cases) EXPECT_EQ(isLikelyAccessToken(c.text), c.likely) << c.text.toStdString();
    // Five UTF-16 units, since the emoji takes two, but three perceived characters.
    EXPECT_EQ(perceivedLength(QString::fromUtf8("a\U0001F600e\u0301")), 3);
}

TEST(TokenChecks, LowercaseUUID) {
    EXPECT_TRUE(isLowercaseUUID("a1b2c3d4-0000-4abc-9def-0123456789ab"));
    EXPECT_TRUE(isLowercaseUUID("  a1b2c3d4-0000-4abc-9def-0123456789ab\n"));
    EXPECT_FALSE(isLowercaseUUID("A1B2C3D4-0000-4ABC-9DEF-0123456789AB"));
    EXPECT_FALSE(isLowercaseUUID("a1b2c3d4-0000-4abc-9def-0123456789a"));
    // Still 36 characters long, so this fails on the place of the hyphens and not on length.
    EXPECT_FALSE(isLowercaseUUID("a1b2c3d40000-4abc-9def-0123456789abc"));
    EXPECT_FALSE(isLowercaseUUID("a1b2c3d4-0000-4abc-9def-0123456789ab\nx"));
    EXPECT_FALSE(isLowercaseUUID(""));
}

}  // namespace
}  // namespace corvane
