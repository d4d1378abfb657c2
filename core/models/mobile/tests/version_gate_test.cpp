/*
 * Tests how a reported desktop version is parsed and compared with the minimum 0.7.9. verdict()
 * flattens the gate's outcome into one text so that a table of strings can cover both results, and
 * the second test checks the ordering and the minimum directly.
 */
#include <gtest/gtest.h>

#include "core/models/mobile/desktop_version.h"

namespace corvane_models::desktop_version {
namespace {

// The verdict as one text: "supported 0.7.9" or "upgrade 0.7.9".
std::string verdict(const std::optional<std::string_view>& reported) {
    const auto gate = evaluate_desktop_version(reported);
    if (const auto* s = std::get_if<DesktopVersionGate::Supported>(&gate.verdict))
        return "supported " + s->version.display();
    return "upgrade " + std::get<DesktopVersionGate::UpgradeRequired>(gate.verdict).minimum.display();
}

TEST(DesktopVersionGate, VerdictTable) {
    // A supported verdict shows the parsed numbers, so 00.007.0009 comes back as 0.7.9. Components
    // run up to 65535; 65536, and text that is not exactly three runs of digits joined by dots,
    // get the same upgrade verdict as a version that is too old.
    const std::pair<std::string_view, std::string_view> cases[] = {
        {"0.7.9", "supported 0.7.9"},
        {"0.7.8", "upgrade 0.7.9"},
        {"0.6.99", "upgrade 0.7.9"},
        {"0.8.0", "supported 0.8.0"},
        {"0.7.10", "supported 0.7.10"},
        {"1.0.0", "supported 1.0.0"},
        {"0.10.0", "supported 0.10.0"},
        {"007.0.0", "supported 7.0.0"},
        {"00.007.0009", "supported 0.7.9"},
        {"0.7.00000000009", "supported 0.7.9"},
        {"0.7.65535", "supported 0.7.65535"},
        {"65535.65535.65535", "supported 65535.65535.65535"},
        {"0.7.65536", "upgrade 0.7.9"},
        {"65536.0.0", "upgrade 0.7.9"},
        {"", "upgrade 0.7.9"},
        {" 0.7.9", "upgrade 0.7.9"},
        {"0.7.9 ", "upgrade 0.7.9"},
        {"v0.7.9", "upgrade 0.7.9"},
        {"0.7.9-beta", "upgrade 0.7.9"},
        {"0.7.9+7", "upgrade 0.7.9"},
        {"0.7", "upgrade 0.7.9"},
        {"0.7.9.1", "upgrade 0.7.9"},
        {"0.7.9.", "upgrade 0.7.9"},
        {".7.9", "upgrade 0.7.9"},
        {"0..9", "upgrade 0.7.9"},
        {"+0.7.9", "upgrade 0.7.9"},
        {"1.-0.0", "upgrade 0.7.9"},
        {"0.7.99999999999999999999", "upgrade 0.7.9"},
    };
    for (const auto& [reported, expected] : cases) {
        // The quotes make the empty text and the rows with spaces visible in a failure.
        SCOPED_TRACE(std::string("\"") + std::string(reported) + "\"");
        EXPECT_EQ(verdict(reported), expected);
    }
    EXPECT_EQ(verdict(std::nullopt), "upgrade 0.7.9");
}

TEST(DesktopVersionGate, OrderIsNumericPerComponent) {
    const auto v = [](std::string_view t) { return DesktopVersion::parse(t).value(); };
    // Compared as text, 0.10.0 would sort before 0.9.0.
    EXPECT_GT(v("0.10.0"), v("0.9.0"));
    EXPECT_GT(v("1.0.0"), v("0.65535.65535"));
    EXPECT_LT(v("0.7.8"), kMinimumV3DesktopVersion);
    // Equality is on the numbers, so leading zeros make no difference.
    EXPECT_EQ(v("00.07.009"), kMinimumV3DesktopVersion);
    EXPECT_EQ(minimum_v3_desktop_version(), "0.7.9");
}

}  // namespace
}  // namespace corvane_models::desktop_version
