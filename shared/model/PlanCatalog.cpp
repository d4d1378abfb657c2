/*
 * Answers lookups about subscription plans from one constant table, where a tier's enum value is
 * also its row index. Names, makers and list prices are read straight from it, while usage caps
 * are built once, on first request, into a second table indexed the same way. Only the resolved
 * price looks beyond this data: it asks the shared PriceCatalogService by raw name first and falls
 * back to the table. Provider plan strings go the other way, from text to tier, with an empty
 * result for unknown text.
 */
#include "shared/model/PlanCatalog.h"

#include <algorithm>
#include <array>

#include "shared/model/PriceCatalogService.h"

namespace corvane {

using nlohmann::json;
using namespace json_coding;

namespace {

// This host and the two constants after it are only inserted into note texts here; no request is
// built from them.
constexpr const char* kClaudeWebHost = "claude.ai";
constexpr const char* kDeepSeekChatHost = "chat.deepseek.com";
constexpr const char* kClaudeMaxHelpArticle =
    "https://support.anthropic.com/en/articles/11014257-about-claude-s-max-plan-usage";

// One plan's fixed facts. The raw name does double duty: it is the tier's JSON form and the key
// under which the remote catalogue lists its price, so renaming one affects both.
struct TierRow {
    SubscriptionPlanTier tier;
    const char* raw;
    const char* displayName;
    PlanVendor vendor;
    double price;
};

// Declaration order is the order of allCases().
const std::array<TierRow, 24> kTiers{{
    {SubscriptionPlanTier::claudeFree, "claudeFree", "Claude Free", PlanVendor::anthropic, 0},
    {SubscriptionPlanTier::claudePro, "claudePro", "Claude Pro", PlanVendor::anthropic, 20},
    {SubscriptionPlanTier::claudeMax5x, "claudeMax5x", "Claude Max 5x", PlanVendor::anthropic, 100},
    {SubscriptionPlanTier::claudeMax20x, "claudeMax20x", "Claude Max 20x", PlanVendor::anthropic, 200},
    {SubscriptionPlanTier::chatgptFree, "chatgptFree", "ChatGPT Free", PlanVendor::openai, 0},
    {SubscriptionPlanTier::chatgptGo, "chatgptGo", "ChatGPT Go", PlanVendor::openai, 8},
    {SubscriptionPlanTier::chatgptPlus, "chatgptPlus", "ChatGPT Plus", PlanVendor::openai, 20},
    {SubscriptionPlanTier::chatgptProLite, "chatgptProLite", "ChatGPT Pro Lite", PlanVendor::openai, 0},
    {SubscriptionPlanTier::chatgptPro100, "chatgptPro100", "ChatGPT Pro $100", PlanVendor::openai, 100},
    {SubscriptionPlanTier::chatgptPro200, "chatgptPro200", "ChatGPT Pro $200", PlanVendor::openai, 200},
    {SubscriptionPlanTier::geminiFree, "geminiFree", "Gemini Free", PlanVendor::google, 0},
    {SubscriptionPlanTier::geminiAdvanced, "geminiAdvanced", "Gemini Advanced (Google One AI Premium)",
     PlanVendor::google, 20},
    {SubscriptionPlanTier::grokPremium, "grokPremium", "Grok Premium", PlanVendor::xai, 8},
    {SubscriptionPlanTier::grokPremiumPlus, "grokPremiumPlus", "Grok Premium+", PlanVendor::xai, 40},
    {SubscriptionPlanTier::grokSuperGrok, "grokSuperGrok", "SuperGrok", PlanVendor::xai, 30},
    {SubscriptionPlanTier::deepseekPlus, "deepseekPlus", "DeepSeek Plus", PlanVendor::deepseek, 10},
    {SubscriptionPlanTier::copilotIndividual, "copilotIndividual", "GitHub Copilot Individual", PlanVendor::github,
     10},
    {SubscriptionPlanTier::copilotPro, "copilotPro", "GitHub Copilot Pro", PlanVendor::github, 39},
    {SubscriptionPlanTier::copilotBusiness, "copilotBusiness", "GitHub Copilot Business", PlanVendor::github, 19},
    {SubscriptionPlanTier::cursorPro, "cursorPro", "Cursor Pro", PlanVendor::cursor, 20},
    {SubscriptionPlanTier::perplexityPro, "perplexityPro", "Perplexity Pro", PlanVendor::perplexity, 20},
    {SubscriptionPlanTier::mistralLeChatPro, "mistralLeChatPro", "Mistral Le Chat Pro", PlanVendor::mistral, 14.99},
    // The vendor list has no entry for this maker; the catalogue files it under google.
    {SubscriptionPlanTier::microsoftCopilotPro, "microsoftCopilotPro", "Microsoft Copilot Pro", PlanVendor::google,
     20},
    {SubscriptionPlanTier::other, "other", "Other / Custom", PlanVendor::other, 0},
}};

// Indexes without a bounds check, so kTiers must list the tiers exactly in enum order: claudePro
// has value 1 and must be the second row. A tier inserted in the enum alone would shift every
// later lookup to the wrong plan.
const TierRow& row(SubscriptionPlanTier tier) { return kTiers[static_cast<size_t>(tier)]; }

// Changes only the bytes A to Z, independent of the locale; bytes of multi-byte UTF-8 characters
// pass through unchanged.
std::string asciiLower(std::string s) {
    for (auto& c : s)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return s;
}

// Every built-in cap counts messages, so the kind is fixed here. Windows are given in hours: 168
// is 7 days and 720 is 30 days.
PlanUsageCap cap(const char* label, std::int64_t limit, std::int64_t hours, Confidence confidence,
                 std::optional<std::string> note = std::nullopt) {
    return PlanUsageCap{label, UsageLimitKind::messages, limit, hours, confidence, std::move(note)};
}

// Caps for one tier, shortest window first where there are two. Tiers without a case (the three
// free plans and other) get an empty list, which means no cap is recorded, not that usage is
// unlimited.
std::vector<PlanUsageCap> buildLimits(SubscriptionPlanTier tier) {
    using T = SubscriptionPlanTier;
    const auto E = Confidence::estimated;
    const auto O = Confidence::official;
    switch (tier) {
        case T::claudePro:
            return {cap("5h session", 45, 5, E, "Dynamic — Anthropic does not publish a fixed number."),
                    cap("Weekly", 200, 168, E, "Weekly cap; resets 7d after first session of the week.")};
        // Five times the claudePro figures: 5 × 45 = 225 per session and 5 × 200 = 1000 per week.
        // Change them together.
        case T::claudeMax5x:
            return {cap("5h session", 225, 5, E, "5× Pro estimate; actual depends on model + length."),
                    cap("Weekly", 1000, 168, E)};
        // Twenty times claudePro: 20 × 45 = 900 and 20 × 200 = 4000.
        case T::claudeMax20x:
            return {cap("5h session", 900, 5, E,
                        std::string("20× Pro estimate; covers ") + kClaudeWebHost + " + Claude Code + Desktop."),
                    cap("Weekly", 4000, 168, E)};
        case T::chatgptGo: return {cap("3h GPT-5.5 Instant", 160, 3, E, "~ Plus tier.")};
        // These two tiers share one answer, and their figures are the base for the two larger
        // ChatGPT plans below.
        case T::chatgptPlus:
        case T::chatgptProLite:
            return {cap("3h GPT-5.5 Instant", 160, 3, O, "OpenAI published: 160 msg / 3h. Fallback to mini after limit."),
                    cap("Weekly GPT-5.5 Thinking", 3000, 168, O)};
        // Five times the Plus caps: 5 × 160 = 800 and 5 × 3000 = 15000. They are marked estimated
        // because they are scaled, although the base is official.
        case T::chatgptPro100:
            return {cap("3h GPT-5.5 Instant", 800, 3, E,
                        "5× Plus. Includes 2× Codex boost (10× Plus) through 2026-05-31."),
                    cap("Weekly GPT-5.5 Thinking", 15000, 168, E)};
        // Twenty times the Plus caps: 20 × 160 = 3200 and 20 × 3000 = 60000.
        case T::chatgptPro200:
            return {cap("3h GPT-5.5 Instant", 3200, 3, E, "20× Plus; unlimited GPT-5; 25× Codex 5h through 2026-05-31."),
                    cap("Weekly GPT-5.5 Thinking", 60000, 168, E)};
        case T::geminiAdvanced:
            return {cap("Daily Pro", 200, 24, E, "Google does not publish exact AI Studio caps for Advanced.")};
        case T::grokPremium:
            return {cap("Monthly Grok access", 100, 720, E, "X Premium basic Grok access; xAI/X do not publish exact caps.")};
        case T::grokPremiumPlus:
            return {cap("Monthly Grok access", 500, 720, E,
                        "X Premium+ higher Grok access plus ad-free X; exact caps are dynamic.")};
        case T::grokSuperGrok:
            return {cap("Monthly standalone", 1000, 720, E, "Standalone SuperGrok subscription; exact caps are not published.")};
        case T::deepseekPlus:
            return {cap("Daily Plus", 200, 24, E,
                        std::string("Approximate ") + kDeepSeekChatHost + " Plus allowance; exact caps are not published.")};
        case T::copilotIndividual:
        case T::copilotPro:
        case T::copilotBusiness:
            return {cap("Premium requests", 300, 720, E, "Monthly premium requests; completions unlimited.")};
        case T::cursorPro: return {cap("Fast premium", 500, 720, E, "~500 fast premium / mo; unlimited slow.")};
        case T::perplexityPro:
            return {cap("Daily Pro searches", 600, 24, O, "Perplexity published: 600 Pro searches / day.")};
        case T::mistralLeChatPro: return {cap("Daily", 200, 24, E)};
        case T::microsoftCopilotPro: return {cap("Daily premium", 100, 24, E)};
        default: return {};
    }
}

}  // namespace

// --- PlanUsageCap

json PlanUsageCap::toJson() const {
    json o = json::object();
    o["label"] = label;
    o["kind"] = usage_limit_kind::rawValue(kind);
    o["limit"] = limit;
    o["windowHours"] = windowHours;
    o["confidence"] = confidence::rawValue(confidence);
    // An absent note leaves the key out altogether instead of writing null.
    putOpt(o, "note", note);
    return o;
}

// Strict apart from the note: a missing or mistyped field throws DecodingError, so a partly filled
// cap is never returned.
PlanUsageCap PlanUsageCap::fromJson(const json& v) {
    requireObject(v, "PlanUsageCap");
    PlanUsageCap c;
    c.label = requireString(v, "label");
    // The enum decoder sees only the value and not its key, so nested() adds "kind" to the path of
    // the error; confidence below is handled the same way.
    c.kind = nested("kind", [&] { return usage_limit_kind::fromJson(require(v, "kind")); });
    c.limit = requireInt64(v, "limit");
    c.windowHours = requireInt64(v, "windowHours");
    c.confidence = nested("confidence", [&] { return confidence::fromJson(require(v, "confidence")); });
    c.note = optString(v, "note");
    return c;
}

// Mixes in all six fields that the defaulted operator== compares, so equal caps hash equally. A
// new field takes part in equality automatically but must be added here by hand.
std::size_t PlanUsageCap::hash() const {
    std::size_t h = hashOf(label);
    hashCombine(h, std::size_t(kind));
    hashCombine(h, hashOf(limit));
    hashCombine(h, hashOf(windowHours));
    hashCombine(h, std::size_t(confidence));
    hashCombine(h, hashOfOpt(note));
    return h;
}

// --- PlanVendor

std::vector<PlanVendor> plan_vendor::allCases() {
    // Also the search list of fromRawValue: a vendor left out here could be written to JSON but
    // not read back.
    return {PlanVendor::anthropic, PlanVendor::openai, PlanVendor::google,     PlanVendor::xai,
            PlanVendor::deepseek,  PlanVendor::github, PlanVendor::cursor,     PlanVendor::perplexity,
            PlanVendor::mistral,   PlanVendor::other};
}

std::string plan_vendor::rawValue(PlanVendor vendor) {
    // Indexed by the enum value, so the names must stay in the order of PlanVendor. They are also
    // the JSON form, so changing one makes existing data with the old name unreadable.
    static const char* names[] = {"anthropic", "openai", "google",     "xai",     "deepseek",
                                  "github",    "cursor", "perplexity", "mistral", "other"};
    return names[static_cast<size_t>(vendor)];
}

std::optional<PlanVendor> plan_vendor::fromRawValue(const std::string& text) {
    // Compares the text with rawValue of each case, which keeps a single name table for both
    // directions. The match is exact: "OpenAI" gives nullopt.
    return caseForRawValue(allCases(), rawValue, text);
}

// Throws DecodingError for an unknown name instead of falling back to PlanVendor::other.
PlanVendor plan_vendor::fromJson(const json& value) { return decodeRawValue(value, "PlanVendor", fromRawValue); }

// --- SubscriptionPlanTier

const std::vector<SubscriptionPlanTier>& plan_tier::allCases() {
    // Built on the first call and shared from then on; initialization of a local static is
    // thread-safe, and callers get a reference that stays valid while the program runs.
    static const std::vector<SubscriptionPlanTier> all = [] {
        std::vector<SubscriptionPlanTier> v;
        for (const auto& r : kTiers) v.push_back(r.tier);
        return v;
    }();
    return all;
}

std::string plan_tier::rawValue(SubscriptionPlanTier tier) { return row(tier).raw; }

// Scans the table for an exact, case-sensitive match: "claudePro" is found, "claudepro" is not.
// Strings from providers use other spellings and belong in the from… functions below.
std::optional<SubscriptionPlanTier> plan_tier::fromRawValue(const std::string& text) {
    for (const auto& r : kTiers)
        if (text == r.raw) return r.tier;
    return std::nullopt;
}

SubscriptionPlanTier plan_tier::fromJson(const json& value) {
    // An unknown name throws and does not become SubscriptionPlanTier::other; that tier is
    // returned only for the literal text "other".
    return decodeRawValue(value, "SubscriptionPlanTier", fromRawValue);
}

std::string plan_tier::displayName(SubscriptionPlanTier tier) { return row(tier).displayName; }
PlanVendor plan_tier::vendor(SubscriptionPlanTier tier) { return row(tier).vendor; }
// The built-in list price, which ignores the remote catalogue; resolvedMonthlyPriceUSD is the
// variant that consults it.
double plan_tier::monthlyPriceUSD(SubscriptionPlanTier tier) { return row(tier).price; }

// Text about the plan as a whole, separate from the notes attached to single caps. Tiers without a
// case have no note and give nullopt.
std::optional<std::string> plan_tier::planNote(SubscriptionPlanTier tier) {
    using T = SubscriptionPlanTier;
    switch (tier) {
        case T::claudePro: return "Base plan; dynamic thresholds depending on model and features.";
        case T::claudeMax5x: return "5× Pro pula; limity dynamiczne.";
        case T::claudeMax20x:
            return std::string("20× Pro pool; Anthropic does NOT publish fixed numbers — limits are dynamic. Source: ") +
                   kClaudeMaxHelpArticle + ".";
        case T::chatgptPlus:
        case T::chatgptProLite: return "Base Plus; falls back to mini after the cap.";
        case T::chatgptPro100:
            return "5× Plus + 2× Codex boost (10× Plus credits) until 2026-05-31; access to GPT-5.5 Pro.";
        case T::chatgptPro200: return "20× Plus; unlimited GPT-5; 25× Codex 5h do 2026-05-31.";
        case T::grokPremium:
            return "X Premium plan with basic Grok access. Corvane treats limits as estimated until xAI exposes a "
                   "stable usage endpoint.";
        case T::grokPremiumPlus:
            return "X Premium+ plan with more Grok access and ad-free X. Limits are dynamic and currently estimated.";
        case T::grokSuperGrok: return "Standalone SuperGrok subscription. Limits are dynamic and currently estimated.";
        case T::deepseekPlus:
            return std::string(kDeepSeekChatHost) +
                   " Plus price/caps are approximate until DeepSeek exposes a stable subscription usage endpoint.";
        default: return std::nullopt;
    }
}

// The returned reference points into a static table and stays valid for later calls, also for
// tiers with an empty list.
const std::vector<PlanUsageCap>& plan_tier::limits(SubscriptionPlanTier tier) {
    static const std::vector<std::vector<PlanUsageCap>> table = [] {
        std::vector<std::vector<PlanUsageCap>> t;
        // Walks kTiers in order, so the entry at position n belongs to the tier with enum value n,
        // which the lookup below relies on.
        for (const auto& r : kTiers) t.push_back(buildLimits(r.tier));
        return t;
    }();
    return table[static_cast<size_t>(tier)];
}

double plan_tier::resolvedMonthlyPriceUSD(SubscriptionPlanTier tier) {
    // Tests whether a price is present, not whether it is nonzero, so a remote price of 0 counts.
    // For claudePro, a catalogue entry of 18 gives 18; with no entry or no fresh catalogue the
    // result is the built-in 20.
    if (auto remote = PriceCatalogService::shared().remotePrice(rawValue(tier))) return *remote;
    return monthlyPriceUSD(tier);
}

// Case is ignored but the whole string must match: "Max5x" gives claudeMax5x, while "pro " with a
// trailing space gives nullopt.
std::optional<SubscriptionPlanTier> plan_tier::fromClaudeAi(const std::string& planHint) {
    auto s = asciiLower(planHint);
    if (s == "free") return SubscriptionPlanTier::claudeFree;
    if (s == "pro") return SubscriptionPlanTier::claudePro;
    if (s == "max5x") return SubscriptionPlanTier::claudeMax5x;
    if (s == "max20x") return SubscriptionPlanTier::claudeMax20x;
    return std::nullopt;
}

std::optional<SubscriptionPlanTier> plan_tier::fromChatGPTWHAM(const std::string& planType) {
    auto s = asciiLower(planType);
    // Dropping the underscores lets one comparison cover several spellings: "PRO_LITE", "pro_lite"
    // and "prolite" all end as "prolite".
    s.erase(std::remove(s.begin(), s.end(), '_'), s.end());
    if (s == "free") return SubscriptionPlanTier::chatgptFree;
    if (s == "go") return SubscriptionPlanTier::chatgptGo;
    if (s == "plus") return SubscriptionPlanTier::chatgptPlus;
    if (s == "prolite") return SubscriptionPlanTier::chatgptProLite;
    // A bare "pro" means the larger Pro plan; no string handled here leads to chatgptPro100.
    if (s == "pro") return SubscriptionPlanTier::chatgptPro200;
    return std::nullopt;
}

// Unlike the ChatGPT variant, underscores are kept, so every accepted spelling is listed:
// "super_grok" and "supergrok" match, "premiumplus" does not.
std::optional<SubscriptionPlanTier> plan_tier::fromGrok(const std::string& planType) {
    auto s = asciiLower(planType);
    if (s == "premium" || s == "x_premium") return SubscriptionPlanTier::grokPremium;
    if (s == "premium_plus" || s == "premium+" || s == "x_premium_plus") return SubscriptionPlanTier::grokPremiumPlus;
    if (s == "supergrok" || s == "super_grok") return SubscriptionPlanTier::grokSuperGrok;
    return std::nullopt;
}

// Recognizes the one paid tier in the table; any other string, "free" included, gives nullopt.
std::optional<SubscriptionPlanTier> plan_tier::fromDeepSeek(const std::string& planType) {
    auto s = asciiLower(planType);
    if (s == "plus" || s == "deepseek_plus") return SubscriptionPlanTier::deepseekPlus;
    return std::nullopt;
}

}  // namespace corvane
