#include "shared/onboarding/ProviderHowTo.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

#include <memory>

#include "testing/polish_lookup_probe.h"

namespace corvane {
namespace {

TEST(ProviderHowToTest, ExactSlugsOnlyWithNumberedStepsAndEightNotes) {
    const auto openai = ProviderHowTo::forSlug(QStringLiteral("openai"));
    ASSERT_TRUE(openai.has_value());
    // Only an Admin key reads the costs: the first step says so and where it is made.
    EXPECT_EQ(openai->title, QStringLiteral("Create an OpenAI Admin key"));
    EXPECT_EQ(openai->steps.size(), 5);
    EXPECT_TRUE(openai->steps.front().contains(QStringLiteral("Admin key")));
    EXPECT_TRUE(openai->steps.front().contains(QStringLiteral("platform.openai.com/settings/organization/admin-keys")));
    for (const char* missing : {"OpenAI", "openai-api", "Openai", "", "claude"})
        EXPECT_FALSE(ProviderHowTo::forSlug(QString::fromLatin1(missing)).has_value()) << missing;

    const QStringList slugs = ProviderHowTo::slugs();
    EXPECT_EQ(slugs.size(), 29);
    QStringList withNote;
    for (const auto& slug : slugs) {
        const auto howTo = ProviderHowTo::forSlug(slug);
        ASSERT_TRUE(howTo.has_value()) << slug.toStdString();
        EXPECT_GE(howTo->steps.size(), 3) << slug.toStdString();
        ASSERT_TRUE(howTo->docURL.has_value()) << slug.toStdString();
        EXPECT_EQ(howTo->docURL->scheme(), QStringLiteral("https"));
        // This platform keeps secrets in the system keyring.
        for (const auto& text : howTo->steps + QStringList{howTo->safetyNote.value_or(QString())})
            EXPECT_FALSE(text.contains(QStringLiteral("macOS"))) << text.toStdString();
        // Plain text: no markup quotes, and no other platform's name for the built-in browser.
        for (const auto& text : howTo->steps + QStringList{howTo->title, howTo->safetyNote.value_or(QString())}) {
            EXPECT_FALSE(text.contains(QLatin1Char('`'))) << text.toStdString();
            EXPECT_FALSE(text.contains(QStringLiteral("WebView"))) << text.toStdString();
        }
        if (howTo->safetyNote) withNote << slug;
    }
    EXPECT_EQ(withNote, (QStringList{"claude-subscription", "chatgpt-subscription", "gemini-subscription",
                                     "grok-subscription", "openai", "anthropic", "v0-subscription", "groq"}));
    EXPECT_EQ(ProviderHowTo::expandedKey(QStringLiteral("groq")), QStringLiteral("corvane.providerHowTo.expanded.groq"));
}

// Under a Polish interface the key and sign-in steps the connect sheets show
// are Polish; addresses and key prefixes stay as written inside them.
TEST(ProviderHowToTest, TheKeyAndSignInStepsArePolishUnderAPolishInterface) {
    static int argc = 1;
    static char name[] = "provider_how_to_test";
    static char* argv[] = {name, nullptr};
    // Translations need an application object; one made here goes with the test.
    std::unique_ptr<QCoreApplication> app;
    if (!QCoreApplication::instance()) app = std::make_unique<QCoreApplication>(argc, argv);
    testing::PolishLookupProbe polish;
    ASSERT_TRUE(polish.loaded());
    for (const char* slug : {"openai", "anthropic", "claude-subscription", "chatgpt-subscription"}) {
        SCOPED_TRACE(slug);
        ASSERT_TRUE(ProviderHowTo::forSlug(QString::fromLatin1(slug)).has_value());
    }
    EXPECT_TRUE(polish.askedContexts().contains(QStringLiteral("ProviderHowTo")));
    EXPECT_EQ(polish.unanswered().join('\n').toStdString(), "");
    const auto openai = ProviderHowTo::forSlug(QStringLiteral("openai"));
    EXPECT_EQ(openai->title, QStringLiteral("Utwórz klucz Admin OpenAI"));
    EXPECT_TRUE(openai->steps.front().contains(QStringLiteral("platform.openai.com/settings/organization/admin-keys")));
    EXPECT_TRUE(openai->steps[2].contains(QStringLiteral("sk-admin-")));
}

// A person reads a dash where the steps pause, in English and in Polish,
// never "--".
TEST(ProviderHowToTest, TheStepsUseARealDashInBothLanguages) {
    static int argc = 1;
    static char name[] = "provider_how_to_test";
    static char* argv[] = {name, nullptr};
    std::unique_ptr<QCoreApplication> app;
    if (!QCoreApplication::instance()) app = std::make_unique<QCoreApplication>(argc, argv);
    auto texts = [] {
        QStringList all;
        for (const QString& slug : ProviderHowTo::slugs()) {
            const auto howTo = ProviderHowTo::forSlug(slug);
            all << howTo->title << howTo->steps << howTo->safetyNote.value_or(QString());
        }
        return all;
    };
    const QStringList english = texts();
    testing::PolishLookupProbe polish;
    ASSERT_TRUE(polish.loaded());
    for (const QString& text : english + texts()) EXPECT_FALSE(text.contains(QLatin1String("--"))) << text.toStdString();
    EXPECT_EQ(polish.unanswered().join('\n').toStdString(), "");
}

}  // namespace
}  // namespace corvane
