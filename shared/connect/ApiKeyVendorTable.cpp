// Configuration of the vendor table: hosts of key and documentation pages and
// the vendors' published key prefixes. Paths and https come from the design;
// hosts and literal prefixes live here only.
#include "shared/connect/ApiKeyVendors.h"

#include <map>

namespace corvane {

namespace {

QString https(const char* host, const char* path) {
    return QStringLiteral("https://") + QLatin1String(host) + QLatin1String(path);
}

// Vendor key prefixes and markers.
constexpr const char* kSecretPrefix = "sk-";           // OpenAI and DeepSeek
constexpr const char* kAnthropicMarker = "ant-";       // follows kSecretPrefix in Anthropic keys
constexpr const char* kProjectMarker = "proj-";        // OpenAI project keys
constexpr const char* kAnthropicAdmin = "sk-ant-admin01-";
constexpr const char* kXaiPrefix = "xai-";
constexpr const char* kPerplexityPrefix = "pplx-";
constexpr const char* kOpenRouterPrefix = "sk-or-";
constexpr const char* kGroqPrefix = "gsk_";
constexpr const char* kFireworksPrefix = "fw_";
constexpr const char* kReplicatePrefix = "r8_";
constexpr const char* kHuggingFacePrefix = "hf_";
constexpr const char* kPlaceholderPage = "https://corvane.app/providers";

QString esc(const char* literal) { return QRegularExpression::escape(QLatin1String(literal)); }

const QString kExtended = QStringLiteral("[A-Za-z0-9_\\-]{20,}");
const QString kAlnum = QStringLiteral("[A-Za-z0-9]{20,}");

ApiKeyGuidedProviderConfig row(const char* name, QString url, QString help, QString pattern, const char* prefix) {
    ApiKeyGuidedProviderConfig c;
    c.name = QString::fromUtf8(name);
    c.url = std::move(url);
    c.helpURL = std::move(help);
    c.keyPattern = std::move(pattern);
    c.keyPrefix = QLatin1String(prefix);
    return c;
}

QString anchored(const QString& body) { return QLatin1Char('^') + body + QLatin1Char('$'); }

}  // namespace

const ApiKeyGuidedProviderConfig& ApiKeyGuidedProviderConfig::forSlug(const std::string& slug) {
    static const std::map<std::string, ApiKeyGuidedProviderConfig> table = [] {
        std::map<std::string, ApiKeyGuidedProviderConfig> t;
        t["openai"] = row("OpenAI", https("platform.openai.com", "/settings/organization/admin-keys"),
                          https("platform.openai.com", "/docs/api-reference/authentication"),
                          anchored(esc(kSecretPrefix) + "(?!" + esc(kAnthropicMarker) + ")(?:" + esc(kProjectMarker) +
                                   ")?" + kExtended),
                          kSecretPrefix);
        t["anthropic"] = row("Anthropic", https("console.anthropic.com", "/settings/admin-keys"),
                             https("docs.anthropic.com", "/en/api/admin-api/getting-started"),
                             anchored(esc(kAnthropicAdmin) + kExtended), kAnthropicAdmin);
        t["gemini"] = row("Google Gemini", https("aistudio.google.com", "/app/apikey"),
                          https("ai.google.dev", "/gemini-api/docs/api-key"), QStringLiteral("^[A-Za-z0-9_\\-]{20,}$"),
                          "");
        t["xai"] = row("xAI (Grok)", https("console.x.ai", "/"), https("docs.x.ai", "/docs/api-reference"),
                       anchored(esc(kXaiPrefix) + kAlnum), kXaiPrefix);
        t["deepseek"] = row("DeepSeek", https("platform.deepseek.com", "/api_keys"), https("api-docs.deepseek.com", "/"),
                            anchored(esc(kSecretPrefix) + kAlnum), kSecretPrefix);
        t["mistral"] = row("Mistral", https("console.mistral.ai", "/api-keys"),
                           https("docs.mistral.ai", "/getting-started/quickstart/"), QStringLiteral("^[A-Za-z0-9]{20,}$"),
                           "");
        t["perplexity"] = row("Perplexity", https("www.perplexity.ai", "/settings/api"), https("docs.perplexity.ai", "/"),
                              anchored(esc(kPerplexityPrefix) + kAlnum), kPerplexityPrefix);
        t["cohere"] = row("Cohere", https("dashboard.cohere.com", "/api-keys"), https("docs.cohere.com", "/"),
                          QStringLiteral("^[A-Za-z0-9]{20,}$"), "");
        t["openrouter"] = row("OpenRouter", https("openrouter.ai", "/keys"), https("openrouter.ai", "/docs"),
                              anchored(esc(kOpenRouterPrefix) + "v[0-9]-" + kAlnum), kOpenRouterPrefix);
        t["groq"] = row("Groq", https("console.groq.com", "/keys"), https("console.groq.com", "/docs/api-reference"),
                        anchored(esc(kGroqPrefix) + kAlnum), kGroqPrefix);
        t["together"] = row("Together AI", https("api.together.ai", "/settings/api-keys"), https("docs.together.ai", "/"),
                            QStringLiteral("^[A-Fa-f0-9]{40,}$"), "");
        t["fireworks"] = row("Fireworks AI", https("fireworks.ai", "/account/api-keys"), https("docs.fireworks.ai", "/"),
                             anchored("(?:" + esc(kFireworksPrefix) + ")?" + kAlnum), "");
        t["replicate"] = row("Replicate", https("replicate.com", "/account/api-tokens"),
                             https("replicate.com", "/docs/reference/http"), anchored(esc(kReplicatePrefix) + kAlnum),
                             kReplicatePrefix);
        t["huggingface"] = row("Hugging Face", https("huggingface.co", "/settings/tokens"),
                               https("huggingface.co", "/docs/api-inference/index"),
                               anchored(esc(kHuggingFacePrefix) + kAlnum), kHuggingFacePrefix);
        return t;
    }();
    static const ApiKeyGuidedProviderConfig fallback =
        row("Provider", QLatin1String(kPlaceholderPage), QLatin1String(kPlaceholderPage), QStringLiteral(".+"), "");
    auto it = table.find(normalizedSlug(slug));
    return it == table.end() ? fallback : it->second;
}

}  // namespace corvane
