#pragma once
// Built-in catalogue of consumer subscription plans: names, makers, list
// prices and published or estimated caps.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "shared/model/UsageTypes.h"

namespace corvane {

enum class SubscriptionPlanTier {
    claudeFree,
    claudePro,
    claudeMax5x,
    claudeMax20x,
    chatgptFree,
    chatgptGo,
    chatgptPlus,
    chatgptProLite,
    chatgptPro100,
    chatgptPro200,
    geminiFree,
    geminiAdvanced,
    grokPremium,
    grokPremiumPlus,
    grokSuperGrok,
    deepseekPlus,
    copilotIndividual,
    copilotPro,
    copilotBusiness,
    cursorPro,
    perplexityPro,
    mistralLeChatPro,
    microsoftCopilotPro,
    other,
};

enum class PlanVendor { anthropic, openai, google, xai, deepseek, github, cursor, perplexity, mistral, other };

struct PlanUsageCap {
    std::string label;
    UsageLimitKind kind = UsageLimitKind::messages;
    std::int64_t limit = 0;
    std::int64_t windowHours = 0;
    Confidence confidence = Confidence::estimated;
    std::optional<std::string> note;

    bool operator==(const PlanUsageCap&) const = default;
    nlohmann::json toJson() const;
    static PlanUsageCap fromJson(const nlohmann::json& value);
    std::size_t hash() const;
};

namespace plan_vendor {
std::vector<PlanVendor> allCases();
std::string rawValue(PlanVendor vendor);
std::optional<PlanVendor> fromRawValue(const std::string& text);
PlanVendor fromJson(const nlohmann::json& value);  // throws DecodingError
}  // namespace plan_vendor

namespace plan_tier {
const std::vector<SubscriptionPlanTier>& allCases();
std::string rawValue(SubscriptionPlanTier tier);
inline std::string id(SubscriptionPlanTier tier) { return rawValue(tier); }
std::optional<SubscriptionPlanTier> fromRawValue(const std::string& text);  // exact match
SubscriptionPlanTier fromJson(const nlohmann::json& value);                 // throws DecodingError

std::string displayName(SubscriptionPlanTier tier);
PlanVendor vendor(SubscriptionPlanTier tier);
double monthlyPriceUSD(SubscriptionPlanTier tier);
std::optional<std::string> planNote(SubscriptionPlanTier tier);
const std::vector<PlanUsageCap>& limits(SubscriptionPlanTier tier);
// The remote catalogue's price for the tier when it has one, else the list price.
double resolvedMonthlyPriceUSD(SubscriptionPlanTier tier);

// Plan strings reported by the providers; lower-cased, never trimmed.
std::optional<SubscriptionPlanTier> fromClaudeAi(const std::string& planHint);
std::optional<SubscriptionPlanTier> fromChatGPTWHAM(const std::string& planType);
std::optional<SubscriptionPlanTier> fromGrok(const std::string& planType);
std::optional<SubscriptionPlanTier> fromDeepSeek(const std::string& planType);
}  // namespace plan_tier

}  // namespace corvane
