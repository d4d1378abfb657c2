/*
 * Checks that number formatting and parsing give the C locale's results whatever locale the
 * process has. The references come from snprintf and strtod under a scoped "C" locale, and the
 * functions under test then run in locales with a decimal comma. The locale belongs to the whole
 * process, so a scope object must stay alive for as long as the calls depend on it. The tests
 * assert active() on the comma locales first, because without them in force the comparisons would
 * prove little.
 */
#include "platform/base/number_text.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "testing/process_locale.h"

namespace {

using corvane::platform::fillFixed;
using corvane::platform::fixedText;
using corvane::platform::parseDouble;
using corvane::platform::parseDoubleEitherSeparator;
using corvane::platform::significantText;
using corvane::testing::ScopedProcessLocale;

constexpr const char* kCommaLocales[] = {"pl_PL.UTF-8", "de_DE.UTF-8"};

struct Printed {
    double value;
    int digits;
};

// What the C library writes and reads in the process's locale: the tests
// take their references under ScopedProcessLocale("C").
std::string printedInC(const char* format, double value, int digits) {
    char buffer[512];
    // The format must take an int for its * precision and then a double. The longest value in the
    // table is the largest double with 2 digits: 309 digits, a point and 2 more make 312
    // characters, well inside the buffer.
    std::snprintf(buffer, sizeof buffer, format, digits, value);
    return buffer;
}

std::optional<double> readInC(const std::string& text) {
    // strtod skips leading white space, so " 0.8" has to be turned away here. The empty check
    // comes first because front() needs a character.
    if (text.empty() || std::isspace(static_cast<unsigned char>(text.front()))) return std::nullopt;
    char* end = nullptr;
    errno = 0;
    const double value = std::strtod(text.c_str(), &end);
    // The whole text must be used up: "12abc" and "0.8 " stop early and give no value.
    if (end != text.c_str() + text.size()) return std::nullopt;
    // A value out of range still counts as read: 1e400 comes back as infinity, and the parser
    // under test must agree.
    return value;
}

// Stricter than == about zeros, since 0.0 and -0.0 differ here, and looser about NaN, which
// matches another NaN. Two missing values are equal too.
bool sameNumber(std::optional<double> a, std::optional<double> b) {
    if (a.has_value() != b.has_value()) return false;
    if (!a) return true;
    if (std::isnan(*a) || std::isnan(*b)) return std::isnan(*a) && std::isnan(*b);
    return *a == *b && std::signbit(*a) == std::signbit(*b);
}

// Several entries are exact ties at the last kept digit, where rounding goes to the even
// neighbour: 2.5 with 0 digits gives 2 and 3.5 gives 4. The others cover negative zero, infinities
// and the extremes of double.
const std::vector<Printed> kPrinted = {
    {0.8, 2},   {1.75, 2},  {100, 2},    {0.125, 2},  {0.375, 2},  {2.5, 0},     {3.5, 0},
    {-0.0, 2},  {-1.005, 2}, {1e300, 0}, {1e-7, 6},   {85.41, 1},  {0.95, 17},   {123456789.5, 1},
    {std::numeric_limits<double>::infinity(), 2},     {-std::numeric_limits<double>::infinity(), 0},
    {std::numeric_limits<double>::max(), 2},          {std::numeric_limits<double>::denorm_min(), 3},
};

TEST(NumberTextTest, WritesWhatPrintfWritesInTheCLocaleUnderEveryLocale) {
    std::vector<std::string> fixed, significant;
    {
        ScopedProcessLocale c("C");
        for (const auto& p : kPrinted) {
            fixed.push_back(printedInC("%.*f", p.value, p.digits));
            // The comparison below uses the same lower limit of 1, so entries with 0 digits are
            // checked at one significant digit.
            significant.push_back(printedInC("%.*g", p.value, std::max(p.digits, 1)));
        }
    }
    ASSERT_EQ(fixed[0], "0.80");
    ASSERT_EQ(fixed[3], "0.12");  // an exact binary half goes to the even neighbour
    for (const char* name : kCommaLocales) {
        ScopedProcessLocale locale(name);
        ASSERT_TRUE(locale.active());
        // Proves that the locale has taken effect: the C library itself now writes a comma, so
        // matching the references is no accident.
        ASSERT_EQ(printedInC("%.*f", 0.8, 2), "0,80") << "the C library under " << name;
        for (std::size_t i = 0; i < kPrinted.size(); ++i) {
            const auto& p = kPrinted[i];
            EXPECT_EQ(fixedText(p.value, p.digits), fixed[i]) << name << ": " << p.value << " with " << p.digits;
            EXPECT_EQ(significantText(p.value, std::max(p.digits, 1)), significant[i]) << name << ": " << p.value;
        }
        // Seventeen significant digits are enough to tell any two doubles apart, so they show that
        // the stored value lies just below 0.95.
        EXPECT_EQ(significantText(0.95, 17), "0.94999999999999996");
        EXPECT_EQ(fixedText(std::nan(""), 2), "nan");
    }
}

TEST(NumberTextTest, FillsOnePrintfPatternWithAPoint) {
    struct Case {
        const char* pattern;
        double value;
        const char* expected;
    };
    // Each %f conversion takes the same value, so "%.1f and %.1f" with 2.25 gives 2.2 twice. %%
    // becomes one percent sign, while other conversions and unfinished ones such as "%.2" are
    // copied as they stand. Ties go to even: 12.5 gives 12 and 37.5 gives 38.
    const Case cases[] = {
        {"$%.2f / mo", 100, "$100.00 / mo"},
        {"$%.2f this month", 1.75, "$1.75 this month"},
        {"$%.0f", 85.41, "$85"},
        {"%.0f%%", 12.5, "12%"},
        {"%.0f%% of budget", 37.5, "38% of budget"},
        {"Subs $%.0f/mo", 20, "Subs $20/mo"},
        {"%f", 0.5, "0.500000"},
        {"%.1f and %.1f", 2.25, "2.2 and 2.2"},
        {"100%% sure", 1, "100% sure"},
        {"%d and %s stay", 1, "%d and %s stay"},
        {"cut at %.2", 1, "cut at %.2"},
        {"trailing %", 1, "trailing %"},
    };
    ScopedProcessLocale locale("pl_PL.UTF-8");
    ASSERT_TRUE(locale.active());
    for (const auto& c : cases) EXPECT_EQ(fillFixed(c.pattern, c.value), c.expected) << c.pattern;
}

TEST(NumberTextTest, ReadsWhatStrtodReadsInTheCLocaleUnderEveryLocale) {
    const std::vector<std::string> texts = {
        "0.8",  "1.0",    "0.95",    "-0.5",    "+2",       "-0",       "0x1.8p1", "0X10",      "0x.8",
        "inf",  "-Infinity", "NAN",  "nan(12)", "1e400",    "-1e400",   "1e-400",  "0x1p99999", "4.9e-324",
        ".5",   "5.",     "1E3",     "",        " 0.8",     "0.8 ",     "0,8",     "--1",       "+-1",
        "0x",   "0xinf",  "0x+1",    "1e",      "1e+",      "abc",      "1.2.3",   "+",         ".",
        "12abc", "infinityx",
    };
    // Holds one reference for each text, at the same index. A missing value means that the text
    // must be rejected.
    std::vector<std::optional<double>> expected;
    {
        ScopedProcessLocale c("C");
        for (const auto& text : texts) expected.push_back(readInC(text));
    }
    ASSERT_TRUE(sameNumber(expected[0], 0.8));
    for (const char* name : kCommaLocales) {
        ScopedProcessLocale locale(name);
        ASSERT_TRUE(locale.active());
        ASSERT_FALSE(readInC("0.8").has_value()) << "strtod under " << name << " stops at the point";
        for (std::size_t i = 0; i < texts.size(); ++i) {
            EXPECT_TRUE(sameNumber(parseDouble(texts[i]), expected[i])) << name << ": \"" << texts[i] << "\"";
        }
    }
}

TEST(NumberTextTest, StoredTextsWithEitherSeparatorReadBack) {
    struct Case {
        const char* text;
        std::optional<double> expected;
    };
    // One separator is allowed, either point or comma, so "1.000,5" and "0,9,5" are rejected
    // rather than read as grouped digits. "0," still has a digit and reads as 0, while "," alone
    // does not.
    const Case cases[] = {
        {"0.95", 0.95},       {"0,95", 0.95},      {"0,94999999999999996", 0.95}, {"1,5e3", 1500.0},
        {"-0,25", -0.25},     {"1", 1.0},          {"inf", std::numeric_limits<double>::infinity()},
        {"0,9,5", std::nullopt}, {"1.000,5", std::nullopt}, {",", std::nullopt}, {"0,", 0.0},
        {" 0,5", std::nullopt},  {"0,5 ", std::nullopt},
    };
    ScopedProcessLocale locale("de_DE.UTF-8");
    ASSERT_TRUE(locale.active());
    for (const auto& c : cases) EXPECT_TRUE(sameNumber(parseDoubleEitherSeparator(c.text), c.expected)) << c.text;
}

TEST(NumberTextTest, TheNumericGuardLeavesTheOtherCategoriesToTheUser) {
    ScopedProcessLocale locale("pl_PL.UTF-8");
    ASSERT_TRUE(locale.active());
    // Called while the Polish locale is in force, so the checks below can tell a change of
    // LC_NUMERIC alone from a change of the whole locale. setlocale with a null pointer only asks
    // for the current name.
    corvane::platform::useCNumericLocale();
    EXPECT_STREQ(std::setlocale(LC_NUMERIC, nullptr), "C");
    EXPECT_STREQ(std::setlocale(LC_TIME, nullptr), "pl_PL.UTF-8");
    EXPECT_STREQ(std::setlocale(LC_MESSAGES, nullptr), "pl_PL.UTF-8");
    EXPECT_EQ(printedInC("%.*f", 0.8, 2), "0.80");
    char* end = nullptr;
    EXPECT_EQ(std::strtod("0.8", &end), 0.8);
}

}  // namespace
