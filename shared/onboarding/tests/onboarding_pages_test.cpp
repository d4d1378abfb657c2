#include "shared/onboarding/OnboardingPages.h"

#include <gtest/gtest.h>

namespace corvane::onboarding {
namespace {

QString allText(const Page& page) {
    QStringList parts;
    for (const auto& block : page.blocks) {
        parts << block.text;
        for (const auto& card : block.cards) parts << card.title << card.body << card.examples;
    }
    return parts.join('\n');
}

TEST(OnboardingPagesTest, NavigationStaysWithinTheSixPages) {
    EXPECT_EQ(stepBack(0), 0);
    EXPECT_EQ(stepBack(1), 0);
    EXPECT_EQ(stepNext(4), 5);
    EXPECT_EQ(stepNext(5), 5);
    EXPECT_EQ(stepLine(0), QStringLiteral("Step 1 of 6"));
    EXPECT_EQ(stepLine(5), QStringLiteral("Step 6 of 6"));
    EXPECT_EQ(forwardTitle(4), QStringLiteral("Next"));
    EXPECT_EQ(forwardTitle(5), QStringLiteral("Get started"));
}

TEST(OnboardingPagesTest, EveryPageHasItsTitleSpacingAndBlocks) {
    const struct {
        int step;
        const char* title;
        int spacing;
        size_t blocks;
    } cases[] = {
        {0, "Track every AI subscription + API in one place", 14, 6},
        {1, "Pair with your phone", 12, 3},
        {2, "Privacy & security — what Corvane does and does not do", 14, 13},
        {3, "About keyring prompts", 14, 10},
        {4, "Subscriptions vs API spend", 14, 3},
        {5, "BETA providers and how to help", 14, 8},  // without a feedback address
        {9, "Track every AI subscription + API in one place", 14, 6},
    };
    for (const auto& c : cases) {
        const Page p = page(c.step, {});
        SCOPED_TRACE(c.step);
        ASSERT_FALSE(p.blocks.empty());
        EXPECT_EQ(p.blocks.front().kind, BlockKind::title);
        EXPECT_EQ(p.blocks.front().text, QString::fromUtf8(c.title));
        EXPECT_EQ(p.spacing, c.spacing);
        EXPECT_EQ(p.blocks.size(), c.blocks);
    }
    EXPECT_EQ(page(1, {}).blocks.back().kind, BlockKind::phoneCard);
    ASSERT_EQ(page(4, {}).blocks[1].cards.size(), 2u);
    // Verbatim rows keep their markers as typed.
    EXPECT_TRUE(allText(page(5, {})).contains(QStringLiteral("**Copy diagnostic**")));
    PageFacts withAddress;
    withAddress.feedbackAddress = QStringLiteral("beta@example.org");
    EXPECT_EQ(page(5, withAddress).blocks.size(), 10u);
    EXPECT_TRUE(allText(page(5, withAddress)).contains(QStringLiteral("**Report issue**")));
    // What to search for is what the keyring items are named, quoted, not in
    // literal backticks (the page shows no markup).
    EXPECT_TRUE(allText(page(3, {})).contains(QStringLiteral("search for \u201cCorvane\u201d")));
    for (int i = 0; i < kPageCount; ++i) EXPECT_FALSE(allText(page(i, {})).contains(QLatin1Char('`'))) << i;
}

TEST(OnboardingPagesTest, ThePrivacyPageTellsWhatThisProgramReallyDoes) {
    PageFacts facts;
    facts.dataFolder = QStringLiteral("/home/u/.local/share/dev.fennory.corvane.mac");
    facts.exampleHosts = {QStringLiteral("api.anthropic.com"), QStringLiteral("api.openai.com")};
    const QString text = allText(page(2, facts));
    for (const char* wrong : {"SQLite", "~/Library", "only to the provider", "**only**", "Keychain"})
        EXPECT_FALSE(text.contains(QString::fromUtf8(wrong))) << wrong;
    EXPECT_TRUE(text.contains(QStringLiteral("JSON files under /home/u/.local/share/dev.fennory.corvane.mac.")));
    EXPECT_TRUE(text.contains(QStringLiteral("(e.g. api.anthropic.com, api.openai.com)")));
    EXPECT_TRUE(text.contains(QStringLiteral("price catalogue")));
    EXPECT_TRUE(text.contains(QStringLiteral("status pages")));
    EXPECT_TRUE(text.contains(QStringLiteral("sealed end to end")));
    EXPECT_TRUE(text.contains(QStringLiteral("no crash-report service is configured")));

    facts.crashReportService = QStringLiteral("Reports");
    EXPECT_TRUE(allText(page(2, facts)).contains(QStringLiteral("diagnostics to Reports so crashes")));
    // The mail is promised only with the maker's address.
    for (const char* promise : {"Report issue", "email", "feedback address"})
        EXPECT_FALSE(allText(page(5, facts)).contains(QString::fromUtf8(promise))) << promise;
    facts.feedbackAddress = QStringLiteral("beta@example.org");
    EXPECT_TRUE(allText(page(5, facts)).contains(QStringLiteral("prefilled email to beta@example.org.")));
}

// The welcome promises the windows the connectors read: Claude's and
// ChatGPT's five-hour and weekly limits, no three-hour one.
TEST(OnboardingPagesTest, TheWelcomeNamesOnlyWindowsThatExist) {
    const QString text = allText(page(0, PageFacts{}));
    EXPECT_FALSE(text.contains(QStringLiteral("3h"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Claude's 5-hour session and weekly limits")));
    EXPECT_TRUE(text.contains(QStringLiteral("ChatGPT's 5-hour and weekly limits")));
}

}  // namespace
}  // namespace corvane::onboarding
