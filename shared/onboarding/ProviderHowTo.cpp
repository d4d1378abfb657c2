#include "shared/onboarding/ProviderHowTo.h"

#include <QCoreApplication>

#include <vector>

namespace corvane {

namespace {

struct Entry {
    const char* slug;
    const char* title;
    const char* doc;
    const char* note;  // nullptr: none
    std::vector<const char*> steps;
};

// In the interface's language where a translation exists (vendor names,
// cookie names, addresses and prices stay as written inside it).
const std::vector<Entry>& howToTable() {
    static const std::vector<Entry> entries = {
        {"claude-subscription", "Capture your Claude.ai session", "https://support.anthropic.com/en/articles/9797557",
         "sessionKey lives only in the system keyring; we never leave the device.",
         {"Sign in below at claude.ai with your Pro / Max account.",
          "We auto-detect the sessionKey + lastActiveOrg cookies once the page loads — no copy/paste needed.",
          "If sign-in stalls on Google SSO, the popup will open in a new window automatically.",
          "When you see 'Captured' below, you can close this sheet."}},
        {"chatgpt-subscription", "Connect OpenAI", "https://platform.openai.com/docs/api-reference/authentication",
         "Uses your OpenAI sign-in token. The token stays in the system keyring.",
         {"Sign in with the OpenAI account you use for ChatGPT Plus or Pro.",
          "Corvane waits for the secure browser callback and saves the sign-in token in the keyring.",
          "Usage refreshes automatically after the connection is saved.",
          "If browser sign-in cannot finish, use Advanced manual recovery."}},
        {"gemini-subscription", "Connect Google AI Pro / Ultra", "https://support.google.com/gemini/answer/14517446",
         "Gemini doesn't publish a usage endpoint; we'll fall back to estimates until Google ships one.",
         {"Sign in below at gemini.google.com with your AI Pro or AI Ultra account.",
          "We capture the __Secure-1PSID + __Secure-1PSIDTS cookies once you land on the chat.",
          "If Google asks for 2FA, complete it in the same window.",
          "Switch accounts via the avatar before signing in if you have multiple."}},
        {"grok-subscription", "Connect Grok (X Premium+ / SuperGrok)", "https://help.x.com/en/using-x/x-premium",
         "xAI doesn't publish a consumer usage endpoint; numbers will be estimates.",
         {"Sign in below at grok.com with your X Premium+ or SuperGrok account.",
          "If you use X Premium, sign in to X first, then grok.com inherits the session.",
          "We capture the auth_token + ct0 cookies after the home view loads.",
          "Premium ($8) gives limited Grok; Premium+ ($40) and SuperGrok ($30) unlock the full quota."}},
        {"deepseek-subscription", "Connect DeepSeek", "https://api-docs.deepseek.com/", nullptr,
         {"Sign in below at chat.deepseek.com (email or Google).", "We capture the userToken cookie once the chat loads.",
          "DeepSeek's free tier covers most consumer use; paid tier is metered by request volume.",
          "If the cookie isn't detected, check that you're on the .com (not the .cn) domain."}},
        {"mistral-subscription", "Connect Mistral Le Chat Pro",
         "https://help.mistral.ai/en/articles/10266697-what-is-le-chat-pro", nullptr,
         {"Sign in below at chat.mistral.ai with your Pro account.",
          "Google / GitHub / email sign-in all work; we wait for the chat view to load.",
          "We capture the __Secure-next-auth.session-token cookie.",
          "Pro is $14.99/mo; Team is $25/user/mo with shared workspace."}},
        {"perplexity-subscription", "Connect Perplexity Pro", "https://www.perplexity.ai/help-center", nullptr,
         {"Sign in below at www.perplexity.ai with your Pro account.",
          "We capture the __Secure-next-auth.session-token cookie after the home page loads.",
          "Pro is $20/mo; Enterprise plans require admin invite (paste the token via API tab instead).",
          "If you log in via Google, complete the OAuth round-trip in the popup window."}},
        {"github-copilot-subscription", "Connect GitHub Copilot",
         "https://docs.github.com/en/copilot/managing-copilot/managing-your-copilot-subscription", nullptr,
         {"Sign in below at github.com/settings/copilot with your account.",
          "Confirm you see your active Copilot Pro / Business / Enterprise plan on the page.",
          "We capture the user_session + _gh_sess cookies for usage display.",
          "For richer metrics, also generate a PAT via the API tab and paste it."}},
        {"cursor-subscription", "Connect Cursor", "https://docs.cursor.com/account/plans-and-usage", nullptr,
         {"Sign in below at cursor.com with the same account you use in the Cursor app.",
          "We capture the WorkosCursorSessionToken cookie from the billing page.",
          "Pro is $20/mo (500 fast requests + unlimited slow); Business is $40/mo with team controls.",
          "Cursor's usage view is the source of truth — we mirror it once the cookie is detected."}},
        {"ms-copilot-subscription", "Connect Microsoft Copilot Pro",
         "https://www.microsoft.com/en-us/microsoft-365/copilot/copilot-pro", nullptr,
         {"Sign in below at copilot.microsoft.com with your Microsoft 365 / Outlook account.",
          "We capture the MUID + _U cookies.",
          "Copilot Pro is $20/mo (consumer); Copilot for Microsoft 365 is $30/user/mo (business).",
          "Microsoft does NOT publish a usage endpoint — Corvane shows subscription status only."}},
        {"openai", "Create an OpenAI Admin key", "https://platform.openai.com/docs/api-reference/authentication",
         "Admin keys can read billing across the organization — treat as a strong secret.",
         {"Spend is read with an Admin key: open platform.openai.com/settings/organization/admin-keys (an "
          "organization owner can create one).",
          "Click 'Create new admin key', name it 'Corvane'.",
          "Copy the key (starts with sk-admin-) — you can only view it once.",
          "Switch back here; we detect the key on your clipboard and save it to the keyring.",
          "Ordinary sk- and sk-proj- keys from /api-keys cannot read costs (HTTP 403)."}},
        {"anthropic", "Create an Anthropic Admin key", "https://docs.anthropic.com/en/api/admin-api/getting-started",
         "Admin keys can read billing across the org — treat as a strong secret.",
         {"Open console.anthropic.com/settings/admin-keys.",
          "You need Organization > Admin role; if you don't see /admin-keys, ask the org owner.",
          "Click 'Create Admin Key', name it 'Corvane Cost Report'.", "Copy the key (starts with sk-ant-admin).",
          "Regular sk-ant-api keys from /settings/keys WILL NOT return cost data (HTTP 403)."}},
        {"gemini", "Create a Google Gemini API key", "https://ai.google.dev/gemini-api/docs/api-key", nullptr,
         {"Open aistudio.google.com/app/apikey.",
          "Sign in with the Google account that holds the project.",
          "Click 'Create API key' > pick or create a Google Cloud project.", "Copy the key (starts with AIza).",
          "Free tier is generous; paid tier unlocks higher RPM + longer context."}},
        {"xai", "Create an xAI (Grok) API key", "https://docs.x.ai/docs/api-reference", nullptr,
         {"Open console.x.ai.", "Sign in with your X account.",
          "Go to API Keys > 'Create API key', name it 'Corvane'.", "Copy the key (starts with xai-).",
          "Top-up a credit balance under Billing before first request."}},
        {"deepseek", "Create a DeepSeek API key", "https://api-docs.deepseek.com/", nullptr,
         {"Open platform.deepseek.com/api_keys.", "Sign in with email or Google.",
          "Click 'Create API Key', name it 'Corvane'.", "Copy the key (starts with sk-).",
          "Top-up a balance under Billing; DeepSeek pricing is ~$0.27 / 1M input tokens (very cheap)."}},
        {"mistral", "Create a Mistral API key", "https://docs.mistral.ai/getting-started/quickstart/", nullptr,
         {"Open console.mistral.ai/api-keys.",
          "Sign in with your Mistral account (the same email as Le Chat).", "Click 'Create new key', name it 'Corvane'.",
          "Copy the key (plain alphanumeric, no prefix).",
          "Subscribe to a plan or set a pay-as-you-go billing method first."}},
        {"perplexity", "Create a Perplexity API key", "https://docs.perplexity.ai/", nullptr,
         {"Open www.perplexity.ai/settings/api.", "Sign in with your Pro or API-only account.",
          "Click 'Generate API key'.", "Copy the key (starts with pplx-).",
          "API keys count against the same Pro quota — the Sonar API tier has separate billing."}},
        {"cohere", "Create a Cohere API key", "https://docs.cohere.com/docs/rate-limits", nullptr,
         {"Open dashboard.cohere.com/api-keys.", "Sign in with email or Google.",
          "Production keys require a billing setup; Trial keys are free + rate-limited.",
          "Click 'Create production key' (or 'Trial key'), name it 'Corvane'.",
          "Copy the key (plain alphanumeric, no prefix)."}},
        {"openrouter", "Create an OpenRouter API key", "https://openrouter.ai/docs", nullptr,
         {"Open openrouter.ai/keys.", "Sign in with email / Google / GitHub.",
          "Click 'Create Key', set a name + optional credit limit.", "Copy the key (starts with sk-or-).",
          "Top up your account once and OpenRouter routes to any model with auto-fallback."}},
        {"v0-subscription", "Connect v0 by Vercel (BETA)", "https://v0.dev/docs",
         "If capture fails, use Report Issue to share the cookie NAME you observed (not the value).",
         {"Sign in below at v0.dev with your Vercel account.", "v0 inherits the Vercel session; complete SSO if prompted.",
          "We attempt to capture the authjs.session-token cookie.",
          "v0 doesn't publish a usage endpoint — Corvane currently surfaces the flat $20/$30 plan price only."}},
        {"lovable-subscription", "Connect Lovable (BETA)", "https://docs.lovable.dev/", nullptr,
         {"Sign in below at lovable.dev.", "Lovable uses Supabase auth; expected cookies start with sb-.",
          "If the capture stalls, try refreshing the page once you're signed in.",
          "No public usage endpoint — currently subscription-only."}},
        {"windsurf-subscription", "Connect Windsurf (Codeium) (BETA)", "https://docs.windsurf.com/", nullptr,
         {"Sign in below at windsurf.com/account with your Windsurf account.",
          "Codeium uses next-auth; we look for next-auth.session-token.",
          "Plan price is auto-set to $15/mo; adjust in Edit if you're on the team plan."}},
        {"replit-subscription", "Connect Replit (BETA)", "https://docs.replit.com/", nullptr,
         {"Sign in below at replit.com with your Core / Hacker account.",
          "Replit uses Express sessions; cookie name is connect.sid.",
          "Replit Core gives 1500 monthly checkpoints; no public usage endpoint yet."}},
        {"you-subscription", "Connect You.com Pro (BETA)", "https://about.you.com/", nullptr,
         {"Sign in below at you.com with your Pro account.", "You.com uses Stytch auth; cookie names are stytch_session*.",
          "No public usage endpoint — currently subscription-only display."}},
        {"groq", "Create a Groq API key (BETA)", "https://console.groq.com/docs/api-reference",
         "Groq's usage endpoint isn't fully documented for read-back; report any 404s via the button below.",
         {"Open console.groq.com/keys.", "Sign in with Google or GitHub.",
          "Click 'Create API Key', name it 'Corvane'.", "Copy the key (starts with gsk_).",
          "Free tier is generous; pay-per-token tier unlocks higher RPM."}},
        {"together", "Create a Together AI API key (BETA)", "https://docs.together.ai/", nullptr,
         {"Open api.together.ai/settings/api-keys.", "Sign in with email / Google / GitHub.",
          "Click 'Add API key', name it 'Corvane'.", "Copy the 64-character hex key.",
          "Account credit shows on the dashboard; usage endpoint exists but is undocumented."}},
        {"fireworks", "Create a Fireworks AI API key (BETA)", "https://docs.fireworks.ai/", nullptr,
         {"Open fireworks.ai/account/api-keys.", "Sign in with Google or GitHub.",
          "Click 'Create API Key', name it 'Corvane'.", "Copy the key.",
          "Pay-per-token; usage endpoint exposed via /v1/usage on enterprise plans only."}},
        {"replicate", "Create a Replicate API token (BETA)", "https://replicate.com/docs/reference/http", nullptr,
         {"Open replicate.com/account/api-tokens.", "Sign in with GitHub.", "Click 'Create token'.",
          "Copy the token (starts with r8_).",
          "Replicate bills per prediction; account.predictions endpoint returns last 100."}},
        {"huggingface", "Create a Hugging Face token (BETA)", "https://huggingface.co/docs/api-inference/index", nullptr,
         {"Open huggingface.co/settings/tokens.", "Sign in.",
          "Click 'New token' — pick 'Read' scope unless you need write.", "Copy the token (starts with hf_).",
          "Inference API is free with limits; PRO ($9/mo) raises them."}},
    };
    return entries;
}

}  // namespace

std::optional<ProviderHowTo> ProviderHowTo::forSlug(const QString& slug) {
    for (const Entry& entry : howToTable()) {
        if (slug != QLatin1String(entry.slug)) continue;
        ProviderHowTo howTo;
        auto tr = [](const char* text) { return QCoreApplication::translate("ProviderHowTo", text); };
        howTo.title = tr(entry.title);
        for (const char* step : entry.steps) howTo.steps << tr(step);
        const QUrl url(QString::fromUtf8(entry.doc), QUrl::StrictMode);
        if (url.isValid() && url.scheme() == QLatin1String("https")) howTo.docURL = url;
        if (entry.note) howTo.safetyNote = tr(entry.note);
        return howTo;
    }
    return std::nullopt;
}

QStringList ProviderHowTo::slugs() {
    QStringList all;
    for (const Entry& entry : howToTable()) all << QString::fromLatin1(entry.slug);
    return all;
}

QString ProviderHowTo::expandedKey(const QString& slug) { return QStringLiteral("corvane.providerHowTo.expanded.") + slug; }

}  // namespace corvane
