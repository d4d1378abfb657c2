// What a stored error text says happened, and the one wording for it.
#include "shared/model/ProviderFailure.h"
#include "shared/naming/WindowLabelTaxonomy.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QSet>

#include <map>

#include "shared/model/Localization.h"
#include "shared/model/Provider.h"
#include "testing/english_locale.h"
#include "translations/Translations.h"

namespace corvane {
namespace {

using K = ProviderFailureKind;

QCoreApplication& application() {
    if (auto* running = QCoreApplication::instance()) return *running;
    static int argc = 1;
    static char name[] = "provider_failure_test";
    static char* argv[] = {name, nullptr};
    static auto* app = new QCoreApplication(argc, argv);
    return *app;
}

// Texts the refresh stores now, texts earlier versions stored (still in
// state files), the subscriptions' texts and the core's own.
TEST(ProviderFailureTest, EveryStoredTextReadsAsWhatHappened) {
    const testing::ScopedEnglishLocale english;
    struct Case {
        const char* stored;
        K kind;
        const char* shortText;
        bool reconnect;
    } cases[] = {
        {"auth rejected — OpenAI API refused the key (HTTP 401); reconnect OpenAI API with a valid billing/admin key",
         K::keyRejected, "key rejected", true},
        {"auth insufficient — OpenAI API accepted the key but it lacks billing permission (HTTP 403); reconnect "
         "OpenAI API with a billing/admin key",
         K::permissionMissing, "key lacks billing permission", true},
        {"auth insufficient or expired — reconnect OpenAI API with a billing/admin key", K::authRefused, "key refused",
         true},
        {"auth expired: session/cookie/token expired — reconnect from Providers", K::signInExpired, "sign-in expired",
         true},
        {"auth insufficient: the key works but lacks the required scope", K::permissionMissing,
         "key lacks billing permission", true},
        {"missing credential — reconnect OpenAI API", K::missingCredential, "nothing stored to sign in with", true},
        {"Missing Claude credentials — reconnect Claude.", K::missingCredential, "nothing stored to sign in with", true},
        // What the refresh stores of each keyring failure, and what earlier versions stored.
        {"Keyring: locked (Keyring status -25308)", K::keyringLocked, "keyring locked", false},
        {"Keyring: no Secret Service (Keyring status -25291)", K::keyringAbsent, "no keyring service", false},
        {"Keyring: not answering (Keyring status -1001)", K::keyringNotAnswering, "keyring not answering", false},
        {"Keyring: Keyring status -2070", K::keyringUnavailable, "keyring not readable", false},
        {"Keychain: the keyring is locked", K::keyringLocked, "keyring locked", false},
        {"rate limited: provider is rate-limiting us — try again in a few minutes", K::rateLimited, "rate limited",
         false},
        {"provider unavailable: provider returned 5xx — try again later", K::providerUnavailable,
         "provider unavailable", false},
        {"provider error: HTTP 302 Found", K::unexpectedAnswer, "unexpected answer (HTTP 302 Found)", false},
        {"provider error: HTTP 404 Not Found", K::unexpectedAnswer, "unexpected answer (HTTP 404 Not Found)", false},
        {"network error — Operation timed out after 300 milliseconds with 0 bytes received — check your connection "
         "and retry",
         K::timedOut, "no answer in time", false},
        // The milliseconds are no status.
        {"network error — Operation timed out after 401 milliseconds with 0 bytes received — check your connection "
         "and retry",
         K::timedOut, "no answer in time", false},
        {"network error — SSL certificate problem: self-signed certificate in certificate chain — check your "
         "connection and retry",
         K::secureConnection, "secure connection failed", false},
        {"network error — Could not resolve host: api.openai.com — check your connection and retry", K::network,
         "network error", false},
        {"network error — check your connection and retry", K::network, "network error", false},
        {"Network issue — will retry automatically.", K::network, "network error", false},
        {"response parse error — OpenAI API returned an unsupported data shape", K::dataFormat,
         "data format changed", false},
        {"Claude returned unexpected data — usage may be stale. An app update may be needed.", K::dataFormat,
         "data format changed", false},
        {"Claude service issue — usage may be stale. Will retry automatically.", K::serviceIssue, "provider problem",
         false},
        {"provider error — retry or reconnect", K::serviceIssue, "provider problem", false},
        {"Usage stale — will retry automatically.", K::usageStale, "usage stale", false},
        {"OpenRouter account-lifetime usage: $4.20. Monthly spend is not exposed by this endpoint.",
         K::accountLifetime, "lifetime usage only", false},
        // The service's bot check answers a 403 that no sign-in can change.
        {"bot check — Claude.ai refused the automated request; Corvane will try again later.", K::botCheck,
         "automated request refused", false},
        {"bot check: the service answered with a browser check instead of data — try again later", K::botCheck,
         "automated request refused", false},
        {"something nobody wrote down", K::other, "needs attention", false},
        // A key of the wrong sort, as the refresh stores the core's words.
        {"admin key needed — Anthropic Admin Cost API rejected the key. Use an Admin API key (sk-ant-admin...) from "
         "console.anthropic.com/settings/admin-keys. Regular sk-ant-api... keys lack the required scope.",
         K::adminKeyNeeded, "not an Admin API key", true},
        {"management key needed — OpenRouter refused the key for its credits: reading them needs a management key, "
         "made at openrouter.ai/settings/management-keys; an ordinary API key cannot read credits.",
         K::managementKeyNeeded, "needs a management key", true},
        // The provider's own words, whatever they say.
        {"OpenRouter answered with an error: Missing credential (HTTP 401), rate limited (code 401)",
         K::providerMessage, "provider reported an error", false},
    };
    for (const auto& c : cases) {
        const auto failure = ProviderFailure::of(c.stored);
        EXPECT_EQ(failure.kind, c.kind) << c.stored;
        EXPECT_EQ(failure.shortText(), QString::fromUtf8(c.shortText)) << c.stored;
        EXPECT_EQ(failure.asksToReconnect(), c.reconnect) << c.stored;
        EXPECT_FALSE(failure.text().isEmpty()) << c.stored;
    }
    // The sentence names the status an unexpected answer gave, and a lifetime
    // note stays the note it is.
    EXPECT_EQ(ProviderFailure::of("provider error: HTTP 302 Found").text(),
              QStringLiteral("The provider answered HTTP 302 Found instead of usage data \u2014 check the key's "
                             "account, then refresh."));
    EXPECT_EQ(ProviderFailure::of("OpenRouter account-lifetime usage: $4.20").text(),
              QStringLiteral("OpenRouter account-lifetime usage: $4.20"));
    // The bot check names the service that refused, when the text does.
    EXPECT_EQ(ProviderFailure::of("bot check \u2014 Claude.ai refused the automated request; Corvane will try again "
                                  "later.")
                  .text(),
              QStringLiteral("Claude.ai refused the automated request; Corvane will try again later."));
    EXPECT_EQ(ProviderFailure::of("bot check: the service answered with a browser check").text(),
              QStringLiteral("The provider refused the automated request; Corvane will try again later."));
    EXPECT_EQ(ProviderFailure::of("OpenRouter answered with an error: Insufficient credits (code 402)").text(),
              QStringLiteral("The provider answered with an error: \u201CInsufficient credits (code 402)\u201D "
                             "\u2014 Corvane tries again at the next refresh."));
    // Each kind has a sentence of its own.
    std::map<K, QString> sentence;
    for (const auto& c : cases) sentence.emplace(c.kind, ProviderFailure::of(c.stored).text());
    QSet<QString> distinct;
    for (const auto& [kind, text] : sentence) distinct.insert(text);
    EXPECT_EQ(distinct.size(), qsizetype(sentence.size()));
}

Provider failureProvider(const char* name, bool enabled = true) {
    ProviderInit init;
    init.kind = ProviderKind::api;
    init.slug = std::string(name) + "-api";
    init.displayName = name;
    init.enabled = enabled;
    return Provider(init);
}

TEST(ProviderFailureTest, TheFailingProvidersAndTheirHeadline) {
    const testing::ScopedEnglishLocale english;
    auto ok = failureProvider("Fine");
    auto rejected = failureProvider("OpenAI API");
    rejected.apiSpendError = "provider error: HTTP 302 Found";
    auto off = failureProvider("Off", false);
    off.apiSpendError = "network error — check your connection and retry";
    auto lifetime = failureProvider("OpenRouter");
    lifetime.apiSpendError = "OpenRouter account-lifetime usage: $4.20";
    auto emptyFirst = failureProvider("Claude");
    emptyFirst.claudeAiUsageError = "";
    emptyFirst.apiSpendError = "rate limited: 429";
    auto down = failureProvider("Anthropic API");
    down.apiSpendError = "provider unavailable: provider returned 5xx — try again later";

    EXPECT_TRUE(ProviderFailure::failing({ok, off, lifetime, emptyFirst}).empty());
    EXPECT_EQ(providerFailureHeadline({}), QString());

    const auto one = ProviderFailure::failing({ok, rejected, off});
    ASSERT_EQ(one.size(), 1u);
    EXPECT_EQ(providerFailureHeadline(one),
              QStringLiteral("OpenAI API needs attention \u2014 unexpected answer (HTTP 302 Found)"));

    const auto two = ProviderFailure::failing({down, lifetime, rejected});
    EXPECT_EQ(providerFailureHeadline(two), QStringLiteral("Anthropic API and 1 more need attention \u2014 see Providers"));
    EXPECT_EQ(providerFailureLines(two),
              (std::vector<QString>{QStringLiteral("Anthropic API: provider unavailable"),
                                    QStringLiteral("OpenAI API: unexpected answer (HTTP 302 Found)")}));
    // Each is named by its short provider label, as Today and the popover
    // name it: the ChatGPT sign-in by its display name "OpenAI", the API
    // account as "OpenAI API", so the two are never one name.
    ProviderInit chatgpt;
    chatgpt.kind = ProviderKind::subscription;
    chatgpt.slug = "chatgpt-subscription";
    chatgpt.displayName = "OpenAI";
    chatgpt.chatgptUsageError = "Network issue \u2014 will retry automatically.";
    const auto named = ProviderFailure::failing({Provider(chatgpt), rejected});
    ASSERT_EQ(named.size(), 2u);
    EXPECT_EQ(named[0].providerName, WindowLabelTaxonomy::providerLabel("OpenAI", "chatgpt-subscription"));
    EXPECT_EQ(named[0].providerName, "OpenAI");
    EXPECT_EQ(named[1].providerName, "OpenAI API");
}

// The person answered the unlock prompt a refresh waited at: each wait it
// stored reads as the answer (the session's field and the API one alike),
// or goes with an unlock; every other failure stays as it was.
TEST(ProviderFailureTest, AnAnsweredUnlockPromptReplacesTheStoredWait) {
    using Error = KeychainVault::KeychainError;
    const std::string waiting = "Keyring: " + Error::unhandled(platform::keychain_status::unlockWaiting).describe();
    const struct Case {
        std::optional<Error> answer;
        std::optional<K> reads;  // none: no failure left
    } cases[] = {
        {Error::unhandled(platform::keychain_status::interactionNotAllowed), K::keyringLocked},
        {Error::unhandled(platform::keychain_status::serviceStopped), K::keyringStopped},
        {std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        auto api = failureProvider("OpenAI API");
        api.apiSpendError = waiting;
        auto session = failureProvider("Claude");
        session.claudeAiUsageError = waiting;
        auto other = failureProvider("Anthropic API");
        other.apiSpendError = "rate limited: 429";
        std::vector<Provider> providers{api, session, other};
        EXPECT_TRUE(ProviderFailure::answerKeyringWait(providers, c.answer));
        for (const Provider& p : {providers[0], providers[1]}) {
            const auto failure = ProviderFailure::of(p);
            EXPECT_EQ(failure ? std::optional<K>(failure->kind) : std::nullopt, c.reads) << p.displayName;
        }
        EXPECT_EQ(providers[2].apiSpendError, "rate limited: 429");
        EXPECT_FALSE(ProviderFailure::answerKeyringWait(providers, c.answer));  // nothing waits any more
    }
}

// Every sentence and phrase has its Polish; the status stays as the provider sent it.
TEST(ProviderFailureTest, PolishForEveryWording) {
    auto& app = application();
    const char* stored[] = {
        "auth rejected (HTTP 401)", "lacks billing permission (HTTP 403)", "auth insufficient or expired",
        "auth expired", "missing credential", "Keychain: locked", "Keyring: no Secret Service",
        "Keyring: not answering", "Keyring: Keyring status -2070", "rate limited", "provider unavailable",
        "provider error: HTTP 302 Found", "timed out", "SSL certificate problem", "network error",
        "response parse error", "service issue", "usage stale", "account-lifetime usage", "something else",
        "bot check \u2014 Claude.ai refused the automated request", "bot check: the service answered",
        "Use an Admin API key", "needs a management key", "OpenRouter answered with an error: Key disabled"};
    const auto texts = [&stored] {
        QStringList out;
        for (const char* s : stored) {
            const auto f = ProviderFailure::of(s);
            if (f.kind != K::accountLifetime) out << f.text();
            out << f.shortText();
        }
        const std::vector<ProviderFailure::Named> two{{"A", ProviderFailure::of("timed out")},
                                                      {"B", ProviderFailure::of("timed out")}};
        out << providerFailureHeadline({two.front()}) << providerFailureHeadline(two);
        return out;
    };
    QStringList english;
    {
        const testing::ScopedEnglishLocale pinned;
        english = texts();
    }
    setPolishLanguageOverride(true);
    ASSERT_TRUE(installTranslations(app));
    const QStringList polish = texts();
    setPolishLanguageOverride(std::nullopt);
    ASSERT_EQ(polish.size(), english.size());
    for (qsizetype i = 0; i < english.size(); ++i) EXPECT_NE(polish[i], english[i]) << english[i].toStdString();
    EXPECT_TRUE(polish.contains(QStringLiteral("nieoczekiwana odpowiedź (HTTP 302 Found)")));
    EXPECT_TRUE(polish.contains(QStringLiteral("Pęk kluczy jest zablokowany \u2014 Corvane nie mógł odczytać Twoich "
                                               "kluczy. Odblokuj go i kliknij Ponów.")));
    EXPECT_TRUE(polish.contains(
        QStringLiteral("Serwis Claude.ai odrzucił automatyczne zapytanie; Corvane spróbuje ponownie później.")));
    // The provider's own words stay as it wrote them.
    EXPECT_TRUE(polish.contains(QStringLiteral("Dostawca odpowiedział błędem: \u201EKey disabled\u201D \u2014 Corvane "
                                               "spróbuje ponownie przy następnym odświeżaniu.")));
}

}  // namespace
}  // namespace corvane
