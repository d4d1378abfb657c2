#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "shared/bindings/BridgeRuntime.h"
#include "shared/bindings/CoreFunctions.h"
#include "testing/test_root.h"

namespace corvane {
namespace {

TEST(BindingsCoreCalls, TheLinkedCoreIsTheOneTheseBindingsWereBuiltFor) {
    EXPECT_EQ(bridgeInitState(), BridgeInitState::ready);
}

// Providers point at a closed loopback port; HOME is an empty folder.
class BindingsCoreCallsTest : public corvane::testing::IsolatedStorageTest {
protected:
    void SetUp() override {
        IsolatedStorageTest::SetUp();
        for (const char* name : {"CORVANE_TEST_ANTHROPIC_BASE_URL", "CORVANE_TEST_CHATGPT_BASE_URL",
                                 "CORVANE_TEST_CLAUDE_AI_BASE_URL", "CORVANE_TEST_OPENAI_BASE_URL",
                                 "CORVANE_TEST_OPENROUTER_BASE_URL"})
            setenv(name, "https://127.0.0.1:1", 1);
        setenv("HOME", testDirectory().c_str(), 1);
    }
};

// Each wrapper with an answer that only its own entry point gives.
TEST_F(BindingsCoreCallsTest, EveryWrapperCallsItsOwnEntryPoint) {
    using Gate = DesktopVersionGate;
    using V = UsageTruthV2Validation;
    struct Case {
        const char* wrapper;
        std::function<void()> check;
    };
    const std::vector<Case> cases = {
        {"libraryVersion", [] { EXPECT_EQ(libraryVersion(), "0.1.0"); }},
        {"minimumV3DesktopVersion", [] { EXPECT_EQ(minimumV3DesktopVersion(), "0.7.9"); }},
        {"evaluateDesktopVersion", [] { EXPECT_EQ(evaluateDesktopVersion("1.0.0"), Gate(Gate::Supported{"1.0.0"})); }},
        {"fetchChatgptUsageResult", [] {
             auto r = fetchChatgptUsageResult("token", "");
             EXPECT_FALSE(r.report);
             EXPECT_TRUE(r.errorKind);
         }},
        {"fetchClaudeAiUsageResult", [] {
             auto r = fetchClaudeAiUsageResult("cookie", "org");
             EXPECT_FALSE(r.report);
             EXPECT_FALSE(r.planHint);
             EXPECT_TRUE(r.errorKind);
         }},
        {"fetchClaudeAiUsageDocumentResult", [] {
             auto r = fetchClaudeAiUsageDocumentResult("cookie", "org");
             EXPECT_FALSE(r.report);
             EXPECT_TRUE(r.errorKind);
         }},
        {"fetchOpenaiMonthlyCostResult", [] { EXPECT_TRUE(fetchOpenaiMonthlyCostResult("sk-admin").errorKind); }},
        {"fetchAnthropicMonthlyCostResult", [] { EXPECT_TRUE(fetchAnthropicMonthlyCostResult("sk-ant-admin").errorKind); }},
        {"fetchOpenrouterMonthlyCostResult", [] { EXPECT_TRUE(fetchOpenrouterMonthlyCostResult("sk-or").errorKind); }},
        {"fetchChatgptUsage", [] { EXPECT_FALSE(fetchChatgptUsage("token", "")); }},
        {"fetchClaudeAiUsage", [] { EXPECT_FALSE(fetchClaudeAiUsage("cookie", "org")); }},
        {"fetchOpenaiMonthlyCost", [] { EXPECT_FALSE(fetchOpenaiMonthlyCost("sk-admin")); }},
        {"fetchAnthropicMonthlyCost", [] { EXPECT_FALSE(fetchAnthropicMonthlyCost("sk-ant-admin")); }},
        {"fetchOpenrouterMonthlyCost", [] { EXPECT_FALSE(fetchOpenrouterMonthlyCost("sk-or")); }},
        {"testApiKeyConnection", [] {
             auto r = testApiKeyConnection("no-such-provider", "key");
             EXPECT_FALSE(r.ok);
             EXPECT_EQ(r.errorKind, std::optional<std::string>("provider"));
             EXPECT_NE(r.message.find("no connector ships for this provider"), std::string::npos) << r.message;
         }},
        {"fetchClaudeCodeLocalUsage", [] {
             auto r = fetchClaudeCodeLocalUsage(7);
             EXPECT_FALSE(r.available);
             EXPECT_TRUE(r.perModel.empty());
         }},
        {"findClaudeAiOrganization", [] {
             auto r = findClaudeAiOrganization("cookie");
             EXPECT_FALSE(r.orgId);
             EXPECT_TRUE(r.errorKind);
         }},
        {"inferClaudeAiPlanHint", [] { EXPECT_FALSE(inferClaudeAiPlanHint("not json")); }},
        {"readClaudeAiUsageDocuments", [] {
             auto r = readClaudeAiUsageDocuments(R"({"five_hour":{"utilization":12.5}})", "", "org");
             ASSERT_TRUE(r.report);
             EXPECT_EQ(r.report->fiveHourUtilization, 12.5);
             EXPECT_EQ(r.planHint, std::optional<std::string>("free"));
             EXPECT_FALSE(r.errorKind);
             EXPECT_EQ(readClaudeAiUsageDocuments("<html>", "", "org").errorKind, std::optional<std::string>("parse"));
         }},
        {"estimateCost", [] { EXPECT_FALSE(estimateCost("no-such-model", 1000, 1000)); }},
        {"isKnownModel", [] { EXPECT_FALSE(isKnownModel("no-such-model")); }},
        {"validateUsageTruthV2Json", [] {
             EXPECT_EQ(validateUsageTruthV2Json(std::nullopt), V(V::Absent{}));
             EXPECT_EQ(validateUsageTruthV2Json(""), V(V::Invalid{UsageTruthV2ValidationErrorCode::malformedJson}));
         }},
        {"projectUsageTruthV2ForApple", [] {
             using P = UsageTruthV2AppleProjection;
             EXPECT_EQ(projectUsageTruthV2ForApple(std::nullopt), P(P::Absent{}));
         }},
        {"advanceUsageTruthV2Transport", [] {
             using T = UsageTruthV2TransportResult;
             EXPECT_EQ(advanceUsageTruthV2Transport("not json", "2026-04-01T09:30:00+00:00"),
                       T(T::Rejected{UsageTruthV2OperationErrorCode::malformedJson}));
         }},
        {"projectMobileSnapshotV3ForApple", [] {
             using P = MobileSnapshotV3AppleProjection;
             EXPECT_EQ(projectMobileSnapshotV3ForApple(std::nullopt), P(P::Absent{}));
             EXPECT_EQ(projectMobileSnapshotV3ForApple("not json"),
                       P(P::Invalid{MobileSnapshotV3OperationErrorCode::malformedJson}));
         }},
        {"buildMobileSnapshotV3FromUsageTruthV2", [] {
             using B = MobileSnapshotV3BuildResult;
             EXPECT_EQ(buildMobileSnapshotV3FromUsageTruthV2("not json", {}, true, false, false),
                       B(B::Rejected{MobileSnapshotV3OperationErrorCode::malformedJson}));
         }},
        {"buildMobileSnapshotV3FromUsageTruthV2WithChangeLedger", [] {
             using B = MobileSnapshotV3BuildResult;
             EXPECT_EQ(buildMobileSnapshotV3FromUsageTruthV2WithChangeLedger("not json", {}, {}, true, false, false),
                       B(B::Rejected{MobileSnapshotV3OperationErrorCode::malformedJson}));
         }},
        {"buildMobileSnapshotV3FromUsageTruthV2WithPolicy", [] {
             using B = MobileSnapshotV3BuildResult;
             EXPECT_EQ(buildMobileSnapshotV3FromUsageTruthV2WithPolicy("not json", {}, {},
                                                                       MobileSnapshotV3PrivacyInput{true, false, false, std::nullopt}),
                       B(B::Rejected{MobileSnapshotV3OperationErrorCode::malformedJson}));
         }},
        {"backfillCarrierMobileSnapshotV3", [] {
             EXPECT_TRUE(backfillCarrierMobileSnapshotV3("not json").is<MobileCarrierBackfillResult::Unavailable>());
         }},
        {"buildUsageTruthV2FromLegacyStateJson", [] {
             using B = UsageTruthV2BuildResult;
             EXPECT_EQ(buildUsageTruthV2FromLegacyStateJson("not json", "2026-04-01T09:30:00+00:00",
                                                            "2026-04-01T09:30:00+00:00"),
                       B(B::Invalid{UsageTruthV2OperationErrorCode::malformedJson}));
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.wrapper);
        c.check();
    }
}

TEST_F(BindingsCoreCallsTest, DesktopVersionGateVerdicts) {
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
