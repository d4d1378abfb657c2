// The label template: placeholders, the percent pair, decimal numbers.
#include <gtest/gtest.h>

#include <limits>

#include "shared/menubar/MenuBarPreferences.h"

namespace corvane {
namespace {

// The ratio 0.73 and the current figure 73 are separate members: the first feeds ${pct}, the
// second ${current}.
const TemplateContext sample{"claude", "5h session", 0.73, 73, 100, 27, 12};

// ${pct} brings its own percent sign and absorbs one that follows it, so "${pct}" and "${pct}%"
// both give "73%" and "${pct}%%" keeps one extra. Names are matched exactly: other case, inner
// spaces or unknown names stay as typed.
TEST(CustomLabelTemplate, ExpandsKnownPlaceholdersAndLeavesEverythingElse) {
    const struct {
        const char* text;
        const char* expected;
    } cases[] = {
        {"${slug} ${pct}%", "claude 73%"},
        {"<${window}|${current}|${limit}|${remaining}|${days_left}>", "<5h session|73|100|27|12>"},
        {"${pct}", "73%"},
        {"${pct}%", "73%"},
        {"${pct}%%", "73%%"},
        {"${PCT} ${ pct } ${name} $slug {slug} $", "${PCT} ${ pct } ${name} $slug {slug} $"},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MenuBarPreferences::renderCustomTemplate(c.text, sample), c.expected) << c.text;
}

// Numbers are rounded to two decimals without trailing zeros: 27.456 gives 27.46 and 1234.5 stays.
// NaN prints as 0, a missing day count as "--".
TEST(CustomLabelTemplate, NumbersAndMissingDays) {
    TemplateContext context = sample;
    context.daysLeft.reset();
    context.current = 27.456;
    context.limit = std::numeric_limits<double>::quiet_NaN();
    context.remaining = 1234.5;
    context.pctRatio = 0.004;
    EXPECT_EQ(renderCustomTemplate("${days_left} ${current} ${limit} ${remaining} ${pct}", context),
              "-- 27.46 0 1234.5 0%");
    context.pctRatio = 1.5;  // not limited here
    context.daysLeft = -2;
    EXPECT_EQ(renderCustomTemplate("${pct} ${days_left}", context), "150% -2");
}

}  // namespace
}  // namespace corvane
