// The subscription card's connector-issue row and connect prompt.
#include "shared/overview/OverviewConnectorPresentation.h"

#include <gtest/gtest.h>

#include "testing/english_locale.h"

namespace corvane {
namespace {

using Action = OverviewConnectAction;

// Uses the slug as display name as well and sets no windows, so connect box and hint see a
// subscription without data. Each error text is optional and goes into its own field.
Provider connectorSubscription(const std::string& slug, std::optional<std::string> claudeError,
                      std::optional<std::string> chatgptError = std::nullopt) {
    ProviderInit init;
    init.slug = slug;
    init.displayName = slug;
    init.claudeAiUsageError = std::move(claudeError);
    init.chatgptUsageError = std::move(chatgptError);
    return Provider(init);
}

TEST(OverviewConnectorTest, IssueRowByErrorAndSlug) {
    // The expected texts are English, so the locale is fixed until the test ends.
    const testing::ScopedEnglishLocale english;
    // Without a stored error there is no row at all, not an empty one.
    EXPECT_EQ(OverviewConnector::issueRow(connectorSubscription("claude-subscription", std::nullopt)), std::nullopt);

    // The row says what the Providers row says of the same stored text.
    const auto expired = OverviewConnector::issueRow(connectorSubscription(
        "claude-subscription",
        "Could not fetch current usage — cookie may have expired or there are network issues. Reconnect Claude.ai."));
    // ASSERT stops the test here; the lines below dereference the optional and must not run on an
    // empty one.
    ASSERT_TRUE(expired);
    EXPECT_EQ(expired->symbol, "arrow.triangle.2.circlepath");
    EXPECT_EQ(expired->title, "Connector stopped working");
    EXPECT_EQ(expired->badge, "Reconnect");
    EXPECT_EQ(expired->badgeTone, StatusPillTone::red);
    EXPECT_EQ(expired->message, "Sign-in expired — reconnect.");
    // Compares titles, actions and their order, so swapping the two buttons fails the test.
    EXPECT_EQ(expired->buttons, (std::vector<OverviewConnectButton>{{"Paste cookie", Action::pasteClaudeAi},
                                                                    {"Sign in", Action::connectClaudeAi}}));

    // Same provider, but a passing failure: the row announces a retry in orange and offers no
    // button, since signing in again would not help.
    const auto timeout = OverviewConnector::issueRow(connectorSubscription("claude-subscription", "The request timed out"));
    ASSERT_TRUE(timeout);
    EXPECT_EQ(timeout->symbol, "exclamationmark.triangle");
    EXPECT_EQ(timeout->title, "Usage temporarily unavailable");
    EXPECT_EQ(timeout->badge, "Retrying");
    EXPECT_EQ(timeout->badgeTone, StatusPillTone::orange);
    EXPECT_TRUE(timeout->buttons.empty());
    EXPECT_EQ(timeout->message,
              "The provider did not answer in time — check your connection; Corvane tries again at the next "
              "refresh.");

    // An expired session alone does not bring buttons; the slug must also be one with a connect
    // action. This one still gets a row, only without buttons.
    EXPECT_TRUE(OverviewConnector::issueRow(connectorSubscription("gemini-subscription", "Session expired"))->buttons.empty());
    // Both error fields are set here. The message follows the network text in the Claude field,
    // not the rate limit in the ChatGPT field, even though the slug is ChatGPT's.
    EXPECT_EQ(OverviewConnector::issueRow(connectorSubscription("chatgpt-subscription", "Network issue — will retry automatically.",
                                                       "rate limited — OpenAI is limiting requests (HTTP 429)"))
                  ->message,
              "Could not reach the provider — check your connection, then refresh.");
    // With the Claude field empty the ChatGPT text is used, and the slug selects the ChatGPT
    // action. Pasting comes first here as well.
    EXPECT_EQ(OverviewConnector::issueRow(connectorSubscription("chatgpt-subscription", std::nullopt, "Token expired"))
                  ->buttons.front().action,
              Action::pasteChatGpt);
}

// The prompt puts connecting first and pasting second, the reverse of the issue row's order. A
// slug without a connector gets an explanation and no buttons.
TEST(OverviewConnectorTest, ConnectPromptBySlug) {
    const auto claude = OverviewConnector::connectPrompt(connectorSubscription("claude-subscription", std::nullopt));
    EXPECT_EQ(claude.buttons.size(), 2u);
    EXPECT_EQ(claude.buttons[0].title, "Connect Claude.ai");
    EXPECT_EQ(claude.buttons[1].action, Action::pasteClaudeAi);
    const auto other = OverviewConnector::connectPrompt(connectorSubscription("gemini-subscription", std::nullopt));
    EXPECT_TRUE(other.detail.contains("in progress"));
    EXPECT_TRUE(other.buttons.empty());
}

// No windows and an issue text: the issue banner explains it, so no connect box.
TEST(OverviewConnectorTest, ConnectBoxOnlyWithoutWindowsAndIssue) {
    EXPECT_TRUE(OverviewConnector::showsConnectBox(connectorSubscription("claude-subscription", std::nullopt)));
    // An error in either field is enough to hide the box; the next line checks the other one.
    EXPECT_FALSE(OverviewConnector::showsConnectBox(connectorSubscription("claude-subscription", "Session expired (401)")));
    EXPECT_FALSE(OverviewConnector::showsConnectBox(connectorSubscription("chatgpt-subscription", std::nullopt, "timed out")));
    ProviderInit init;
    init.slug = "claude-subscription";
    // One window is enough to hide the box, even with no error stored.
    init.windowStates["5h"] = UsageState(10, Date(), Confidence::official, std::nullopt, std::nullopt, 0.1);
    EXPECT_FALSE(OverviewConnector::showsConnectBox(Provider(init)));
}

// "Real limits appear once you connect" only while a shown subscription
// waits for its connection: never when both are connected, nor with none.
TEST(OverviewConnectorTest, ConnectHintOnlyWhileOneWaits) {
    ProviderInit init;
    init.slug = "claude-subscription";
    init.windowStates["5h"] = UsageState(10, Date(), Confidence::official, std::nullopt, std::nullopt, 0.1);
    const Provider claude(init);
    // Only the slug changes. The window set above stays in init, so this provider counts as
    // connected too.
    init.slug = "chatgpt-subscription";
    const Provider chatgpt(init);
    // Neither a window nor an error: the state that counts as waiting.
    const Provider waiting = connectorSubscription("chatgpt-subscription", std::nullopt);
    // The list holds pointers, so the providers are named locals that outlive the call.
    EXPECT_FALSE(OverviewConnector::showsConnectHint({&claude, &chatgpt}));
    // One waiting subscription is enough, even beside a connected one.
    EXPECT_TRUE(OverviewConnector::showsConnectHint({&claude, &waiting}));
    EXPECT_FALSE(OverviewConnector::showsConnectHint({}));
}

}  // namespace
}  // namespace corvane
