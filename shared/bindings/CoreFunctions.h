#pragma once
// One synchronous, non-throwing wrapper per exported core function. A broken
// bridge (unexpected call status, undecodable result) stops the process.

#include <optional>
#include <string>

#include "shared/bindings/BridgeMirrors.h"

namespace corvane {

// The linked core library's version text.
std::string libraryVersion();
// The lowest desktop version the v3 mobile contract accepts.
std::string minimumV3DesktopVersion();
// The core's verdict on a reported desktop version.
DesktopVersionGate evaluateDesktopVersion(const std::optional<std::string>& reported);

// Connector calls: block the caller for the whole exchange with the provider
// (retries included). Never call them from the GUI thread.
ChatGptUsageFetchResult fetchChatgptUsageResult(const std::string& accessToken, const std::string& accountId);
ClaudeAiUsageFetchResult fetchClaudeAiUsageResult(const std::string& sessionCookie, const std::string& orgId);
// The usage document alone (no organisation list, no plan hint).
ClaudeAiUsageFetchResult fetchClaudeAiUsageDocumentResult(const std::string& sessionCookie, const std::string& orgId);
// The organisation a session cookie's usage belongs to, from its account's list.
ClaudeAiOrganizationLookup findClaudeAiOrganization(const std::string& sessionCookie);
// The end of the process: the provider fetches under way end now and later
// ones at once, with a network failure. Returns at once; any thread.
void cancelProviderRequests();
CostFetchAttempt fetchOpenaiMonthlyCostResult(const std::string& apiKey);
CostFetchAttempt fetchAnthropicMonthlyCostResult(const std::string& adminKey);
CostFetchAttempt fetchOpenrouterMonthlyCostResult(const std::string& apiKey);
std::optional<ChatGptUsageReport> fetchChatgptUsage(const std::string& accessToken, const std::string& accountId);
std::optional<ClaudeAiUsageReport> fetchClaudeAiUsage(const std::string& sessionCookie, const std::string& orgId);
std::optional<CostFetchResult> fetchOpenaiMonthlyCost(const std::string& apiKey);
std::optional<CostFetchResult> fetchAnthropicMonthlyCost(const std::string& adminKey);
std::optional<CostFetchResult> fetchOpenrouterMonthlyCost(const std::string& apiKey);
ConnectionTestResult testApiKeyConnection(const std::string& providerSlug, const std::string& apiKey);
ClaudeCodeLocalUsage fetchClaudeCodeLocalUsage(std::uint32_t days);

// Compute-only calls.
std::optional<std::string> inferClaudeAiPlanHint(const std::string& body);
// The two claude.ai documents fetched elsewhere (the embedded browser), read
// as fetchClaudeAiUsageResult reads them; an empty list body stands for none.
ClaudeAiUsageFetchResult readClaudeAiUsageDocuments(const std::string& usageBody, const std::string& organizationsBody,
                                                    const std::string& orgId);
std::optional<double> estimateCost(const std::string& model, std::uint32_t inputTokens, std::uint32_t outputTokens);
bool isKnownModel(const std::string& model);
UsageTruthV2BuildResult buildUsageTruthV2FromLegacyStateJson(const std::string& legacyStateJson,
                                                              const std::string& snapshotContentAtIso,
                                                              const std::string& snapshotTransportAtIso);
UsageTruthV2Validation validateUsageTruthV2Json(const std::optional<std::string>& rawJson);
UsageTruthV2TransportResult advanceUsageTruthV2Transport(const std::string& rawJson,
                                                         const std::string& snapshotTransportAtIso);
UsageTruthV2AppleProjection projectUsageTruthV2ForApple(const std::optional<std::string>& rawJson);
MobileSnapshotV3BuildResult buildMobileSnapshotV3FromUsageTruthV2(
    const std::string& rawUsageTruthV2, const std::vector<MobileProviderBindingV3Input>& providerBindings,
    bool shareCosts, bool hideCosts, bool hideBudget);
MobileSnapshotV3BuildResult buildMobileSnapshotV3FromUsageTruthV2WithChangeLedger(
    const std::string& rawUsageTruthV2, const std::vector<MobileProviderBindingV3Input>& providerBindings,
    const std::vector<MobileChangeLedgerEntryV1Input>& ledgerEntries, bool shareCosts, bool hideCosts,
    bool hideBudget);
MobileSnapshotV3BuildResult buildMobileSnapshotV3FromUsageTruthV2WithPolicy(
    const std::string& rawUsageTruthV2, const std::vector<MobileProviderBindingV3Input>& providerBindings,
    const std::vector<MobileChangeLedgerEntryV1Input>& ledgerEntries, const MobileSnapshotV3PrivacyInput& privacy);
MobileSnapshotV3AppleProjection projectMobileSnapshotV3ForApple(const std::optional<std::string>& rawJson);
MobileCarrierBackfillResult backfillCarrierMobileSnapshotV3(const std::string& rawJson);

}  // namespace corvane
