#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "shared/bindings/BridgeConverters.h"

namespace corvane {
namespace {

const double kNaN = std::numeric_limits<double>::quiet_NaN();

ChatGptWindow window(double used, std::string label = "5h", std::optional<std::string> reset = std::nullopt) {
    return ChatGptWindow{used, std::move(label), 18000, std::move(reset)};
}

TEST(BridgeMirrorValues, EqualityRules) {
    struct Case {
        const char* name;
        std::function<bool()> equal;
        bool expected;
        std::function<bool()> sameHash;  // only for equal pairs
    };
    const std::string precomposed = "caf\xC3\xA9";      // e with acute, one code point
    const std::string decomposed = "cafe\xCC\x81";      // e + combining acute
    auto report = [](std::vector<std::string> notes) {
        return ChatGptUsageReport{std::nullopt, std::nullopt, std::nullopt, {}, std::nullopt, std::nullopt,
                                  std::nullopt, std::nullopt, false, {}, std::nullopt, "2026-04-01T09:30:00+00:00",
                                  std::move(notes)};
    };
    using E = SyncDaemonFfiError;
    const std::vector<Case> cases = {
        {"NaN equals nothing", [] { return window(kNaN) == window(kNaN); }, false, nullptr},
        {"NaN record unequal to its copy", [] { auto w = window(kNaN); auto c = w; return w == c; }, false, nullptr},
        {"-0.0 equals +0.0", [] { return window(-0.0) == window(0.0); }, true,
         [] { return std::hash<ChatGptWindow>{}(window(-0.0)) == std::hash<ChatGptWindow>{}(window(0.0)); }},
        {"canonically equivalent texts", [&] { return window(1, precomposed) == window(1, decomposed); }, true,
         [&] { return std::hash<ChatGptWindow>{}(window(1, precomposed)) == std::hash<ChatGptWindow>{}(window(1, decomposed)); }},
        {"different texts", [] { return window(1, "5h") == window(1, "1h"); }, false, nullptr},
        {"absent vs present empty", [] { return window(1, "5h", std::nullopt) == window(1, "5h", std::string()); }, false, nullptr},
        {"absent vs present zero",
         [] { return GenericUsageWindow{"k", {}, "l", std::nullopt, {}} == GenericUsageWindow{"k", {}, "l", 0.0, {}}; },
         false, nullptr},
        {"absent vs present false",
         [&] {
             auto a = report({});
             auto b = report({});
             b.creditsUnlimited = false;
             return a == b;
         },
         false, nullptr},
        {"notes in another order", [&] { return report({"a", "b"}) == report({"b", "a"}); }, false, nullptr},
        {"equal records", [&] { return report({"a", "b"}) == report({"a", "b"}); }, true,
         [&] { return std::hash<ChatGptUsageReport>{}(report({"a", "b"})) == std::hash<ChatGptUsageReport>{}(report({"a", "b"})); }},
        {"StartFailed vs Io, same message", [] { return E(E::StartFailed{"x"}) == E(E::Io{"x"}); }, false, nullptr},
        {"valid with other content id",
         [] {
             return UsageTruthV2Validation{UsageTruthV2Validation::Valid{"{}", "a"}} ==
                    UsageTruthV2Validation{UsageTruthV2Validation::Valid{"{}", "b"}};
         },
         false, nullptr},
        {"same case, same payload",
         [] {
             return NotificationsV2Outcome{NotificationsV2Outcome::Post{1}} == NotificationsV2Outcome{NotificationsV2Outcome::Post{1}};
         },
         true,
         [] {
             return std::hash<NotificationsV2Outcome>{}(NotificationsV2Outcome::Post{1}) ==
                    std::hash<NotificationsV2Outcome>{}(NotificationsV2Outcome::Post{1});
         }},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.equal(), c.expected) << c.name;
        if (c.sameHash) {
            EXPECT_TRUE(c.sameHash()) << c.name;
        }
    }
}

TEST(BridgeMirrorValues, ErrorCasesHashByTheirPosition) {
    using E = SyncDaemonFfiError;
    BridgeHasher a, b;
    a.feedRaw(2);  // StartFailed
    bridgeHash(a, std::string("x"));
    b.feedRaw(3);  // Io
    bridgeHash(b, std::string("x"));
    EXPECT_EQ(std::hash<E>{}(E::StartFailed{"x"}), a.state);
    EXPECT_EQ(std::hash<E>{}(E::Io{"x"}), b.state);
    EXPECT_NE(a.state, b.state);
}

TEST(BridgeMirrorValues, DaemonErrorDescribesTypeCaseAndMessage) {
    using E = SyncDaemonFfiError;
    EXPECT_STREQ(E(E::AlreadyRunning{}).what(), "SyncDaemonFfiError.AlreadyRunning");
    EXPECT_STREQ(E(E::Io{"no space"}).what(), "SyncDaemonFfiError.Io(message: \"no space\")");
}

}  // namespace
}  // namespace corvane
