#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "shared/bindings/BridgeRuntime.h"
#include "shared/bindings/CoreFunctions.h"

namespace corvane {
namespace {

TEST(BindingsCoreCalls, TheLinkedCoreIsTheOneTheseBindingsWereBuiltFor) {
    EXPECT_EQ(bridgeInitState(), BridgeInitState::ready);
}

// Each wrapper with an answer that only its own entry point gives.
TEST(BindingsCoreCalls, EveryWrapperCallsItsOwnEntryPoint) {
    using Gate = DesktopVersionGate;
    struct Case {
        const char* wrapper;
        std::function<void()> check;
    };
    const std::vector<Case> cases = {
        {"libraryVersion", [] { EXPECT_EQ(libraryVersion(), "0.1.0"); }},
        {"minimumV3DesktopVersion", [] { EXPECT_EQ(minimumV3DesktopVersion(), "0.7.9"); }},
        {"evaluateDesktopVersion", [] { EXPECT_EQ(evaluateDesktopVersion("1.0.0"), Gate(Gate::Supported{"1.0.0"})); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.wrapper);
        c.check();
    }
}

TEST(BindingsCoreCalls, DesktopVersionGateVerdicts) {
    using Gate = DesktopVersionGate;
    const Gate upgrade = Gate::UpgradeRequired{"0.7.9"};
    const std::vector<std::pair<std::optional<std::string>, Gate>> cases = {
        {std::nullopt, upgrade},
        {"", upgrade},
        {"0.7", upgrade},
        {"0.7.8", upgrade},
        {"0.7.9", Gate::Supported{"0.7.9"}},
        {"00.08.000", Gate::Supported{"0.8.0"}},
    };
    for (const auto& [reported, expected] : cases) EXPECT_EQ(evaluateDesktopVersion(reported), expected) << reported.value_or("<absent>");
}

}  // namespace
}  // namespace corvane
