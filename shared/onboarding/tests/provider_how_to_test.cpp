#include "shared/onboarding/ProviderHowTo.h"

#include <gtest/gtest.h>

namespace corvane {
namespace {

TEST(ProviderHowToTest, ExactSlugsOnlyWithNumberedStepsAndEightNotes) {
    const auto openai = ProviderHowTo::forSlug(QStringLiteral("openai"));
    ASSERT_TRUE(openai.has_value());
    EXPECT_EQ(openai->title, QStringLiteral("Create an OpenAI API key"));
    EXPECT_EQ(openai->steps.size(), 5);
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
        if (howTo->safetyNote) withNote << slug;
    }
    EXPECT_EQ(withNote, (QStringList{"claude-subscription", "chatgpt-subscription", "gemini-subscription",
                                     "grok-subscription", "openai", "anthropic", "v0-subscription", "groq"}));
    EXPECT_EQ(ProviderHowTo::expandedKey(QStringLiteral("groq")), QStringLiteral("corvane.providerHowTo.expanded.groq"));
}

}  // namespace
}  // namespace corvane
