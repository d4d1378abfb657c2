/*
 * Holds the built-in list of known services and turns it into provider records. Two constant
 * tables, one for subscriptions and one for API accounts, are walked in order by seedV2, which
 * copies each row into a ProviderInit and lets the Provider constructor settle price, note and
 * limit. The records come out switched off and marked as catalogue offers, so they wait until
 * Provider::takeUp is called. Ids are created anew on each call, so two seeds agree in their slugs
 * but not in their ids.
 */
#include "shared/model/ProviderCatalog.h"

namespace corvane::ProviderCatalog {

namespace {

// Rows are filled by position, so a field added or moved here must be matched in the table below.
// Only limitNote may be null: the other text pointers are copied into std::string, which cannot be
// built from a null pointer.
struct SubscriptionRow {
    const char* slug;
    const char* displayName;
    // Read as US dollars, because seedV2 leaves priceCurrency at its default.
    double price;
    MonthlyPriceSource source;
    // When set, totals take the tier's current price for an estimate and not the number in this
    // row.
    std::optional<SubscriptionPlanTier> tier;
    std::optional<std::int64_t> limit;
    // Used only together with a limit; rows without one put 0 here.
    std::int64_t windowHours;
    std::optional<ProviderBetaReason> beta;
    const char* brandHex;
    const char* url;
    const char* note;
    const char* limitNote;  // nullptr: a limit without a note
};

// There is no monthly price here, as API accounts are left out of the subscription totals. Filled
// by position like the subscription rows.
struct ApiRow {
    const char* slug;
    const char* displayName;
    const char* vaultKey;
    // An empty cost means not known, which differs from 0, a service that costs nothing.
    std::optional<double> inputCost;
    std::optional<double> outputCost;
    // Empty on the rows whose slug Provider::hasUsageConnector accepts; the others say why their
    // usage is not read.
    std::optional<ProviderBetaReason> beta;
    const char* brandHex;
    const char* url;
    const char* note;
};

using T = SubscriptionPlanTier;
using B = ProviderBetaReason;
constexpr auto kEstimate = MonthlyPriceSource::catalogEstimate;
// Fits each optional column, whatever its type, because std::nullopt converts to any
// std::optional. In a row its position alone tells whether a tier, a limit, a cost or a beta
// reason is missing.
constexpr std::nullopt_t none = std::nullopt;

// The row order is the order of the seeded records. The OpenAI row has a tier but a price of 0
// with an unknown source, so its price stays 0 until a tier is applied or the person enters one.
// The rows without a tier have no limit either, and their listed price is what the totals use.
const SubscriptionRow kSubscriptions[] = {
    {"claude-subscription", "Claude Subscription", 200, kEstimate, T::claudeMax20x, 900, 5, none, "D97706",
     "https://claude.ai", "Max 20x. Sign in at claude.ai to capture the session cookie.",
     "20× Pro estimate; covers claude.ai + Claude Code + Desktop."},
    {"chatgpt-subscription", "OpenAI", 0, MonthlyPriceSource::unknown, T::chatgptProLite, 160, 3, none, "0F766E",
     "https://chatgpt.com",
     "ChatGPT Pro Lite. Connect with OpenAI OAuth or paste access_token from ~/.codex/auth.json.",
     "OpenAI published: 160 msg / 3h. Fallback to mini after limit."},
    {"gemini-subscription", "Gemini Advanced", 20, kEstimate, T::geminiAdvanced, 200, 24, B::noUsageEndpoint,
     "4285F4", "https://gemini.google.com", "Sign in at gemini.google.com to capture subscription cookies.",
     "Google does not publish exact AI Studio caps for Advanced."},
    {"grok-subscription", "Grok Premium+", 40, kEstimate, T::grokPremiumPlus, 500, 720, B::noPaidPlan, "000000",
     "https://grok.com", "Sign in at grok.com to capture Grok/X subscription cookies.",
     "X Premium+ higher Grok access plus ad-free X; exact caps are dynamic."},
    {"deepseek-subscription", "DeepSeek Plus", 10, kEstimate, T::deepseekPlus, 200, 24, B::noPaidPlan, "1E40AF",
     "https://chat.deepseek.com", "Sign in at chat.deepseek.com to capture subscription cookie.",
     "Approximate chat.deepseek.com Plus allowance; exact caps are not published."},
    {"mistral-subscription", "Mistral Le Chat Pro", 14.99, kEstimate, T::mistralLeChatPro, 200, 24,
     B::noPaidPlan, "FF7000", "https://chat.mistral.ai", "Sign in at chat.mistral.ai to capture Le Chat session cookie.",
     nullptr},
    {"perplexity-subscription", "Perplexity Pro", 20, kEstimate, T::perplexityPro, 600, 24, B::noPaidPlan,
     "1FB8CD", "https://www.perplexity.ai", "Sign in at perplexity.ai to capture subscription session cookie.",
     "Perplexity published: 600 Pro searches / day."},
    {"github-copilot-subscription", "GitHub Copilot Pro", 39, kEstimate, T::copilotPro, 300, 720, B::noPaidPlan,
     "24292E", "https://github.com/features/copilot",
     "Sign in at GitHub Copilot billing/settings to capture session cookies.",
     "Monthly premium requests; completions unlimited."},
    {"cursor-subscription", "Cursor Pro", 20, kEstimate, T::cursorPro, 500, 720, B::noPaidPlan, "000000",
     "https://cursor.com", "Sign in at cursor.com/settings/billing to capture billing session cookie.",
     "~500 fast premium / mo; unlimited slow."},
    {"ms-copilot-subscription", "Microsoft Copilot Pro", 20, kEstimate, T::microsoftCopilotPro, 100, 24,
     B::noUsageEndpoint, "0078D4", "https://copilot.microsoft.com",
     "Sign in at copilot.microsoft.com to capture subscription cookies.", nullptr},
    {"v0-subscription", "v0 by Vercel", 20, kEstimate, none, none, 0, B::noPaidPlan, "000000", "https://v0.dev",
     "v0.dev Premium / Team. Cookie capture from vercel.com session.", nullptr},
    {"lovable-subscription", "lovable.dev", 25, kEstimate, none, none, 0, B::noPaidPlan, "FF4F8B",
     "https://lovable.dev", "Lovable Pro. Sign in at lovable.dev/account.", nullptr},
    {"windsurf-subscription", "Windsurf (Codeium)", 15, kEstimate, none, none, 0, B::noPaidPlan, "10B981",
     "https://windsurf.com/editor", "Windsurf Pro. Cookie capture from windsurf.com/account.", nullptr},
    {"replit-subscription", "Replit Core", 25, kEstimate, none, none, 0, B::noPaidPlan, "F26207",
     "https://replit.com", "Replit Core. Cookie capture from replit.com/account.", nullptr},
    {"you-subscription", "you.com Pro", 20, kEstimate, none, none, 0, B::noPaidPlan, "5C5CFF", "https://you.com",
     "you.com Pro. Cookie capture from you.com/account.", nullptr},
};

// These records follow the subscriptions in the seeded list. A service can appear in both tables,
// so the slug endings keep the two apart: "gemini-subscription" and "gemini-api" are separate
// records with separate settings.
const ApiRow kApis[] = {
    {"openai-api", "OpenAI API", "openai_admin_api_key", 3, 10, none, "10A37F", "https://platform.openai.com",
     "Paste Admin API key from platform.openai.com."},
    {"anthropic-api", "Anthropic Admin API", "anthropic_admin_api_key", 3, 15, none, "D97706",
     "https://console.anthropic.com", "Paste Admin API key from console.anthropic.com for cost reports."},
    {"gemini-api", "Google Gemini API", "gemini_api_key", 0.075, 0.3, B::noConnectorYet, "4285F4",
     "https://aistudio.google.com", "Paste API key from Google AI Studio."},
    {"xai-api", "xAI Grok API", "xai_api_key", none, none, B::noConnectorYet, "000000", "https://console.x.ai",
     "Paste API key from console.x.ai."},
    {"deepseek-api", "DeepSeek API", "deepseek_api_key", none, none, B::noConnectorYet, "1E40AF",
     "https://platform.deepseek.com", "Paste API key from platform.deepseek.com."},
    {"mistral-api", "Mistral API", "mistral_api_key", none, none, B::noConnectorYet, "FF7000",
     "https://console.mistral.ai", "Paste API key from console.mistral.ai."},
    {"perplexity-api", "Perplexity API", "perplexity_api_key", none, none, B::noConnectorYet, "1FB8CD",
     "https://www.perplexity.ai/settings/api", "Paste API key from Perplexity settings."},
    {"cohere-api", "Cohere API", "cohere_api_key", none, none, B::noConnectorYet, "FF7759",
     "https://dashboard.cohere.com", "Paste API key from dashboard.cohere.com."},
    {"openrouter-api", "OpenRouter API", "openrouter_api_key", none, none, none, "6366F1", "https://openrouter.ai",
     "Paste API key from openrouter.ai/keys."},
    {"groq-api", "Groq API", "groq_api_key", none, none, B::noConnectorYet, "F55036", "https://console.groq.com",
     "Paste API key from console.groq.com/keys."},
    {"together-api", "Together AI", "together_api_key", none, none, B::noConnectorYet, "0F6FFF",
     "https://api.together.ai", "Paste API key from api.together.ai/settings/api-keys."},
    {"fireworks-api", "Fireworks AI", "fireworks_api_key", none, none, B::noConnectorYet, "FF3D2E",
     "https://fireworks.ai", "Paste API key from fireworks.ai/account/api-keys."},
    {"replicate-api", "Replicate", "replicate_api_key", none, none, B::noConnectorYet, "1A1A1A",
     "https://replicate.com", "Paste API token from replicate.com/account/api-tokens."},
    {"huggingface-api", "Hugging Face Inference", "huggingface_api_key", none, none, B::noConnectorYet, "FFD21E",
     "https://huggingface.co", "Paste access token from huggingface.co/settings/tokens."},
};

}  // namespace

std::vector<Provider> seedV2() {
    std::vector<Provider> rows;
    // Reserves room for both tables at once, so the records are not moved while the list grows.
    rows.reserve(std::size(kSubscriptions) + std::size(kApis));
    for (const auto& r : kSubscriptions) {
        // A new object for each row is essential: its default id is created here, and the previous
        // one has been moved from. Sharing one id between rows would make them overwrite each
        // other in the window limits cache.
        ProviderInit in;
        in.kind = ProviderKind::subscription;
        in.displayName = r.displayName;
        in.slug = r.slug;
        in.monthlyPriceUSD = r.price;
        // Passed explicitly, so the constructor does not infer it. For the row with 0 and unknown,
        // the constructor leaves the tier's price out and stores 0.
        in.monthlyPriceSource = r.source;
        // Goes together with the offer flag on the next line: awaitsConnection needs a record that
        // is both off and an offer, and takeUp reverses the two in one step.
        in.enabled = false;
        in.catalogueOffer = true;
        in.brandHex = r.brandHex;
        in.marketingUrl = r.url;
        // Being given, this note keeps the constructor from using the tier's own note.
        in.note = r.note;
        // The row's limit takes precedence over the tier's first cap in the constructor. For
        // Claude this gives 900 messages per 5 hours. The null check on limitNote turns a missing
        // note into an empty optional.
        if (r.limit) {
            in.usageLimit = UsageLimit{UsageLimitKind::messages, *r.limit, r.windowHours,
                                       r.limitNote ? std::optional<std::string>(r.limitNote) : std::nullopt};
        }
        in.planTier = r.tier;
        // Derived from the reason, so the flag and the reason cannot disagree in a seeded record.
        in.isBeta = r.beta.has_value();
        in.betaReason = r.beta;
        rows.emplace_back(std::move(in));
    }
    for (const auto& r : kApis) {
        ProviderInit in;
        in.kind = ProviderKind::api;
        in.displayName = r.displayName;
        in.slug = r.slug;
        // No amount is set beside it, so monthlyPriceUSD stays empty for API accounts, where a
        // subscription would get 0.
        in.monthlyPriceSource = MonthlyPriceSource::unknown;
        in.vaultKey = r.vaultKey;
        in.enabled = false;
        in.catalogueOffer = true;
        in.brandHex = r.brandHex;
        in.marketingUrl = r.url;
        // Missing costs are passed on as empty; toJson then leaves their keys out of the saved
        // record.
        in.costPerMillionInputUSD = r.inputCost;
        in.costPerMillionOutputUSD = r.outputCost;
        in.note = r.note;
        in.isBeta = r.beta.has_value();
        in.betaReason = r.beta;
        rows.emplace_back(std::move(in));
    }
    return rows;
}

}  // namespace corvane::ProviderCatalog
